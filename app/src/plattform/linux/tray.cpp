// The notification item of the Linux backend (a StatusNotifierItem through
// libayatana-appindicator), the information box that stays open beside the windows, and the
// reload of a webview that its menu asks for.
#include <fcntl.h>
#include <unistd.h>

#include <libayatana-appindicator/app-indicator.h>

#include <algorithm>
#include <filesystem>

#include "plattform/linux/bedienung.hpp"

namespace quorva::plattform {

namespace {

constexpr const char* WAECHTER = "org.kde.StatusNotifierWatcher";
constexpr const char* BILDNAME = "quorva-tray";

// The item takes its picture by name from a folder only: the PNG goes into a folder of its own
// (0700) in the user's runtime folder. The folder's path, or none when it cannot be written.
std::optional<std::string> bild_ablegen(const std::string& png) {
  if (png.empty()) return std::nullopt;
  std::string vorlage = (std::filesystem::path(g_get_user_runtime_dir()) / "quorva-tray-XXXXXX").string();
  if (!g_mkdtemp_full(vorlage.data(), 0700)) return std::nullopt;
  const auto datei = std::filesystem::path(vorlage) / (std::string(BILDNAME) + ".png");
  const int fd = ::open(datei.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool ok = fd >= 0;
  for (std::size_t weg = 0; ok && weg < png.size();) {
    const auto n = ::write(fd, png.data() + weg, png.size() - weg);
    ok = n > 0;
    if (ok) weg += static_cast<std::size_t>(n);
  }
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) {
    std::error_code f;
    std::filesystem::remove_all(vorlage, f);
    return std::nullopt;
  }
  return vorlage;
}

// libayatana-appindicator (0.5.92) asks for the session bus twice as an item is made: once in
// its watch of the watcher's name and once for the connection it keeps. When the watch's answer
// comes first, it makes the watcher's proxy on no connection ("g_dbus_proxy_new: assertion
// 'G_IS_DBUS_CONNECTION (connection)' failed"), never registers the item and stays so until the
// watcher's name changes hands. Measured with a watcher on a private bus, 24 starts at once on
// 8 cores at a load of 25 to 40: about one item in four; one in twenty when the main thread
// pauses 20 ms after making the item (the thread that answers the second request then runs
// before the watch's answer can be taken; 5 ms, a synchronous bus request or a task that waits
// for the thread pool did not help), and an item made anew then always registered. So an item
// is followed for a while: one that still has no proxy of the watcher after 1, 2, 4, 8 and
// 16 s is made anew, with twice the pause of the one before (up to 160 ms), five times at most.
constexpr int ERNEUERUNGEN = 5;
constexpr gulong PAUSE_MIKROSEKUNDEN = 20000;

// The item of the options kept in `b`, registered with the watcher as soon as it can be.
AppIndicator* symbol_anlegen(const LinuxPlattform::Bedienung& b) {
  const bool bild = !b.bildordner.empty();
  AppIndicator* symbol = app_indicator_new_with_path(b.tray_id.c_str(), bild ? BILDNAME : "",
                                                     APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                                     bild ? b.bildordner.c_str() : nullptr);
  if (!symbol) return nullptr;
  g_usleep(PAUSE_MIKROSEKUNDEN << std::min(b.erneuert, 3));
  app_indicator_set_title(symbol, b.tray_titel.c_str());
  // The item has no click of its own: the middle click (secondary activation) chooses this entry.
  if (b.mittelklick) app_indicator_set_secondary_activate_target(symbol, b.mittelklick);
  app_indicator_set_menu(symbol, GTK_MENU(b.traymenue));
  app_indicator_set_status(symbol, APP_INDICATOR_STATUS_ACTIVE);
  return symbol;
}

// The item made anew in place of the one in `b`. The old one leaves the bus first, so that its
// object path is free: disposed outright, since the stuck library holds a reference of its own.
bool symbol_erneuern(LinuxPlattform::Bedienung& b) {
  if (!b.tray) return false;
  g_object_run_dispose(b.tray);
  g_object_unref(b.tray);
  b.tray = G_OBJECT(symbol_anlegen(b));
  return b.tray != nullptr;
}

gboolean tray_pruefen(gpointer daten);

void wache_starten(LinuxPlattform::Bedienung& b) {
  b.ohne_waechter = 0;
  if (!b.traywache) b.traywache = g_timeout_add_seconds(1, tray_pruefen, &b);
}

gboolean tray_pruefen(gpointer daten) {
  auto& b = *static_cast<LinuxPlattform::Bedienung*>(daten);
  gboolean verbunden = FALSE;
  if (b.tray) g_object_get(b.tray, "connected", &verbunden, nullptr);
  if (!b.tray || verbunden) {
    b.traywache = 0;
    return G_SOURCE_REMOVE;
  }
  if (++b.ohne_waechter < (1 << b.erneuert)) return G_SOURCE_CONTINUE;
  if (b.erneuert == ERNEUERUNGEN) {
    g_warning("Das Traysymbol hat sich nach %d Versuchen nicht beim StatusNotifierWatcher angemeldet", ERNEUERUNGEN + 1);
    b.traywache = 0;
    return G_SOURCE_REMOVE;
  }
  ++b.erneuert;
  b.ohne_waechter = 0;
  symbol_erneuern(b);
  return G_SOURCE_CONTINUE;
}

// A watcher has taken the name: at login the shell often starts before the panel, and a panel
// that restarts comes back as a new owner of the name. The item is made at the first owner and
// made anew at each later one. Without any watcher no item is made at all, since
// libayatana-appindicator would fall back to a GtkStatusIcon that no current desktop shows.
void waechter_erschienen(GDBusConnection*, const gchar*, const gchar*, gpointer daten) {
  auto& b = *static_cast<LinuxPlattform::Bedienung*>(daten);
  b.erneuert = 0;
  if (b.tray) {
    symbol_erneuern(b);
  } else {
    b.tray = G_OBJECT(symbol_anlegen(b));
  }
  if (b.tray) {
    wache_starten(b);
  } else {
    g_warning("app_indicator_new fehlgeschlagen");
  }
}

// The watcher has gone: the watch over the item's connection stops until one comes back.
void waechter_verschwunden(GDBusConnection*, const gchar*, gpointer daten) {
  auto& b = *static_cast<LinuxPlattform::Bedienung*>(daten);
  if (b.traywache) g_source_remove(b.traywache);
  b.traywache = 0;
}

struct Trayeintrag {
  std::weak_ptr<LinuxPlattform::Bedienung> bedienung;
  std::string id;
};

void eintrag_gewaehlt(GtkMenuItem*, gpointer daten) {
  auto* e = static_cast<Trayeintrag*>(daten);
  if (const auto b = e->bedienung.lock(); b && b->trayauswahl) b->trayauswahl(e->id);
}

}  // namespace

LinuxPlattform::Bedienung::~Bedienung() {
  // Boxes still open when the platform goes close without their callback.
  for (GtkWidget* h : std::vector<GtkWidget*>(hinweise)) gtk_widget_destroy(h);
  if (traywaechter) g_bus_unwatch_name(traywaechter);
  if (traywache) g_source_remove(traywache);
  if (tray) g_object_unref(tray);
  if (traymenue) g_object_unref(traymenue);
  if (!bildordner.empty()) {
    std::error_code f;
    std::filesystem::remove_all(bildordner, f);
  }
}

PErgebnis<void> LinuxPlattform::tray_erstellen(const Trayoptionen& o, std::function<void(const std::string& id)> auswahl) {
  const auto b = bedienung();
  if (b->traymenue) return fehlschlag(Fehler{"app_indicator_new: das Symbol besteht schon"});
  GError* fehler = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &fehler);
  if (!bus) {
    std::string text = std::string("Sitzungsbus nicht erreichbar: ") + (fehler ? fehler->message : "?");
    if (fehler) g_error_free(fehler);
    return fehlschlag(Fehler{text});
  }
  GtkWidget* menue = gtk_menu_new();
  g_object_ref_sink(menue);
  GtkWidget* mittelklick = nullptr;
  for (const auto& punkt : o.menue) {
    if (punkt.id.empty()) {
      gtk_menu_shell_append(GTK_MENU_SHELL(menue), gtk_separator_menu_item_new());
      continue;
    }
    GtkWidget* eintrag = gtk_menu_item_new_with_label(punkt.text.c_str());
    g_signal_connect_data(eintrag, "activate", G_CALLBACK(eintrag_gewaehlt), new Trayeintrag{b, punkt.id},
                          [](gpointer daten, GClosure*) { delete static_cast<Trayeintrag*>(daten); },
                          GConnectFlags(0));
    gtk_menu_shell_append(GTK_MENU_SHELL(menue), eintrag);
    if (punkt.id == o.mittelklick) mittelklick = eintrag;
  }
  gtk_widget_show_all(menue);
  b->traymenue = menue;
  b->mittelklick = mittelklick;
  b->tray_id = o.id;
  b->tray_titel = o.titel;
  if (const auto ordner = bild_ablegen(o.bild)) b->bildordner = *ordner;
  b->trayauswahl = std::move(auswahl);
  // The first answer comes from the main loop, also when a watcher runs already.
  b->traywaechter = g_bus_watch_name_on_connection(bus, WAECHTER, G_BUS_NAME_WATCHER_FLAGS_NONE, waechter_erschienen,
                                                   waechter_verschwunden, b.get(), nullptr);
  g_object_unref(bus);
  return {};
}

