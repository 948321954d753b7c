/*
 * Traces the print helper's exit code and output to a page result and a log text. antwort_lesen
 * parses the last line that is not blank, druckhelfer_ergebnis reduces the answer to success or
 * one of a few known reasons, and druck_protokolltext words it for the log. The table runs this
 * whole chain, while the later tests mostly give hand-made answers to single functions.
 */
#include <gtest/gtest.h>

#include "druck/helferantwort.hpp"

namespace quorva::druck {
namespace {

// Takes the value without checking for a parse error, so pass only valid JSON.
json::Wert j(std::string_view text) { return json::json_streng_lesen(text).wert(); }

// Exit code and output of the helper in; the page result and the log line's message out.
struct Fall {
  // Becomes part of the test's name, so it must be unique and consist of letters, digits and
  // underscores.
  const char* name;
  int exitcode;
  std::string ausgabe;
  const char* ergebnis;
  const char* protokoll;
};

// Google Test finds this by argument-dependent lookup and prints the short name; otherwise it
// would dump the bytes of the struct.
void PrintTo(const Fall& f, std::ostream* os) { *os << f.name; }

class AntwortTabelle : public ::testing::TestWithParam<Fall> {};

TEST_P(AntwortTabelle, ExitcodeUndLetzteZeile) {
  const Fall& f = GetParam();
  const json::Wert antwort = antwort_lesen(f.exitcode, f.ausgabe);
  const json::Wert ergebnis = druckhelfer_ergebnis(antwort);
  EXPECT_EQ(ergebnis.dump(), f.ergebnis);
  // The log text is built from the reduced result, not from the answer, so a reason such as
  // "zeitlimit" appears here as "druck".
  EXPECT_EQ(druck_protokolltext("a4", ergebnis), f.protokoll);
}

// The filler alone uses up MAX_AUSGABE, so the answer line starts beyond the limit and is not
// seen.
const std::string viel_ausgabe = std::string(MAX_AUSGABE, 'x') + "\n{\"ok\":true}\n";
// The answer line with its two line breaks has 13 bytes, so the whole output ends 7 bytes below
// the limit.
const std::string knapp_ausgabe = std::string(MAX_AUSGABE - 20, 'x') + "\n{\"ok\":true}\n";

// Success needs exit code 0 and a last line that is an object with "ok" as the boolean true. With
// exit code 2 even {"ok":true} gives "druck", and so does "true" as text. A valid answer followed
// by "fertig" is lost, because only the last line counts. A repeated key makes the JSON invalid,
// so the second "ok" cannot override the first.
INSTANTIATE_TEST_SUITE_P(
    Faelle, AntwortTabelle,
    ::testing::Values(
        Fall{"erfolg", 0, "{\"ok\":true,\"seiten\":2}\n", R"({"ok":true})", "a4 ok"},
        Fall{"erfolg_ohne_umbruch", 0, "{\"ok\":true}", R"({"ok":true})", "a4 ok"},
        Fall{"letzte_nichtleere_zeile", 0, "Hinweis\n{\"ok\":true}\n\n  \t\r\n",
             R"({"ok":true})", "a4 ok"},
        Fall{"zeilen_davor_zaehlen_nicht", 0, "{\"ok\":true}\nfertig\n", R"({"grund":"druck","ok":false})",
             "a4 fehler druck"},
        Fall{"kein_pdf", 5, "{\"ok\":false,\"grund\":\"kein_pdf\",\"text\":\"Keine PDF-Datei\"}\n",
             R"({"grund":"kein_pdf","ok":false})", "a4 fehler kein_pdf"},
        Fall{"zu_gross", 6, "{\"ok\":false,\"grund\":\"zu_gross\"}", R"({"grund":"zu_gross","ok":false})",
             "a4 fehler zu_gross"},
        Fall{"kein_drucker", 3, "{\"grund\":\"kein_drucker\",\"ok\":false}",
             R"({"grund":"kein_drucker","ok":false})", "a4 fehler kein_drucker"},
        Fall{"zeitlimit_wird_druck", 9, "{\"ok\":false,\"grund\":\"zeitlimit\"}",
             R"({"grund":"druck","ok":false})", "a4 fehler druck"},
        Fall{"argumente_wird_druck", 2, "{\"ok\":false,\"grund\":\"argumente\"}",
             R"({"grund":"druck","ok":false})", "a4 fehler druck"},
        Fall{"kein_json", 0, "Speicherzugriffsfehler\n", R"({"grund":"druck","ok":false})",
             "a4 fehler druck"},
        Fall{"abgeschnittenes_json", 0, "{\"ok\":tr", R"({"grund":"druck","ok":false})",
             "a4 fehler druck"},
        Fall{"ok_wahr_mit_exitcode", 2, "{\"ok\":true}\n", R"({"grund":"druck","ok":false})",
             "a4 fehler druck"},
        Fall{"ok_fehlt", 0, "{\"grund\":\"kein_pdf\"}\n", R"({"grund":"druck","ok":false})",
             "a4 fehler druck"},
        Fall{"ok_als_text", 0, "{\"ok\":\"true\"}\n", R"({"grund":"druck","ok":false})",
             "a4 fehler druck"},
        Fall{"kein_objekt", 0, "[true]\n", R"({"grund":"druck","ok":false})", "a4 fehler druck"},
        Fall{"doppelter_schluessel", 0, "{\"ok\":false,\"ok\":true}\n",
             R"({"grund":"druck","ok":false})", "a4 fehler druck"},
        Fall{"keine_ausgabe", 0, "", R"({"grund":"druck","ok":false})", "a4 fehler druck"},
        Fall{"nur_leerraum", 0, " \n\t\n", R"({"grund":"druck","ok":false})", "a4 fehler druck"},
        // The answer line lies beyond the first MiB that is looked at.
        Fall{"sehr_viel_ausgabe", 0, viel_ausgabe, R"({"grund":"druck","ok":false})",
             "a4 fehler druck"},
        Fall{"knapp_unter_der_grenze", 0, knapp_ausgabe, R"({"ok":true})", "a4 ok"}),
    [](const ::testing::TestParamInfo<Fall>& p) { return std::string(p.param.name); });

TEST(DruckhelferAntwort, ZeitueberschreitungUndFehlenderHelferGebenDruck) {
  // The process side answers druck_fehlschlag() when the helper was killed or never started.
  EXPECT_EQ(druck_fehlschlag().dump(), R"({"grund":"druck","ok":false})");
  // The failure answer passes through the same reduction as a real one and keeps its reason.
  EXPECT_EQ(druck_protokolltext("etikett", druckhelfer_ergebnis(druck_fehlschlag())),
            "etikett fehler druck");
}

TEST(DruckhelferAntwort, GrundBleibtFuerDasProtokollErhalten) {
  const json::Wert zeitlimit = j(R"({"ok":false,"grund":"zeitlimit"})");
  // The page gets only the general "druck", while druckhelfer_grund still returns the helper's own
  // word for the same answer.
  EXPECT_EQ(druckhelfer_ergebnis(zeitlimit).dump(), R"({"grund":"druck","ok":false})");
  EXPECT_EQ(druckhelfer_grund(zeitlimit), "zeitlimit");
  // A successful answer has no reason, even if it carries the key.
  EXPECT_EQ(druckhelfer_grund(j(R"({"ok":true,"grund":"x"})")), std::nullopt);
  EXPECT_EQ(druckhelfer_grund(j(R"({"ok":false})")), "druck");
  EXPECT_EQ(druckhelfer_grund(j(R"({"ok":false,"grund":7})")), "druck");
  // Without "ok" the answer counts as failed, but a reason given as text is kept. A missing
  // reason, a number, or an answer that is no object gives "druck".
  EXPECT_EQ(druckhelfer_grund(j(R"({"grund":"abgelehnt"})")), "abgelehnt");
  EXPECT_EQ(druckhelfer_grund(j(R"("kein_pdf")")), "druck");
  EXPECT_EQ(druck_protokolltext("a4", j(R"({"grund":"zu_gross","ok":false})")), "a4 fehler zu_gross");
  EXPECT_EQ(druck_protokolltext("a4", j(R"({"ok":false})")), "a4 fehler druck");
  EXPECT_EQ(druck_protokolltext("etikett", j(R"({"grund":"kein_drucker","ok":false})")),
            "etikett fehler kein_drucker");
}

TEST(DruckhelferAntwort, VerworfenerAuftragNenntDruckerUndTitel) {
  // Name and title stand as JSON strings: a title with spaces and quotes reads back whole, and
  // an empty one is visible.
  EXPECT_EQ(verworfen_protokolltext("a4", "A4", "Rechnung 7", "beenden"),
            R"(a4 verworfen beenden drucker="A4" titel="Rechnung 7")");
  // Quotes and backslashes inside the title are escaped, so the closing quote stays recognisable;
  // the umlaut is written as it is.
  EXPECT_EQ(verworfen_protokolltext("etikett", "Büro 2", R"(Lieferschein "eilig" \ 3)", "kein_thread"),
            R"(etikett verworfen kein_thread drucker="Büro 2" titel="Lieferschein \"eilig\" \\ 3")");
  EXPECT_EQ(verworfen_protokolltext("versand", "Versand", "", "beenden"), R"(versand verworfen beenden drucker="Versand" titel="")");
}

TEST(DruckhelferAntwort, GruendeWerdenGenauVerglichen) {
  // Upper case, a trailing blank or null does not match a known reason, so each falls back to
  // "druck".
  EXPECT_EQ(druckhelfer_ergebnis(j(R"({"ok":false,"grund":"KEIN_PDF"})")).dump(),
            R"({"grund":"druck","ok":false})");
  EXPECT_EQ(druckhelfer_ergebnis(j(R"({"ok":false,"grund":"kein_pdf "})")).dump(),
            R"({"grund":"druck","ok":false})");
  EXPECT_EQ(druckhelfer_ergebnis(j(R"({"ok":false,"grund":null})")).dump(),
            R"({"grund":"druck","ok":false})");
}

TEST(DruckhelferAntwort, KeinDruckerAntwort) {
  // Here the reason stands under "reason", not "grund" as in the page result, and "feld" names the
  // format.
  EXPECT_EQ(kein_drucker_antwort("a4").dump(), R"({"feld":"a4","ok":false,"reason":"kein_drucker"})");
}

TEST(DruckhelferAntwort, LetzteZeile) {
  EXPECT_EQ(letzte_zeile("a\nb\n"), "b");
  // The blank line at the end is skipped, and blanks and the carriage return around "b" are
  // trimmed. If no line has content, the result is nullopt rather than an empty string.
  EXPECT_EQ(letzte_zeile("a\r\n  b  \r\n \n"), "b");
  EXPECT_EQ(letzte_zeile("\n\n"), std::nullopt);
  EXPECT_EQ(letzte_zeile(""), std::nullopt);
}

}  // namespace
}  // namespace quorva::druck
