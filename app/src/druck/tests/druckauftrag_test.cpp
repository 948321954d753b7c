#include <gtest/gtest.h>

#include "druck/druckauftrag.hpp"
#include "update/schluessel.hpp"

namespace quorva::druck {
namespace {

json::Wert j(std::string_view text) { return json::json_streng_lesen(text).wert(); }

const std::string PDF = "%PDF-1.4 x";
const std::string PDF64 = update::base64_kodieren(PDF);

json::Wert auftrag(std::string_view rest) {
  return j(std::string(R"({"format":"a4","pdf":")") + PDF64 + "\"" + std::string(rest) + "}");
}

std::string grund(const json::Wert& a) {
  const auto r = auftrag_pruefen(a);
  return r ? "ok" : r.fehler();
}

TEST(Druckauftrag, FelderInIhrerReihenfolge) {
  struct Fall {
    json::Wert auftrag;
    const char* grund;
  };
  const Fall faelle[] = {
      {json::Wert(nullptr), "abgelehnt"},
      {j(R"({"format":"A4","pdf":5})"), "abgelehnt"},  // format before pdf
      {j(R"({"format":"versand","kopien":0,"pdf":5})"), "abgelehnt"},
      {auftrag(R"(,"kopien":11)"), "abgelehnt"},
      {auftrag(R"(,"kopien":-1)"), "abgelehnt"},
      {auftrag(R"(,"kopien":2.0)"), "abgelehnt"},
      {auftrag(R"(,"kopien":1e1)"), "abgelehnt"},
      {auftrag(R"(,"kopien":"2")"), "abgelehnt"},
      {auftrag(R"(,"kopien":18446744073709551615)"), "abgelehnt"},
      {auftrag(R"(,"kopien":10)"), "ok"},
      {auftrag(R"(,"kopien":null)"), "ok"},
      {j(R"({"format":"a4","titel":5,"pdf":5})"), "abgelehnt"},  // titel before pdf
      {j(R"({"format":"a4","pdf":null})"), "kein_pdf"},
      {j(R"({"format":"a4"})"), "kein_pdf"},
      {j(R"({"format":"a4","pdf":""})"), "kein_pdf"},
      {j(R"({"format":"a4","pdf":"JVBERg=="})"), "kein_pdf"},  // "%PDF": 4 bytes
      {j(R"({"format":"a4","pdf":"JVBERi0"})"), "kein_pdf"},   // "%PDF-" without its padding
      {j(R"({"format":"a4","pdf":"JVBERi0="})"), "ok"},
      {j(R"({"format":"a4","pdf":"JVBERi1="})"), "kein_pdf"},  // unused bits not zero
      {j(R"({"format":"a4","pdf":"JVBE Ri0="})"), "kein_pdf"},
      {j(R"({"format":"a4","pdf":"JVBERi0=\n"})"), "kein_pdf"},
      {j(R"({"format":"a4","pdf":"SGFsbG8h"})"), "kein_pdf"},  // "Hallo!"
      {j(R"({"format":"a4","pdf":"JVBERi0=","dokument":5})"), "abgelehnt"},
      {j(R"({"format":"a4","pdf":"JVBERi0=","dokument":"gibt-es-nicht"})"), "ok"},
  };
  for (const auto& f : faelle) EXPECT_EQ(grund(f.auftrag), f.grund) << f.auftrag.dump();
}

TEST(Druckauftrag, GroesseVorDemDekodieren) {
  // One character over the Base64 length of 50 MiB is refused by its length alone: the text is
  // no Base64 at all, so a decoder would call it kein_pdf.
  json::Wert a = j(R"({"format":"a4"})");
  a["pdf"] = std::string(MAX_PDF_BASE64 + 1, '!');
  EXPECT_EQ(grund(a), "zu_gross");
  a["pdf"] = std::string(MAX_PDF_BASE64, '!');
  EXPECT_EQ(grund(a), "kein_pdf");
  // Exactly 50 MiB decode and pass; the Base64 of one byte more is longer than the limit.
  std::string gross = PDF + std::string(MAX_PDF - PDF.size(), 'x');
  a["pdf"] = update::base64_kodieren(gross);
  EXPECT_EQ(a["pdf"].get_ref<const std::string&>().size(), MAX_PDF_BASE64);
  const auto r = auftrag_pruefen(a);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->pdf.size(), MAX_PDF);
}

TEST(Druckauftrag, HoechstensSovielePdfBytesWieDerTextErgibt) {
  // Read before decoding: never fewer than the PDF decodes to, never more than the largest PDF.
  const std::string fuenfzig = PDF + std::string(MAX_PDF - PDF.size(), 'x');
  struct Fall {
    json::Wert auftrag;
    std::uint64_t bytes;
  };
  const Fall faelle[] = {
      {j(R"({"format":"a4"})"), 0},
      {j(R"({"pdf":5})"), 0},
      {j(R"("kein Objekt")"), 0},
      {j(R"({"pdf":"JVBERi0xLjQ="})"), 9},  // "%PDF-1.4" is 8 bytes, padded
      {json::Wert{{"pdf", update::base64_kodieren(fuenfzig)}}, MAX_PDF},
      {json::Wert{{"pdf", std::string(MAX_PDF_BASE64 + 400, 'A')}}, MAX_PDF},
  };
  for (const auto& f : faelle) EXPECT_EQ(pdf_hoechstens(f.auftrag), f.bytes) << f.auftrag.dump().substr(0, 40);
}

TEST(Druckauftrag, OhneLangeTexteLiestSichDerAuftragWieGanz) {
  // The strict reader is the judge: the text without its long strings is read exactly when the
  // whole text is, and names the request alike; the PDF's text is not in it.
  const std::string lang(300, 'A');
  const std::string faelle[] = {
      R"({"auftrag":{"format":"a4","pdf":")" + lang + R"(","titel":"R 7"}})",
      R"({"auftrag":{"pdf":")" + lang + R"(","format":"etikett"}})",
      R"({"auftrag":{"format":")" + lang + R"("}})",                          // a long format is none
      R"({"auftrag":{"format":"a4","format":")" + lang + R"("}})",            // the last one stands
      R"({"auftrag":{"format":")" + lang + R"(","format":"a4"}})",
      R"({")" + lang + R"(":1,")" + lang + R"(":2,"auftrag":{"format":"a4"}})",  // names stay: repeated
      R"({")" + lang + "\" \n:1,\"auftrag\":{\"format\":\"a4\"}}",
      R"({"auftrag":{"titel":"\"pdf\":\")" + lang + R"(","format":"a4"}})",  // escaped quotes
      R"({"auftrag":{"format":"a4","liste":[")" + lang + R"(",")" + lang + R"("]}})",
      R"({"auftrag" ")" + lang + R"("})",                                       // faults before
      R"({"auftrag":{"format":"a4","pdf":")" + lang + R"("}} ")" + lang + "\"",  // and after
      R"({"auftrag":{"format":"a4","pdf":")" + lang + R"("}})" + std::string(1, '\0'),
      R"({"auftrag":{"format":"a4","pdf":")" + lang,                            // not closed
      R"({"auftrag":{"format":"a4","pdf":")" + lang + "\xff\"}}",               // no UTF-8
      R"({"auftrag":{"format":"a4","pdf":")" + lang + "\x01\"}}",               // a control character
      R"({"auftrag":{"format":"a4","pdf":")" + lang + R"(\q"}})",               // a bad escape
      R"({"auftrag":{"format":"a4","pdf":"\u00)" + lang + R"("}})",
      "\"" + lang + "\"",
      // A request that passes, with a long PDF and a long title.
      R"({"auftrag":{"format":"a4","pdf":")" + update::base64_kodieren(PDF + std::string(300, 'x')) +
          R"(","titel":")" + std::string(280, 'T') + R"(","dokument":"rechnung","kopien":2}})",
  };
  for (const auto& text : faelle) {
    const auto gekuerzt = lange_texte_leeren(text);
    const auto ganz = json::json_streng_lesen(text);
    const auto ohne = json::json_streng_lesen(gekuerzt);
    const std::string fall = text.substr(0, 40) + " / " + gekuerzt.substr(0, 60);
    ASSERT_EQ(bool(ohne), bool(ganz)) << fall;
    // The request read from its text: a text that is not read, or no object, is refused.
    const auto anfrage = anfrage_lesen(text);
    if (!ganz || !ganz->is_object()) {
      EXPECT_EQ(anfrage.bezeichnung, "unbekannt") << fall;
      EXPECT_EQ(anfrage_bezeichnung(text), "unbekannt") << fall;
      ASSERT_FALSE(anfrage.job) << fall;
      EXPECT_EQ(anfrage.job.fehler(), "abgelehnt") << fall;
      continue;
    }
    const auto auftrag_in = [](const json::Wert& w) {
      return w.is_object() && w.contains("auftrag") ? w.at("auftrag") : json::Wert();
    };
    EXPECT_EQ(auftrag_bezeichnung(auftrag_in(*ohne)), auftrag_bezeichnung(auftrag_in(*ganz))) << fall;
    EXPECT_EQ(anfrage.bezeichnung, auftrag_bezeichnung(auftrag_in(*ganz))) << fall;
    EXPECT_EQ(anfrage_bezeichnung(text), anfrage.bezeichnung) << fall;
    const auto geprueft = auftrag_pruefen(auftrag_in(*ganz));
    ASSERT_EQ(bool(anfrage.job), bool(geprueft)) << fall;
    if (geprueft) {
      EXPECT_EQ(anfrage.job->pdf, geprueft->pdf) << fall;
      EXPECT_EQ(anfrage.job->titel, geprueft->titel) << fall;
      EXPECT_EQ(anfrage.job->dokument, geprueft->dokument) << fall;
    } else {
      EXPECT_EQ(anfrage.job.fehler(), geprueft.fehler()) << fall;
    }
    // Marked, with each mark read as its string, the request checks as the whole text's does.
    const auto markiert = lange_texte_markieren(text);
    const auto wieder = json::json_streng_lesen(markiert.text);
    ASSERT_TRUE(wieder) << fall;
    const auto aus_ganz = auftrag_pruefen(auftrag_in(*ganz));
    const auto aus_markiert = auftrag_pruefen(auftrag_in(*wieder), markiert.lange);
    ASSERT_EQ(bool(aus_markiert), bool(aus_ganz)) << fall;
    if (!aus_ganz) {
      EXPECT_EQ(aus_markiert.fehler(), aus_ganz.fehler()) << fall;
      continue;
    }
    EXPECT_EQ(aus_markiert->pdf, aus_ganz->pdf) << fall;
    EXPECT_EQ(aus_markiert->titel, aus_ganz->titel) << fall;
    EXPECT_EQ(aus_markiert->titel, std::string(MAX_TITEL, 'T')) << fall;
    EXPECT_EQ(aus_markiert->format, aus_ganz->format) << fall;
    EXPECT_EQ(aus_markiert->kopien, aus_ganz->kopien) << fall;
    EXPECT_EQ(aus_markiert->dokument, aus_ganz->dokument) << fall;
    // Every long string is read where it lies: none is in the marked text.
    EXPECT_LT(markiert.text.size(), 150u) << markiert.text;
  }
  // A text that holds the mark's escape itself is left whole, and the escape reads as itself.
  const std::string mit_marke = R"({"a":"\u00010","b":")" + lang + R"("})";
  const auto markiert = lange_texte_markieren(mit_marke);
  EXPECT_EQ(markiert.text, mit_marke);
  EXPECT_TRUE(markiert.lange.empty());
  const auto gelesen = json::json_streng_lesen(markiert.text);
  EXPECT_EQ(langer_text(gelesen->at("a"), markiert.lange), std::string("\x01" "0"));
  // A mark beyond the strings, or one with more after its number, is no mark.
  EXPECT_EQ(langer_text(json::Wert("\x01" "1"), {"eins"}), "\x01" "1");
  EXPECT_EQ(langer_text(json::Wert("\x01" "0x"), {"eins"}), "\x01" "0x");
  EXPECT_EQ(langer_text(json::Wert("\x01" "0"), {"eins"}), "eins");
  EXPECT_EQ(lange_texte_leeren(faelle[0]), R"({"auftrag":{"format":"a4","pdf":"","titel":"R 7"}})");
  EXPECT_EQ(lange_texte_leeren(faelle[8]), R"({"auftrag":{"format":"a4","liste":["",""]}})");
  // A string of 256 bytes is kept, as is a name.
  const std::string kurz = R"({"a":")" + std::string(256, 'A') + R"("})";
  EXPECT_EQ(lange_texte_leeren(kurz), kurz);
  EXPECT_EQ(lange_texte_leeren(faelle[5]), faelle[5]);
}