bool LinuxPlattform::tray_erneuern() {
  const auto b = bedienung();
  if (!symbol_erneuern(*b)) return false;
  wache_starten(*b);
  return true;
}

namespace {

// The box's text can be selected and copied (support reads the installation id from it): a
// message dialog's labels are not selectable by default. Checked in the GUI test
// BedienungTest.HinweisOhneEigeneSchleife: made selectable, the text still opens unselected with
// the OK button holding the focus, and a drag over a line and Ctrl+C copy that line.
void text_waehlbar(GtkWidget* box) {
  GtkWidget* bereich = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box));
  GList* kinder = gtk_container_get_children(GTK_CONTAINER(bereich));
  for (GList* k = kinder; k; k = k->next)
    if (GTK_IS_LABEL(k->data)) gtk_label_set_selectable(GTK_LABEL(k->data), TRUE);
  g_list_free(kinder);
}

}  // namespace

void LinuxPlattform::hinweis_zeigen(const std::optional<std::string>& besitzer, const std::string& titel,
                                    const std::string& text, std::function<void()> geschlossen) {
  const auto b = bedienung();
  Fenster* f = besitzer ? fenster_suchen(*besitzer) : nullptr;
  // Not modal and never run in a loop of its own: the windows and a quit go on while it is open.
  GtkWidget* box = gtk_message_dialog_new(f ? GTK_WINDOW(f->fenster) : nullptr, GTK_DIALOG_DESTROY_WITH_PARENT,
                                          GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), titel.c_str());
  gtk_window_set_modal(GTK_WINDOW(box), FALSE);
  text_waehlbar(box);
  g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer) { gtk_widget_destroy(GTK_WIDGET(d)); }),
                   nullptr);
  struct Ende {
    std::weak_ptr<Bedienung> bedienung;
    std::function<void()> geschlossen;
  };
  g_signal_connect_data(
      box, "destroy", G_CALLBACK(+[](GtkWidget* w, gpointer daten) {
        auto* e = static_cast<Ende*>(daten);
        const auto zustand = e->bedienung.lock();
        if (!zustand) return;
        std::erase(zustand->hinweise, w);
        // Posted, so it runs on the loop and is dropped once the loop has ended.
        if (e->geschlossen) posten_an(zustand->fach, std::move(e->geschlossen));
        e->geschlossen = nullptr;
      }),
      new Ende{b, std::move(geschlossen)}, [](gpointer daten, GClosure*) { delete static_cast<Ende*>(daten); },
      GConnectFlags(0));
  b->hinweise.push_back(box);
  gtk_window_present(GTK_WINDOW(box));
}

void LinuxPlattform::webview_neu_laden(const std::string& label) {
  if (auto* w = webview_suchen(label)) webkit_web_view_reload(w->view);
}

}  // namespace quorva::plattform
