/*
 * Follows a suggested file name to the decision where a download is saved. vorschlag_bilden builds
 * the suggestion, speicherort_waehlen asks the dialog and reports an outcome, and
 * uebernahme_bestimmen turns that outcome into a target path, a cancel or an error text. Attrappe
 * plays the dialog and answers before zeigen returns, so waehlen can hand back the collected
 * outcomes directly.
 */
#include "download/speicherdialog.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quorva::download {
namespace {

// A dialog whose user picks a folder and keeps the proposed name, cancels, types a path, or
// whose dialog fails; it records what it was asked.
class Attrappe : public Speicherdialog {
 public:
  enum class Art { ordner_waehlen, abbrechen, pfad, fehler, zweimal };
  Art art = Art::ordner_waehlen;
  std::filesystem::path ordner = "/home/nutzer/Ablage";
  std::filesystem::path pfad;
  std::vector<Dialoganfrage> anfragen;

  void zeigen(const Dialoganfrage& anfrage, std::function<void(Speicherausgang)> fertig) override {
    anfragen.push_back(anfrage);
    switch (art) {
      case Art::ordner_waehlen:
        // Without a proposed name the user counts as typing one, which gives
        // /home/nutzer/Ablage/eingetippt.txt.
        return fertig(Gewaehlt{ordner / anfrage.dateiname.value_or("eingetippt.txt")});
      case Art::abbrechen:
        return fertig(Abgebrochen{});
      case Art::pfad:
        return fertig(Gewaehlt{pfad});
      case Art::fehler:
        return fertig(Dialogfehler{"Kein Dateiauswahldienst"});
      // Calls fertig twice with different answers, so a test can see which of them gets through.
      case Art::zweimal:
        fertig(Abgebrochen{});
        return fertig(Gewaehlt{"/tmp/x"});
    }
  }
};

// Collects outcomes in a vector instead of keeping the last one, so tests can check that exactly
// one arrived. The lambda holds ausgaenge by reference, so the dialog must answer during the call;
// a later answer would write to a destroyed vector.
std::vector<Speicherausgang> waehlen(Attrappe& dialog, const Speichervorschlag& v,
                                     std::optional<std::string> besitzer = std::nullopt) {
  std::vector<Speicherausgang> ausgaenge;
  speicherort_waehlen(v, besitzer, dialog, [&](Speicherausgang a) { ausgaenge.push_back(std::move(a)); });
  return ausgaenge;
}

TEST(Speicherdialog, HostileSuggestedNamesSaveInsideTheChosenFolder) {
  const std::string namen[] = {"../../../etc/cron.d/boese", "/etc/passwd", "..\\..\\autoexec.bat",
                               "zeile\n\x01name.txt", "", "..", "   ", "a/", std::string("\0", 1)};
  for (const auto& name : namen) {
    Attrappe dialog;
    const auto vorschlag = vorschlag_bilden("/home/nutzer/Downloads", name);
    const auto ausgaenge = waehlen(dialog, vorschlag);
    ASSERT_EQ(ausgaenge.size(), 1u) << name;
    const auto* gewaehlt = std::get_if<Gewaehlt>(&ausgaenge[0]);
    ASSERT_NE(gewaehlt, nullptr) << name;
    // A separator surviving in the name would change the parent: a file "../x" would have the
    // parent /home/nutzer/Ablage/.. and fail here.
    EXPECT_EQ(gewaehlt->pfad.parent_path(), dialog.ordner) << name;
    const auto datei = gewaehlt->pfad.filename().string();
    EXPECT_FALSE(datei.empty());
    // The length 6 keeps the NUL and what follows it in the search set; as a plain C string it
    // would end after the backslash.
    EXPECT_EQ(datei.find_first_of(std::string("/\\\0\n\r\x01", 6)), std::string::npos) << name;
    EXPECT_NE(datei.front(), '.') << name;
    EXPECT_EQ(uebernahme_bestimmen(ausgaenge[0], vorschlag),
              (Uebernahme{gewaehlt->pfad, false, std::nullopt}));
  }
}

TEST(Speicherdialog, AsksWithNameExtensionFolderAndOwner) {
  Attrappe dialog;
  (void)waehlen(dialog, vorschlag_bilden("/home/nutzer/Downloads", "bericht.pdf"), "main");
  ASSERT_EQ(dialog.anfragen.size(), 1u);
  EXPECT_EQ(dialog.anfragen[0], (Dialoganfrage{"bericht.pdf", "pdf",
                                               std::filesystem::path("/home/nutzer/Downloads"), "main"}));

  // An empty name opens the dialog without one; no folder, no owner.
  const auto anfrage = dialoganfrage(Speichervorschlag{"", std::nullopt, std::nullopt}, std::nullopt);
  EXPECT_EQ(anfrage, (Dialoganfrage{std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
}

TEST(Speicherdialog, CancelErrorAndUnusablePaths) {
  const auto vorschlag = vorschlag_bilden("/home/nutzer/Downloads", "bericht.pdf");

  Attrappe abbrechen;
  abbrechen.art = Attrappe::Art::abbrechen;
  auto a = waehlen(abbrechen, vorschlag);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(uebernahme_bestimmen(a[0], vorschlag), (Uebernahme{std::nullopt, true, std::nullopt}));

  Attrappe fehler;
  fehler.art = Attrappe::Art::fehler;
  a = waehlen(fehler, vorschlag);
  ASSERT_EQ(a.size(), 1u);
  // When the dialog fails, the file goes to the suggested folder under the suggested name, and the
  // error text is passed on behind "speichern-unter".
  EXPECT_EQ(uebernahme_bestimmen(a[0], vorschlag),
            (Uebernahme{std::filesystem::path("/home/nutzer/Downloads/bericht.pdf"), false,
                        "speichern-unter Kein Dateiauswahldienst"}));
  // With no suggested folder there is nothing to fall back to, so only the error text remains.
  EXPECT_EQ(uebernahme_bestimmen(a[0], Speichervorschlag{"x", std::nullopt, std::nullopt}),
            (Uebernahme{std::nullopt, false, "speichern-unter Kein Dateiauswahldienst"}));

  // The dialog reports these as chosen, yet each must come back as Dialogfehler: a relative path,
  // one ending in a slash and so without a file name, one ending in "..", and an empty one.
  for (const char* pfad : {"relativ/datei.txt", "/home/nutzer/", "/home/nutzer/..", ""}) {
    Attrappe schlecht;
    schlecht.art = Attrappe::Art::pfad;
    schlecht.pfad = pfad;
    a = waehlen(schlecht, vorschlag);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<Dialogfehler>(a[0])) << pfad;
  }

  Attrappe zweimal;
  zweimal.art = Attrappe::Art::zweimal;
  a = waehlen(zweimal, vorschlag);
  // The first answer wins: the cancel is kept and the later path /tmp/x is dropped.
  ASSERT_EQ(a.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Abgebrochen>(a[0]));
}

}  // namespace
}  // namespace quorva::download
