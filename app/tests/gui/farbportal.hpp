#pragma once
// A settings portal of the test's own on the session bus (dbus-run-session), as a desktop runs
// it, with the colour scheme only: it answers ReadOne for org.freedesktop.appearance
// color-scheme and sends SettingChanged when the test switches. It serves while the test's main
// loop runs (warte_bis).
#include <gio/gio.h>

#include <cstdint>

#include "hilfen.hpp"

namespace probe {

namespace farbportal {
inline constexpr const char* PORTAL = "org.freedesktop.portal.Desktop";
inline constexpr const char* PFAD = "/org/freedesktop/portal/desktop";
inline constexpr const char* SCHNITTSTELLE = "org.freedesktop.portal.Settings";
inline constexpr const char* BESCHREIBUNG = R"(<node><interface name="org.freedesktop.portal.Settings">
  <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
</interface></node>)";
// A portal before version 2 knows only Read, which gives the value inside one variant more.
inline constexpr const char* BESCHREIBUNG_ALT = R"(<node><interface name="org.freedesktop.portal.Settings">
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
</interface></node>)";
}  // namespace farbportal

class Farbportal {
 public:
  // `alt`: a portal before version 2, without ReadOne.
  explicit Farbportal(std::uint32_t wert, bool alt = false) : wert_(wert) {
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus_) return;
    GDBusNodeInfo* knoten = g_dbus_node_info_new_for_xml(alt ? farbportal::BESCHREIBUNG_ALT : farbportal::BESCHREIBUNG, nullptr);
    static const GDBusInterfaceVTable tabelle = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* methode, GVariant* parameter,
           GDBusMethodInvocation* aufruf, gpointer daten) {
          const gchar* bereich = nullptr;
          const gchar* schluessel = nullptr;
          g_variant_get(parameter, "(&s&s)", &bereich, &schluessel);
          auto* portal = static_cast<Farbportal*>(daten);
          ++portal->fragen;
          if (g_strcmp0(bereich, "org.freedesktop.appearance") != 0 || g_strcmp0(schluessel, "color-scheme") != 0) {
            g_dbus_method_invocation_return_dbus_error(aufruf, "org.freedesktop.portal.Error.NotFound", "unbekannt");
            return;
          }
          GVariant* antwort = g_variant_new_uint32(portal->wert_);
          if (g_strcmp0(methode, "Read") == 0) antwort = g_variant_new_variant(antwort);
          g_dbus_method_invocation_return_value(aufruf, g_variant_new("(v)", antwort));
        },
        nullptr, nullptr, {}};
    objekt_ = g_dbus_connection_register_object(bus_, farbportal::PFAD, knoten->interfaces[0], &tabelle, this, nullptr, nullptr);
    g_dbus_node_info_unref(knoten);
    name_ = g_bus_own_name_on_connection(bus_, farbportal::PORTAL, G_BUS_NAME_OWNER_FLAGS_NONE,
                                         [](GDBusConnection*, const gchar*, gpointer daten) { static_cast<Farbportal*>(daten)->da = true; },
                                         nullptr, this, nullptr);
    warte_bis([&] { return da; });
  }
  ~Farbportal() {
    if (!bus_) return;
    g_bus_unown_name(name_);
    g_dbus_connection_unregister_object(bus_, objekt_);
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
  }
  // The user switches the scheme in the desktop's settings.
  void wechseln(std::uint32_t wert) {
    wert_ = wert;
    g_dbus_connection_emit_signal(bus_, nullptr, farbportal::PFAD, farbportal::SCHNITTSTELLE, "SettingChanged",
                                  g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(wert)),
                                  nullptr);
  }
  bool da = false;
  int fragen = 0;

 private:
  std::uint32_t wert_;
  GDBusConnection* bus_ = nullptr;
  guint objekt_ = 0;
  guint name_ = 0;
};

}  // namespace probe
