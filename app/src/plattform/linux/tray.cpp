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

// Whether a StatusNotifierWatcher runs on the session bus. Without one, libayatana-appindicator
// falls back to a GtkStatusIcon, which no current desktop shows: the item is then refused.
PErgebnis<void> waechter_pruefen() {
  GError* fehler = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &fehler);
  if (!bus) {
    std::string text = std::string("Sitzungsbus nicht erreichbar: ") + (fehler ? fehler->message : "?");
    if (fehler) g_error_free(fehler);
    return fehlschlag(Fehler{text});
  }
  GVariant* antwort = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", WAECHTER), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &fehler);
  g_object_unref(bus);
  if (!antwort) {
    std::string text = std::string("NameHasOwner: ") + (fehler ? fehler->message : "?");
    if (fehler) g_error_free(fehler);
    return fehlschlag(Fehler{text});
  }
  gboolean da = FALSE;
  g_variant_get(antwort, "(b)", &da);
  g_variant_unref(antwort);
  if (!da) return fehlschlag(Fehler{std::string("kein ") + WAECHTER + " auf dem Sitzungsbus"});
  return {};
}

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
  if (tray) g_object_unref(tray);
  if (traymenue) g_object_unref(traymenue);
  if (!bildordner.empty()) {
    std::error_code f;
    std::filesystem::remove_all(bildordner, f);
  }
}

PErgebnis<void> LinuxPlattform::tray_erstellen(const Trayoptionen& o, std::function<void(const std::string& id)> auswahl) {
  const auto b = bedienung();
  if (b->tray) return fehlschlag(Fehler{"app_indicator_new: das Symbol besteht schon"});
  if (auto da = waechter_pruefen(); !da) return da;
  const auto ordner = bild_ablegen(o.bild);
  AppIndicator* symbol = app_indicator_new_with_path(o.id.c_str(), ordner ? BILDNAME : "",
                                                     APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                                     ordner ? ordner->c_str() : nullptr);
  if (!symbol) {
    if (ordner) {
      std::error_code f;
      std::filesystem::remove_all(*ordner, f);
    }
    return fehlschlag(Fehler{"app_indicator_new fehlgeschlagen"});
  }
  if (ordner) b->bildordner = *ordner;
  app_indicator_set_title(symbol, o.titel.c_str());
  GtkWidget* menue = gtk_menu_new();
  g_object_ref_sink(menue);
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
    // The item has no click of its own: the middle click (secondary activation) chooses this entry.
    if (punkt.id == o.mittelklick) app_indicator_set_secondary_activate_target(symbol, eintrag);
  }
  gtk_widget_show_all(menue);
  app_indicator_set_menu(symbol, GTK_MENU(menue));
  app_indicator_set_status(symbol, APP_INDICATOR_STATUS_ACTIVE);
  b->tray = G_OBJECT(symbol);
  b->traymenue = menue;
  b->trayauswahl = std::move(auswahl);
  return {};
}

void LinuxPlattform::hinweis_zeigen(const std::optional<std::string>& besitzer, const std::string& titel,
                                    const std::string& text, std::function<void()> geschlossen) {
  const auto b = bedienung();
  Fenster* f = besitzer ? fenster_suchen(*besitzer) : nullptr;
  // Not modal and never run in a loop of its own: the windows and a quit go on while it is open.
  GtkWidget* box = gtk_message_dialog_new(f ? GTK_WINDOW(f->fenster) : nullptr, GTK_DIALOG_DESTROY_WITH_PARENT,
                                          GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), titel.c_str());
  gtk_window_set_modal(GTK_WINDOW(box), FALSE);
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
