// System services of the Linux backend: message boxes, the blocking pool, the download folder,
// the single-instance watch and the facts of the web engine.
#include <glib-unix.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "plattform/einzelinstanz.hpp"
#include "plattform/linux/anzeige.hpp"
#include "plattform/linux/intern.hpp"
#include "plattform/meldung.hpp"

namespace quorva::plattform {

// --- Message boxes ------------------------------------------------------------------------

namespace {

void dialog_zeigen(GtkWindow* besitzer, const std::string& titel, const std::string& text, bool fehler) {
  GtkWidget* dialog = gtk_message_dialog_new(besitzer, GTK_DIALOG_MODAL, fehler ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO,
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), titel.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_present(GTK_WINDOW(dialog));
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace

void LinuxPlattform::meldung_zeigen(const std::optional<std::string>& besitzer, const std::string& titel,
                                    const std::string& text, bool fehler) {
  auto zeigen = [this, besitzer, titel, text, fehler] {
    Fenster* f = besitzer ? fenster_suchen(*besitzer) : nullptr;
    dialog_zeigen(f ? GTK_WINDOW(f->fenster) : nullptr, titel, text, fehler);
    return true;
  };
  if (ist_hauptthread()) {
    zeigen();
    return;
  }
  // From another thread: the main thread shows it; once the loop has ended, a process of its own.
  if (!fragen(*this, zeigen)) meldung_in_eigenem_prozess(titel, text, fehler);
}

std::optional<int> meldungsprozess(int argc, char** argv) {
  if (argc < 5 || std::string_view(argv[1]) != MELDUNG_ARGUMENT) return std::nullopt;
  const bool fehler = std::string_view(argv[2]) == "fehler";
  const std::string titel = argv[3], text = argv[4];
  if (!gtk_anzeige_oeffnen()) {
    const std::string aus = meldung_als_text(titel, text);
    if (::write(STDERR_FILENO, aus.data(), aus.size()) < 0) return 1;
    return 0;
  }
  anwendungsbild_anwenden();
  dialog_zeigen(nullptr, titel, text, fehler);
  return 0;
}

// --- Blocking pool and folders ------------------------------------------------------------

void LinuxPlattform::blockierend(std::function<void()> arbeit) {
  if (!pool_.einreihen(std::move(arbeit))) return;
}

std::optional<std::filesystem::path> LinuxPlattform::download_ordner() const {
  const char* ordner = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (!ordner || *ordner != '/') ordner = g_get_home_dir();
  if (!ordner || *ordner != '/') return std::nullopt;
  return std::filesystem::path(ordner);
}

// --- Single-instance watch ----------------------------------------------------------------

namespace {

// The watch of the single-instance guard: every connection is read on the main loop as its
// bytes arrive, never with a blocking read, and is dropped at its deadline; so a peer that
// trickles its hand-over neither freezes the windows nor keeps a real second start waiting.
struct Beobachter {
  Einzelinstanz* instanz;
  std::function<void(const Zweitstart&)> handler;
  std::size_t offen = 0;
};

// More open connections than this are closed at once.
constexpr std::size_t HOECHSTENS_OFFEN = 64;

struct Verbindung {
  Beobachter* beobachter;
  std::unique_ptr<Uebergabeleser> leser;
  guint lesen = 0;
  guint frist = 0;
};

void verbindung_beenden(Verbindung* v) {
  if (v->lesen) g_source_remove(v->lesen);
  if (v->frist) g_source_remove(v->frist);
  --v->beobachter->offen;
  delete v;
}

gboolean verbindung_lesen(gint, GIOCondition, gpointer daten) {
  auto* v = static_cast<Verbindung*>(daten);
  const auto stand = v->leser->weiterlesen();
  if (stand == Lesestand::mehr) return G_SOURCE_CONTINUE;
  std::optional<Zweitstart> start = v->leser->start();
  auto* b = v->beobachter;
  v->lesen = 0;  // this source ends by its return value
  verbindung_beenden(v);
  if (stand == Lesestand::fertig && start) b->handler(*start);
  return G_SOURCE_REMOVE;
}

gboolean verbindung_frist(gpointer daten) {
  auto* v = static_cast<Verbindung*>(daten);
  v->frist = 0;
  verbindung_beenden(v);
  return G_SOURCE_REMOVE;
}

gboolean lauscher_bereit(gint, GIOCondition, gpointer daten) {
  auto* b = static_cast<Beobachter*>(daten);
  while (auto leser = b->instanz->verbindung_annehmen()) {
    if (b->offen >= HOECHSTENS_OFFEN) continue;  // closed by the reader's destructor
    auto* v = new Verbindung{b, std::move(leser)};
    ++b->offen;
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(v->leser->frist() -
                                                                            std::chrono::steady_clock::now());
    v->lesen = g_unix_fd_add(v->leser->fd(), GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), verbindung_lesen, v);
    v->frist = g_timeout_add(static_cast<guint>(std::max<long long>(rest.count(), 0) + 1), verbindung_frist, v);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

void LinuxPlattform::instanz_beobachten(Einzelinstanz& instanz, std::function<void(const Zweitstart&)> handler) {
  g_unix_fd_add_full(G_PRIORITY_DEFAULT, instanz.lauscher(), G_IO_IN, lauscher_bereit,
                     new Beobachter{&instanz, std::move(handler)},
                     [](gpointer daten) { delete static_cast<Beobachter*>(daten); });
}

// --- Engine facts -------------------------------------------------------------------------

std::string LinuxPlattform::engine_version() const {
  return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

std::string LinuxPlattform::standard_user_agent() const {
  // A fresh settings object holds the engine's own default.
  WebKitSettings* einstellungen = webkit_settings_new();
  const char* agent = webkit_settings_get_user_agent(einstellungen);
  std::string text = agent ? agent : "";
  g_object_unref(einstellungen);
  return text;
}

}  // namespace quorva::plattform

namespace quorva::plattform {

// The user's default handler for the scheme (XDG mimeapps.list: x-scheme-handler/<scheme>),
// started by GIO from its desktop entry; no shell sees the address.
void LinuxPlattform::extern_oeffnen(const std::string& adresse) {
  GError* fehler = nullptr;
  if (!g_app_info_launch_default_for_uri(adresse.c_str(), nullptr, &fehler) && fehler) g_error_free(fehler);
}

}  // namespace quorva::plattform