TEST(Druckauftrag, AnfrageDieDerLeserNichtNimmt) {
  // Named "unbekannt" and refused: an unpaired surrogate (a title the bridge cut inside a pair),
  // a name repeated at the top level, more than 32 levels, arguments that are no object.
  const std::string pdf = R"("pdf":")" + PDF64 + "\"";
  const std::string tief = std::string(30, '[') + std::string(30, ']');  // 32 levels in all
  struct Fall {
    std::string text;
    const char* bezeichnung;
    const char* grund;
  };
  const Fall faelle[] = {
      {R"({"auftrag":{"format":"a4",)" + pdf + R"(,"titel":"R \ud83d"}})", "unbekannt", "abgelehnt"},
      {R"({"auftrag":{"format":"a4",)" + pdf + R"(},"auftrag":{"format":"a4",)" + pdf + "}}", "unbekannt", "abgelehnt"},
      {R"({"auftrag":{"format":"a4",)" + pdf + R"(,"x":[)" + tief + "]}}", "unbekannt", "abgelehnt"},
      {R"({"auftrag":{"format":"a4",)" + pdf + R"(,"x":)" + tief + "}}", "a4", "ok"},
      {"[1]", "unbekannt", "abgelehnt"},
      {"null", "unbekannt", "abgelehnt"},
      {"{}", "unbekannt", "abgelehnt"},
      {R"({"auftrag":{"format":"etikett"}})", "etikett", "kein_pdf"},
  };
  for (const auto& f : faelle) {
    const auto a = anfrage_lesen(f.text);
    EXPECT_EQ(a.bezeichnung, f.bezeichnung) << f.text;
    EXPECT_EQ(a.job ? std::string("ok") : a.job.fehler(), f.grund) << f.text;
    EXPECT_EQ(anfrage_bezeichnung(f.text), f.bezeichnung) << f.text;
  }
}

