#include "webview/downloads.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "plattform/double.hpp"

using namespace quorva;
using namespace quorva::plattform;
namespace fs = std::filesystem;

namespace {

// A save dialog that keeps its requests and answers when the test says so.
class Testdialog : public download::Speicherdialog {
 public:
  void zeigen(const download::Dialoganfrage& anfrage, std::function<void(download::Speicherausgang)> fertig) override {
    anfragen.push_back(anfrage);
    offen.push_back(std::move(fertig));
  }
  void antworten(download::Speicherausgang a) {
    auto fertig = std::move(offen.front());
    offen.erase(offen.begin());
    fertig(std::move(a));
  }
  std::vector<download::Dialoganfrage> anfragen;
  std::vector<std::function<void(download::Speicherausgang)>> offen;
};

class Downloads : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string vorlage = "/tmp/downloads-test-XXXXXX";
    ordner = ::mkdtemp(vorlage.data());
    p.download_ordner_setzen(ordner);
    Fensteroptionen f;
    f.label = "main";
    ASSERT_TRUE(p.fenster_erstellen(f).ok());
    Webviewoptionen w;
    w.label = "tab-1";
    w.fenster = "main";
    ASSERT_TRUE(p.webview_erstellen(w).ok());
    p.downloads_abfangen("tab-1");
    webview::downloads_fragen(p, dialog, [this](std::string_view kategorie, const std::string& text) {
      protokoll.push_back(std::string(kategorie) + " " + text);
    });
  }
  void TearDown() override { fs::remove_all(ordner); }
  void anlegen(const std::string& name) { std::ofstream(ordner / name) << "alt"; }

  fs::path ordner;
  PlattformDouble p;
  Testdialog dialog;
  std::vector<std::string> protokoll;
};

TEST_F(Downloads, VorgeschlagenerNameWirdBereinigtUndDerOrdnerVorgeschlagen) {
  // Raw names as a server may send them; none may lead out of the folder.
  const struct {
    std::string vorgeschlagen, name;
    std::optional<std::string> endung;
  } faelle[] = {
      {"bericht.pdf", "bericht.pdf", "pdf"},
      {"../../etc/passwd", "passwd", std::nullopt},
      {"/etc/cron.d/job.sh", "job.sh", "sh"},
      {"C:\\Windows\\boese.exe", "boese.exe", "exe"},
      {"..", "download", std::nullopt},
      {"", "download", std::nullopt},
      {"  .. / ..  ", "download", std::nullopt},
      {"a\x01"
       "b\nc.txt",
       "a_b_c.txt", "txt"},
      {"rechnung\xE2\x80\xAEtxt.exe", "rechnung_txt.exe", "exe"},
  };
  for (const auto& f : faelle) {
    dialog.anfragen.clear();
    p.download_starten("tab-1", f.vorgeschlagen);
    ASSERT_EQ(dialog.anfragen.size(), 1u) << f.vorgeschlagen;
    const auto& a = dialog.anfragen[0];
    EXPECT_EQ(a.dateiname, f.name) << f.vorgeschlagen;
    EXPECT_EQ(a.endung, f.endung) << f.vorgeschlagen;
    EXPECT_EQ(a.ordner, ordner);
    EXPECT_EQ(a.besitzer, "main");
    EXPECT_EQ((ordner / *a.dateiname).parent_path(), ordner) << f.vorgeschlagen;
  }
}

TEST_F(Downloads, AntwortDesDialogsEntscheidetDasZiel) {
  // Chosen: the path, replacing a file there only because the dialog asked.
  auto gewaehlt = p.download_starten("tab-1", "a.pdf");
  EXPECT_FALSE(gewaehlt->has_value()) << "the download waits for the dialog";
  dialog.antworten(download::Gewaehlt{"/home/nutzer/Belege/a.pdf"});
  EXPECT_EQ(*gewaehlt, Downloadantwort(Downloadziel{"/home/nutzer/Belege/a.pdf", true}));

  // Cancelled: cancels, logs nothing.
  auto abgebrochen = p.download_starten("tab-1", "a.pdf");
  dialog.antworten(download::Abgebrochen{});
  EXPECT_EQ(*abgebrochen, Downloadantwort(DownloadAbbrechen{}));
  EXPECT_TRUE(protokoll.empty());

  // Error: logged, the download goes to the proposed path and replaces nothing.
  auto fehler = p.download_starten("tab-1", "../a.pdf");
  dialog.antworten(download::Dialogfehler{"Portal antwortet nicht"});
  EXPECT_EQ(*fehler, Downloadantwort(Downloadziel{ordner / "a.pdf", false}));
  ASSERT_EQ(protokoll.size(), 1u);
  EXPECT_EQ(protokoll[0], "fehler speichern-unter Portal antwortet nicht");

  // A path that names no file is an error of the dialog too.
  auto relativ = p.download_starten("tab-1", "b.pdf");
  dialog.antworten(download::Gewaehlt{"b.pdf"});
  EXPECT_EQ(*relativ, Downloadantwort(Downloadziel{ordner / "b.pdf", false}));
  EXPECT_EQ(protokoll.size(), 2u);
}

