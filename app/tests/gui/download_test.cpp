// Real WebKit downloads under hostile suggested names, and the GTK save dialog.

#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <stdlib.h>

#include <fstream>
#include <set>
#include <sstream>

#include "hilfen.hpp"
#include "plattform/linux/gtk_speicherdialog.hpp"
#include "webview/downloads.hpp"

using namespace quorva;
using namespace quorva::plattform;
using probe::warte_bis;
namespace fs = std::filesystem;

namespace {

// A page of another origin that downloads a small blob under the name in its query.
constexpr const char* LADESEITE =
    "<!doctype html><title>laden</title><body><script>"
    "const a = document.createElement('a');"
    "a.href = URL.createObjectURL(new Blob(['INHALT'], {type: 'application/octet-stream'}));"
    "a.download = decodeURIComponent(location.search.slice(1));"
    "document.body.append(a); a.click();"
    "</script>";

std::set<std::string> inhalt(const fs::path& ordner) {
  std::set<std::string> namen;
  for (const auto& e : fs::directory_iterator(ordner)) namen.insert(e.path().filename().string());
  return namen;
}

std::string lesen(const fs::path& datei) {
  std::ifstream f(datei, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Answers from the event loop, as a real dialog does, with what the test set.
class Testdialog : public download::Speicherdialog {
 public:
  explicit Testdialog(Plattform& p) : p_(p) {}
  void zeigen(const download::Dialoganfrage& anfrage, std::function<void(download::Speicherausgang)> fertig) override {
    anfragen.push_back(anfrage);
    download::Speicherausgang a = ausgang;
    if (auto* g = std::get_if<download::Gewaehlt>(&a)) g->pfad /= anfrage.dateiname.value_or("ohne-namen");
    p_.posten([fertig = std::move(fertig), a] { fertig(a); });
  }
  // Gewaehlt names the folder; the proposed name is appended.
  download::Speicherausgang ausgang = download::Abgebrochen{};
  std::vector<download::Dialoganfrage> anfragen;

 private:
  Plattform& p_;
};

// Keeps every answer until the test gives it, as a dialog the user leaves open.
class Haltedialog : public download::Speicherdialog {
 public:
  void zeigen(const download::Dialoganfrage&, std::function<void(download::Speicherausgang)> fertig) override {
    offen.push_back(std::move(fertig));
  }
  std::vector<std::function<void(download::Speicherausgang)>> offen;
};

class DownloadTest : public probe::Plattformtest {
 protected:
  void SetUp() override {
    // The user's download folder, as GLib reads it at its first use.
    wurzel = probe::neuer_ordner("download-gui");
    ziel = wurzel / "a" / "b" / "ziel";
    vorschlag = wurzel / "vorschlag";
    fs::create_directories(ziel);
    fs::create_directories(wurzel / "konfig");
    fs::create_directories(vorschlag);
    std::ofstream(wurzel / "konfig" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << vorschlag.string() << "\"\n";
    ::setenv("XDG_CONFIG_HOME", (wurzel / "konfig").c_str(), 1);
    Plattformtest::SetUp();
    p->schema_registrieren("quorvatest", [](const std::string& adresse, auto antworten) {
      if (adresse.starts_with("quorvatest://a/laden.html"))
        antworten(Schemaantwort{LADESEITE, "text/html", {}});
      else
        antworten(std::nullopt);
    });
  }
  void TearDown() override {
    Plattformtest::TearDown();
    fs::remove_all(wurzel);
  }

  // Loads the page that downloads under `name` and waits until the dialog was asked.
  void herunterladen(const std::string& name) {
    const auto vorher = dialog->anfragen.size();
    gchar* teil = g_uri_escape_string(name.c_str(), nullptr, FALSE);
    p->webview_laden("tab-1", std::string("quorvatest://a/laden.html?") + teil);
    g_free(teil);
    ASSERT_TRUE(warte_bis([&] { return dialog->anfragen.size() > vorher; })) << name;
  }

  bool liegt_da(const fs::path& datei) { return fs::exists(datei) && lesen(datei) == "INHALT"; }

  fs::path wurzel, ziel, vorschlag;
  std::unique_ptr<Testdialog> dialog;
  std::vector<std::string> protokoll;
};

TEST_F(DownloadTest, FeindlicheNamenLandenBereinigtImGewaehltenOrdner) {
  dialog = std::make_unique<Testdialog>(*p);
  webview::downloads_fragen(*p, *dialog, [this](std::string_view k, const std::string& t) {
    protokoll.push_back(std::string(k) + " " + t);
  });
  fenster_mit_seite("main", "tab-1", "about:blank");
  p->downloads_abfangen("tab-1");
  std::ofstream(ziel / "boese.txt") << "alt";  // the dialog confirmed replacing it

  dialog->ausgang = download::Gewaehlt{ziel};
  const std::pair<std::string, std::string> faelle[] = {
      {"../../boese.txt", "boese.txt"},
      {"/etc/passwd", "passwd"},
      {"", "download"},
      {"  ..  ", "download (1)"},
      {"a\x01"
       "b\x7f"
       "c.txt",
       "a_b_c.txt"},
      {"\xE2\x80\xAEtxt.exe", "_txt.exe"},
  };
  std::set<std::string> erwartet;
  for (const auto& [name, sauber] : faelle) {
    if (sauber == "download (1)") std::ofstream(vorschlag / "download") << "alt";  // the proposal is a free name
    herunterladen(name);
    const auto& anfrage = dialog->anfragen.back();
    EXPECT_EQ(anfrage.dateiname, sauber) << name;
    EXPECT_EQ(anfrage.ordner, vorschlag);
    EXPECT_EQ(anfrage.besitzer, "main");
    EXPECT_TRUE(warte_bis([&] { return liegt_da(ziel / sauber); })) << name;
    erwartet.insert(sauber);
    fs::remove(vorschlag / "download");
  }

  // Cancelled: nothing is written.
  dialog->ausgang = download::Abgebrochen{};
  herunterladen("abgebrochen.txt");
  // Failed: logged, the download goes to the proposed path in the download folder.
  dialog->ausgang = download::Dialogfehler{"Testfehler"};
  herunterladen("../fehler.txt");
  EXPECT_TRUE(warte_bis([&] { return liegt_da(vorschlag / "fehler.txt"); }));
  // A webview that does not intercept its downloads (as the tab bar and the settings window):
  // the engine writes the suggested name into the download folder and the dialog is never asked.
  fenster_mit_seite("einstellungen", "einstellungen", "about:blank");
  const auto gefragt = dialog->anfragen.size();
  p->webview_laden("einstellungen", "quorvatest://a/laden.html?standard.txt");
  EXPECT_TRUE(warte_bis([&] { return liegt_da(vorschlag / "standard.txt"); }));
  EXPECT_EQ(dialog->anfragen.size(), gefragt);
  probe::pumpen(0.5);

  EXPECT_EQ(inhalt(ziel), erwartet);
  EXPECT_EQ(inhalt(vorschlag), (std::set<std::string>{"fehler.txt", "standard.txt"}));
  EXPECT_EQ(inhalt(wurzel / "a"), std::set<std::string>{"b"});
  EXPECT_EQ(inhalt(wurzel / "a" / "b"), std::set<std::string>{"ziel"});
  EXPECT_EQ(inhalt(wurzel), (std::set<std::string>{"a", "konfig", "vorschlag"}));
  EXPECT_EQ(protokoll, std::vector<std::string>{"fehler speichern-unter Testfehler"});
}

// The GTK dialog's own window (the native chooser falls back to a GTK dialog without a portal).
GtkWindow* offener_dialog(GType art) {
  GtkWindow* gefunden = nullptr;
  GList* liste = gtk_window_list_toplevels();
  for (GList* l = liste; l; l = l->next)
    if (G_TYPE_CHECK_INSTANCE_TYPE(l->data, art) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
      gefunden = GTK_WINDOW(l->data);
  g_list_free(liste);
  return gefunden;
}

TEST_F(DownloadTest, GtkDialogZeigtDenVorschlagUndAntwortet) {
  // Titled with the product's name that the program gives the toolkit, not with the name of
  // the program's file, which an untitled dialog shows.
  anwendung_vorstellen({"de.quorva.buero", "Quorva Suite Buero", {}});
  fenster_mit_seite("main", "tab-1", "about:blank");
  GtkSpeicherdialog gtk(*p);
  download::Dialoganfrage anfrage{"bericht.pdf", "pdf", vorschlag, "main"};

  // Closed: cancelled.
  std::optional<download::Speicherausgang> ausgang;
  gtk.zeigen(anfrage, [&](download::Speicherausgang a) { ausgang = std::move(a); });
  GtkWindow* fenster = nullptr;
  ASSERT_TRUE(warte_bis([&] { return (fenster = offener_dialog(GTK_TYPE_FILE_CHOOSER_DIALOG)) != nullptr; }));
  EXPECT_EQ(gtk_window_get_transient_for(fenster), p->gtk_fenster("main"));
  EXPECT_TRUE(gtk_window_get_modal(fenster));
  EXPECT_STREQ(gtk_window_get_title(fenster), "Quorva Suite Buero");
  // The chooser opens its folder asynchronously.
  gchar* ordner = nullptr;
  warte_bis([&] { return (ordner = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(fenster))) != nullptr; });
  gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(fenster));
  EXPECT_STREQ(name, "bericht.pdf");
  EXPECT_STREQ(ordner, vorschlag.c_str());
  g_free(name);
  g_free(ordner);
  gtk_window_close(fenster);
  ASSERT_TRUE(warte_bis([&] { return ausgang.has_value(); }));
  EXPECT_EQ(*ausgang, download::Speicherausgang(download::Abgebrochen{}));

  // Accepted over an existing file: the dialog asks first, then gives the path.
  std::ofstream(vorschlag / "bericht.pdf") << "alt";
  ausgang.reset();
  gtk.zeigen(anfrage, [&](download::Speicherausgang a) { ausgang = std::move(a); });
  ASSERT_TRUE(warte_bis([&] { return (fenster = offener_dialog(GTK_TYPE_FILE_CHOOSER_DIALOG)) != nullptr; }));
  warte_bis([&] {
    gchar* o = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(fenster));
    const bool offen = o != nullptr;
    g_free(o);
    return offen;
  });
  // The chooser asks in a modal loop of its own: a timer there answers it.
  struct Frage {
    std::optional<download::Speicherausgang>* ausgang;
    bool gesehen = false, vorher_beantwortet = false;
  } frage{&ausgang};
  g_timeout_add(
      50,
      [](gpointer daten) -> gboolean {
        auto* f = static_cast<Frage*>(daten);
        GtkWindow* box = offener_dialog(GTK_TYPE_MESSAGE_DIALOG);
        if (!box) return G_SOURCE_CONTINUE;
        f->gesehen = true;
        f->vorher_beantwortet = f->ausgang->has_value();
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_ACCEPT);
        return G_SOURCE_REMOVE;
      },
      &frage);
  gtk_dialog_response(GTK_DIALOG(fenster), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(warte_bis([&] { return frage.gesehen; }));
  EXPECT_FALSE(frage.vorher_beantwortet);
  ASSERT_TRUE(warte_bis([&] { return ausgang.has_value(); }));
  EXPECT_EQ(*ausgang, download::Speicherausgang(download::Gewaehlt{vorschlag / "bericht.pdf"}));
  EXPECT_EQ(lesen(vorschlag / "bericht.pdf"), "alt");
}

// The window and its webview close while the dialog is open: the download waits, then follows the
// answer, and WebKit's download object is let go once answered or dropped.
TEST_F(DownloadTest, FensterSchliesstBeiOffenemDialog) {
  Haltedialog halt;
  webview::downloads_fragen(*p, halt, nullptr);
  fenster_mit_seite("main", "tab-1", "about:blank");
  p->downloads_abfangen("tab-1");
  struct Zaehler {
    int gestartet = 0, freigegeben = 0;
  } zaehler;
  g_signal_connect(webkit_web_view_get_context(probe::webview_in(GTK_WIDGET(p->gtk_fenster("main")))), "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* d, gpointer daten) {
                     ++static_cast<Zaehler*>(daten)->gestartet;
                     g_object_weak_ref(
                         G_OBJECT(d), [](gpointer z, GObject*) { ++static_cast<Zaehler*>(z)->freigegeben; }, daten);
                   }),
                   &zaehler);
  p->webview_laden("tab-1", "quorvatest://a/laden.html?gewaehlt.txt");
  ASSERT_TRUE(warte_bis([&] { return halt.offen.size() == 1; }));
  p->webview_laden("tab-1", "quorvatest://a/laden.html?verworfen.txt");
  ASSERT_TRUE(warte_bis([&] { return halt.offen.size() == 2; }));
  p->fenster_schliessen("main");
  probe::pumpen(0.5);
  EXPECT_EQ(zaehler.freigegeben, 0);