TEST(Druckauftrag, WerteDesGeprueftenAuftrags) {
  const auto ohne = auftrag_pruefen(auftrag(""));
  ASSERT_TRUE(ohne);
  EXPECT_EQ(ohne->pdf, PDF);
  EXPECT_EQ(ohne->kopien, 1u);
  EXPECT_EQ(ohne->titel, "");
  EXPECT_EQ(ohne->dokument, std::nullopt);

  const auto mit = auftrag_pruefen(auftrag(R"(,"kopien":3,"titel":" Rechnung 7 ","dokument":"rechnung")"));
  ASSERT_TRUE(mit);
  EXPECT_EQ(mit->kopien, 3u);
  EXPECT_EQ(mit->titel, "Rechnung 7");
  EXPECT_EQ(mit->dokument, "rechnung");

  // A kind of the a4 format given with another format counts as none.
  json::Wert etikett = auftrag(R"(,"dokument":"rechnung")");
  etikett["format"] = "etikett";
  EXPECT_EQ(auftrag_pruefen(etikett)->dokument, std::nullopt);
}

TEST(Druckauftrag, TitelWirdGesaeubertUndGekuerzt) {
  EXPECT_EQ(titel_saeubern(std::string(150, 'a')), std::string(100, 'a'));
  EXPECT_EQ(titel_saeubern("\x01\x02\t\n"), "");
  EXPECT_EQ(titel_saeubern("a\tb\xE2\x80\x8B" "c"), "a b c");  // TAB and U+200B become spaces
  // 100 characters of two bytes each, then more: cut by characters, not bytes.
  std::string umlaute;
  for (int i = 0; i < 120; ++i) umlaute += "\xC3\xBC";
  EXPECT_EQ(titel_saeubern(umlaute).size(), 200u);
  // A cut that leaves a space at the end is trimmed again.
  EXPECT_EQ(titel_saeubern(std::string(99, 'x') + " yz"), std::string(99, 'x'));
  EXPECT_EQ(titel_saeubern("--kopien 9"), "--kopien 9");
}

