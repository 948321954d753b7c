// The desktop's colour scheme on Linux: the desktop portal's org.freedesktop.appearance
// color-scheme on the session bus (read once, then its SettingChanged signal), GNOME's
// org.gnome.desktop.interface color-scheme through GSettings where that schema is installed, and
// the GTK theme where neither prefers a scheme. What the desktop asks for goes into the toolkit's
// gtk-application-prefer-dark-theme setting.
//
// Checked with WebKitGTK 2.50 under Xvfb (platform GUI test of the colour scheme): the pages'
// prefers-color-scheme follows that setting while they run (their media query's change event
// fires), also under a theme without a dark variant, whose text stays dark.
#include "plattform/linux/intern.hpp"

namespace quorva::plattform {

namespace {

constexpr const char* PORTAL = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PFAD = "/org/freedesktop/portal/desktop";
constexpr const char* PORTAL_EINSTELLUNGEN = "org.freedesktop.portal.Settings";
constexpr const char* ERSCHEINUNG = "org.freedesktop.appearance";
constexpr const char* SCHLUESSEL = "color-scheme";
constexpr const char* GNOME_SCHEMA = "org.gnome.desktop.interface";
// A portal that is started on demand answers within this; later, no portal counts as answering.
constexpr int PORTAL_FRIST_MS = 3000;

// The portal's value: ReadOne gives it in one variant, the older Read in two.
std::optional<std::uint32_t> portalwert(GVariant* wert) {
  GVariant* innen = g_variant_ref(wert);
  while (g_variant_is_of_type(innen, G_VARIANT_TYPE_VARIANT)) {
    GVariant* tiefer = g_variant_get_variant(innen);
    g_variant_unref(innen);
    innen = tiefer;
  }
  std::optional<std::uint32_t> zahl;
  if (g_variant_is_of_type(innen, G_VARIANT_TYPE_UINT32)) zahl = g_variant_get_uint32(innen);
  g_variant_unref(innen);
  return zahl;
}

void portal_geaendert(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant* parameter, gpointer daten) {
  auto* wahl = static_cast<LinuxPlattform::Farbwahl*>(daten);
  if (!g_variant_is_of_type(parameter, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* bereich = nullptr;
  const gchar* schluessel = nullptr;
  GVariant* wert = nullptr;
  g_variant_get(parameter, "(&s&sv)", &bereich, &schluessel, &wert);
  if (g_strcmp0(bereich, ERSCHEINUNG) == 0 && g_strcmp0(schluessel, SCHLUESSEL) == 0) {
    const auto zahl = portalwert(wert);
    wahl->portal = farbschema_des_portals(zahl.value_or(0));
    wahl->anwenden();
  }
  g_variant_unref(wert);
}

void gnome_geaendert(GSettings* einstellungen, const gchar*, gpointer daten) {
  auto* wahl = static_cast<LinuxPlattform::Farbwahl*>(daten);
  gchar* wert = g_settings_get_string(einstellungen, SCHLUESSEL);
  wahl->gnome_schema = farbschema_von_gnome(wert);
  g_free(wert);
  wahl->anwenden();
}

void portal_fragen(const std::shared_ptr<LinuxPlattform::Farbwahl>& wahl, const char* methode);

// A question to the portal on its way: whom the answer is for and how it was asked.
struct Portalfrage {
  std::weak_ptr<LinuxPlattform::Farbwahl> wahl;
  bool readone = true;
};

// The portal's answer, asked asynchronously so that a portal started on demand does not hold up
// the start. A portal without ReadOne (before version 2) is asked with Read.
void portal_beantwortet(GObject* quelle, GAsyncResult* ergebnis, gpointer daten) {
  std::unique_ptr<Portalfrage> frage(static_cast<Portalfrage*>(daten));
  GError* fehler = nullptr;
  GVariant* antwort = g_dbus_connection_call_finish(G_DBUS_CONNECTION(quelle), ergebnis, &fehler);
  // Cancelled with the platform: nothing of it is left to touch.
  auto wahl = frage->wahl.lock();
  if (!wahl) {
    if (antwort) g_variant_unref(antwort);
    if (fehler) g_error_free(fehler);
    return;
  }
  if (!antwort) {
    const bool ohne_readone = g_error_matches(fehler, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
    g_error_free(fehler);
    if (ohne_readone && frage->readone) portal_fragen(wahl, "Read");
    return;  // no portal answers: GNOME's setting or the GTK theme decides
  }
  GVariant* wert = nullptr;
  g_variant_get(antwort, "(v)", &wert);
  // A SettingChanged that came first is newer than this answer.
  if (!wahl->portal) wahl->portal = farbschema_des_portals(portalwert(wert).value_or(0));
  g_variant_unref(wert);
  g_variant_unref(antwort);
  wahl->anwenden();
}

void portal_fragen(const std::shared_ptr<LinuxPlattform::Farbwahl>& wahl, const char* methode) {
  g_dbus_connection_call(wahl->bus, PORTAL, PORTAL_PFAD, PORTAL_EINSTELLUNGEN, methode,
                         g_variant_new("(ss)", ERSCHEINUNG, SCHLUESSEL), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, PORTAL_FRIST_MS, wahl->abbruch, portal_beantwortet,
                         new Portalfrage{wahl, std::string_view(methode) == "ReadOne"});
}

}  // namespace

void LinuxPlattform::Farbwahl::anwenden() {
  dunkel = dunkel_gewuenscht(portal, gnome_schema);
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dunkel ? gboolean(*dunkel) : gtk_eigen,
               nullptr);
}

LinuxPlattform::Farbwahl::~Farbwahl() {
  if (abbruch) {
    g_cancellable_cancel(abbruch);
    g_object_unref(abbruch);
  }
  if (bus) {
    if (abo) g_dbus_connection_signal_unsubscribe(bus, abo);
    g_object_unref(bus);
  }
  if (gnome) {
    g_signal_handlers_disconnect_by_data(gnome, this);
    g_object_unref(gnome);
  }
}

std::shared_ptr<LinuxPlattform::Farbwahl> farbschema_folgen() {
  auto wahl = std::make_shared<LinuxPlattform::Farbwahl>();
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &wahl->gtk_eigen, nullptr);

  GSettingsSchemaSource* quelle = g_settings_schema_source_get_default();
  if (GSettingsSchema* schema = quelle ? g_settings_schema_source_lookup(quelle, GNOME_SCHEMA, TRUE) : nullptr) {
    if (g_settings_schema_has_key(schema, SCHLUESSEL)) {
      wahl->gnome = g_settings_new_full(schema, nullptr, nullptr);
      g_signal_connect(wahl->gnome, "changed::color-scheme", G_CALLBACK(gnome_geaendert), wahl.get());
      gnome_geaendert(wahl->gnome, SCHLUESSEL, wahl.get());
    }
    g_settings_schema_unref(schema);
  }

  wahl->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!wahl->bus) return wahl;
  // A session bus that goes away must not end the shell.
  g_dbus_connection_set_exit_on_close(wahl->bus, FALSE);
  // Only what the owner of the portal's name sends, and only the appearance settings.
  wahl->abo = g_dbus_connection_signal_subscribe(wahl->bus, PORTAL, PORTAL_EINSTELLUNGEN, "SettingChanged", PORTAL_PFAD,
                                                 ERSCHEINUNG, G_DBUS_SIGNAL_FLAGS_NONE, portal_geaendert, wahl.get(),
                                                 nullptr);
  wahl->abbruch = g_cancellable_new();
  portal_fragen(wahl, "ReadOne");
  return wahl;
}

}  // namespace quorva::plattform