  auto gewaehlt = std::move(halt.offen[0]);
  halt.offen.clear();  // the second dialog goes away unanswered: cancelled
  gewaehlt(download::Gewaehlt{ziel / "gewaehlt.txt"});
  gewaehlt = nullptr;
  EXPECT_TRUE(warte_bis([&] { return liegt_da(ziel / "gewaehlt.txt"); }));
  EXPECT_TRUE(warte_bis([&] { return zaehler.freigegeben == 2; }));
  EXPECT_EQ(zaehler.gestartet, 2);
  probe::pumpen(0.3);
  EXPECT_EQ(inhalt(ziel), std::set<std::string>{"gewaehlt.txt"});
  EXPECT_TRUE(inhalt(vorschlag).empty());
}

// The owner window closes while the GTK dialog is open: the dialog stays and still answers.
TEST_F(DownloadTest, GtkDialogUeberlebtSeinFenster) {
  fenster_mit_seite("main", "tab-1", "about:blank");
  GtkSpeicherdialog gtk(*p);
  std::optional<download::Speicherausgang> ausgang;
  gtk.zeigen(download::Dialoganfrage{"bericht.pdf", "pdf", vorschlag, "main"},
             [&](download::Speicherausgang a) { ausgang = std::move(a); });
  GtkWindow* fenster = nullptr;
  ASSERT_TRUE(warte_bis([&] { return (fenster = offener_dialog(GTK_TYPE_FILE_CHOOSER_DIALOG)) != nullptr; }));
  p->fenster_schliessen("main");
  probe::pumpen(0.3);
  ASSERT_EQ(offener_dialog(GTK_TYPE_FILE_CHOOSER_DIALOG), fenster);
  EXPECT_FALSE(ausgang.has_value());
  gtk_window_close(fenster);
  ASSERT_TRUE(warte_bis([&] { return ausgang.has_value(); }));
  EXPECT_EQ(*ausgang, download::Speicherausgang(download::Abgebrochen{}));
}

}  // namespace