TEST(Druckauftrag, BezeichnungImProtokoll) {
  EXPECT_EQ(auftrag_bezeichnung(j(R"({"format":"etikett"})")), "etikett");
  EXPECT_EQ(auftrag_bezeichnung(j(R"({"format":"Etikett"})")), "unbekannt");
  EXPECT_EQ(auftrag_bezeichnung(j(R"({"format":1})")), "unbekannt");
  EXPECT_EQ(auftrag_bezeichnung(json::Wert(nullptr)), "unbekannt");
}

TEST(Druckauftrag, SechzigAnfragenJeMinute) {
  std::deque<std::uint64_t> stempel;
  for (std::uint64_t i = 0; i < 60; ++i) EXPECT_TRUE(anfrage_stempeln(stempel, 1000 + i)) << i;
  EXPECT_FALSE(anfrage_stempeln(stempel, 1060));
  EXPECT_EQ(stempel.size(), 60u);  // the refusal added nothing
  EXPECT_FALSE(anfrage_stempeln(stempel, 60'999));
  // Exactly 60 000 ms after the oldest stamp: that stamp has aged out.
  EXPECT_TRUE(anfrage_stempeln(stempel, 61'000));
  EXPECT_EQ(stempel.front(), 1001u);
  EXPECT_FALSE(anfrage_stempeln(stempel, 61'000));
  // Much later all have aged out.
  EXPECT_TRUE(anfrage_stempeln(stempel, 500'000));
  EXPECT_EQ(stempel.size(), 1u);
}

TEST(Druckauftrag, Antworten) {
  EXPECT_EQ(druck_ok().dump(), R"({"ok":true})");
  EXPECT_EQ(druck_nein("zu_viele").dump(), R"({"grund":"zu_viele","ok":false})");
}

}  // namespace
}  // namespace quorva::druck