TEST_F(Downloads, OhneOrdnerUndOhneFensterBleibtDerDownloadKontrolliert) {
  p.download_ordner_setzen(std::nullopt);
  // A webview of no window of ours: the dialog has no owner, the download still waits.
  p.downloads_abfangen("fremd");
  auto d = p.download_starten("fremd", "a.pdf");
  ASSERT_EQ(dialog.anfragen.size(), 1u);
  EXPECT_EQ(dialog.anfragen[0].besitzer, std::nullopt);
  EXPECT_EQ(dialog.anfragen[0].ordner, std::nullopt);
  EXPECT_FALSE(d->has_value());
  // An error leaves no proposed path to fall back to: the download is cancelled.
  dialog.antworten(download::Dialogfehler{"kaputt"});
  EXPECT_EQ(*d, Downloadantwort(DownloadAbbrechen{}));
  EXPECT_EQ(protokoll, std::vector<std::string>{"fehler speichern-unter kaputt"});
}

TEST_F(Downloads, NieBeantworteterDialogBrichtDenDownloadAb) {
  auto d = p.download_starten("tab-1", "a.pdf");
  EXPECT_FALSE(d->has_value());
  dialog.offen.clear();  // the dialog goes away without an answer
  EXPECT_EQ(*d, Downloadantwort(DownloadAbbrechen{}));
}

TEST_F(Downloads, MehrereDialogeZugleichJederMitSeinemDownload) {
  auto a = p.download_starten("tab-1", "a.pdf");
  auto b = p.download_starten("tab-1", "b.pdf");
  ASSERT_EQ(dialog.offen.size(), 2u);
  // Answered out of order, from another thread each, as a dialog may.
  auto zweite = std::move(dialog.offen[1]);
  auto erste = std::move(dialog.offen[0]);
  std::thread([&] { zweite(download::Abgebrochen{}); }).join();
  std::thread([&] { erste(download::Gewaehlt{"/x/a.pdf"}); }).join();
  EXPECT_EQ(*a, Downloadantwort(Downloadziel{"/x/a.pdf", true}));
  EXPECT_EQ(*b, Downloadantwort(DownloadAbbrechen{}));
}

TEST_F(Downloads, VorgeschlagenerNameIstImOrdnerFrei) {
  anlegen("bericht.pdf");
  anlegen("bericht (1).pdf");
  anlegen("LIESMICH");
  fs::create_symlink(ordner / "fehlt", ordner / "tot.txt");  // a dangling link is taken too
  for (auto [vorgeschlagen, frei] : std::vector<std::pair<std::string, std::string>>{
           {"bericht.pdf", "bericht (2).pdf"},
           {"LIESMICH", "LIESMICH (1)"},
           {"tot.txt", "tot (1).txt"},
           {"neu.pdf", "neu.pdf"}}) {
    dialog.anfragen.clear();
    p.download_starten("tab-1", vorgeschlagen);
    EXPECT_EQ(dialog.anfragen.at(0).dateiname, frei) << vorgeschlagen;
  }
  // The fallback after an error goes to the free name: the existing file stays as it was.
  auto d = p.download_starten("tab-1", "bericht.pdf");
  dialog.offen.erase(dialog.offen.begin(), dialog.offen.end() - 1);
  dialog.antworten(download::Dialogfehler{"x"});
  EXPECT_EQ(*d, Downloadantwort(Downloadziel{ordner / "bericht (2).pdf", false}));
  std::ifstream alt(ordner / "bericht.pdf");
  std::string inhalt;
  alt >> inhalt;
  EXPECT_EQ(inhalt, "alt");
}

TEST(FreierName, LangeNamenBleibenInDerGrenzeUndVollesBleibtBeimNamen) {
  const std::string lang = std::string(200, 'a') + "\xC3\xA4\xC3\xA4\xC3\xA4" + std::string(45, 'b') + ".pdf";
  ASSERT_EQ(lang.size(), download::MAX_NAME_BYTES);
  const auto frei = webview::freier_name(lang, [&](const std::string& n) { return n == lang; });
  EXPECT_LE(frei.size(), download::MAX_NAME_BYTES);
  EXPECT_TRUE(frei.ends_with(" (1).pdf")) << frei;
  EXPECT_TRUE(frei.starts_with(std::string(200, 'a')));

  // A stem cut inside a two-byte letter loses the whole letter.
  const std::string umlaut = std::string(246, 'a') + "\xC3\xA4" + "xyz.pdf";
  ASSERT_EQ(umlaut.size(), download::MAX_NAME_BYTES);
  const auto gekuerzt = webview::freier_name(umlaut, [&](const std::string& n) { return n == umlaut; });
  EXPECT_EQ(gekuerzt, std::string(246, 'a') + " (1).pdf");

  // An extension too long to keep beside the number is cut with the rest of the name.
  const std::string lange_endung = "a." + std::string(253, 'x');
  ASSERT_EQ(lange_endung.size(), download::MAX_NAME_BYTES);
  const auto ohne_platz = webview::freier_name(lange_endung, [&](const std::string& n) { return n == lange_endung; });
  EXPECT_EQ(ohne_platz, "a." + std::string(249, 'x') + " (1)");

  EXPECT_EQ(webview::freier_name("a.pdf", [](const std::string&) { return true; }), "a.pdf");
  int versuche = 0;
  webview::freier_name("a.pdf", [&](const std::string&) { return ++versuche, true; });
  EXPECT_EQ(versuche, webview::MAX_NUMMER + 1);
}

}  // namespace
