/*
 * Plays the tray watcher on the session bus for tests and then acts as the tray itself. The
 * constructor claims the watcher name, and items that register are stored as pairs of bus name and
 * object path. The reading and clicking methods address the first stored pair, so an item must
 * have registered before they are of use. They share one call helper that keeps the loop turning
 * until the reply is in, and they report failure by an empty result or false.
 */
#include "sni_waechter.hpp"

#include "hilfen.hpp"

namespace probe {

namespace {

constexpr const char* SCHNITTSTELLE = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

// Walks the menu tree depth first, so entries land in the order they are shown, with submenu
// entries right after their parent. The root, id 0, is left out.
void menue_sammeln(GVariant* knoten, std::vector<std::pair<int, std::string>>& aus) {
  gint32 id = 0;
  GVariant* eigenschaften = nullptr;
  GVariant* kinder = nullptr;
  g_variant_get(knoten, "(i@a{sv}@av)", &id, &eigenschaften, &kinder);
  const char* label = nullptr;
  const char* art = nullptr;
  // "&s" lends a pointer into the property dictionary, so the text must be copied before that
  // dictionary is released below. A missing key leaves the pointer null.
  g_variant_lookup(eigenschaften, "label", "&s", &label);
  g_variant_lookup(eigenschaften, "type", "&s", &art);
  // Separators and entries without a label are both kept, with an empty text.
  if (id != 0) aus.emplace_back(id, art && std::string(art) == "separator" ? "" : (label ? label : ""));
  GVariantIter iter;
  g_variant_iter_init(&iter, kinder);
  while (GVariant* kind = g_variant_iter_next_value(&iter)) {
    // Each child arrives wrapped in a variant; the node tuple that the recursion unpacks is inside
    // it.
    GVariant* innen = g_variant_get_variant(kind);
    menue_sammeln(innen, aus);
    g_variant_unref(innen);
    g_variant_unref(kind);
  }
  g_variant_unref(eigenschaften);
  g_variant_unref(kinder);
}

}  // namespace

SniWaechter::SniWaechter() {
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus_) return;
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(SCHNITTSTELLE, nullptr);
  static const GDBusInterfaceVTable tabelle{&SniWaechter::methode, &SniWaechter::lesen, nullptr, {}};
  // The object is registered before the name is claimed, so an item that reacts to the name finds
  // the object already there.
  objekt_ = g_dbus_connection_register_object(bus_, "/StatusNotifierWatcher", info->interfaces[0], &tabelle, this,
                                              nullptr, nullptr);
  // The registration holds its own reference to the interface description.
  g_dbus_node_info_unref(info);
  name_ = g_bus_own_name_on_connection(
      bus_, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer d) { static_cast<SniWaechter*>(d)->bereit_ = true; },
      [](GDBusConnection*, const gchar*, gpointer d) { static_cast<SniWaechter*>(d)->verloren_ = true; }, this,
      nullptr);
  // Without the lost case, a name already owned by another watcher would cost the full 20 seconds.
  warte_bis([&] { return bereit_ || verloren_; }, 20);
}

SniWaechter::~SniWaechter() {
  if (name_) g_bus_unown_name(name_);
  if (objekt_) g_dbus_connection_unregister_object(bus_, objekt_);
  if (bus_) {
    // Sends what is still queued before this reference to the connection is given up.
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
  }
}

void SniWaechter::methode(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* methode,
                          GVariant* parameter, GDBusMethodInvocation* aufruf, gpointer daten) {
  auto* w = static_cast<SniWaechter*>(daten);
  const char* wert = nullptr;
  // Both registration methods take a single string, so one unpacking serves them; a host
  // registration is merely answered.
  g_variant_get(parameter, "(&s)", &wert);
  if (std::string(methode) == "RegisterStatusNotifierItem") {
    // An item names its object path (its bus name is the sender) or its bus name.
    const std::string text = wert ? wert : "";
    const bool pfad = text.starts_with("/");
    // For example, "/a/b" from sender ":1.7" gives (":1.7", "/a/b"), while "org.x" gives ("org.x",
    // "/StatusNotifierItem"). A repeated registration adds another pair.
    w->eintraege_.emplace_back(pfad ? sender : text, pfad ? text : "/StatusNotifierItem");
    g_dbus_connection_emit_signal(bus, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                  "StatusNotifierItemRegistered", g_variant_new("(s)", text.c_str()), nullptr);
  }
  g_dbus_method_invocation_return_value(aufruf, nullptr);
}

GVariant* SniWaechter::lesen(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                             gpointer daten) {
  auto* w = static_cast<SniWaechter*>(daten);
  const std::string n = name;
  if (n == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
  if (n == "ProtocolVersion") return g_variant_new_int32(0);
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
  // Name and path are joined without a separator, as in ":1.7/a/b".
  for (const auto& [dienst, pfad] : w->eintraege_) g_variant_builder_add(&b, "s", (dienst + pfad).c_str());
  return g_variant_builder_end(&b);
}

// The caller owns the returned value and must unref it; null means the call failed. A floating
// parameter is consumed by the call, and a null reply type accepts any reply.
GVariant* SniWaechter::rufen(const std::string& ziel, const std::string& pfad, const std::string& schnittstelle,
                             const std::string& methode, GVariant* parameter, const GVariantType* antwort) {
  // Asynchronous, so that the item, if it lives in this process, answers from the same loop.
  GVariant* ergebnis = nullptr;
  bool fertig = false;
  struct Warten {
    GVariant** ergebnis;
    bool* fertig;
  };
  auto* warten = new Warten{&ergebnis, &fertig};
  g_dbus_connection_call(
      bus_, ziel.c_str(), pfad.c_str(), schnittstelle.c_str(), methode.c_str(), parameter, antwort,
      G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
      [](GObject* quelle, GAsyncResult* res, gpointer d) {
        auto* w = static_cast<Warten*>(d);
        *w->ergebnis = g_dbus_connection_call_finish(G_DBUS_CONNECTION(quelle), res, nullptr);
        *w->fertig = true;
        delete w;
      },
      warten);
  // The call itself gives up after 10 seconds, ahead of this 20 second wait, because the callback
  // writes to locals of this function.
  warte_bis([&] { return fertig; }, 20);
  return ergebnis;
}

std::optional<std::string> SniWaechter::eigenschaft(const std::string& name) {
  if (eintraege_.empty()) return std::nullopt;
  const auto& [dienst, pfad] = eintraege_.front();
  GVariant* a = rufen(dienst, pfad, "org.freedesktop.DBus.Properties", "Get",
                      g_variant_new("(ss)", "org.kde.StatusNotifierItem", name.c_str()), G_VARIANT_TYPE("(v)"));
  if (!a) return std::nullopt;
  GVariant* v = nullptr;
  g_variant_get(a, "(v)", &v);
  std::optional<std::string> text;
  // Menu is an object path and other properties are plain strings; a value of another type gives
  // no text.
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(v, G_VARIANT_TYPE_OBJECT_PATH))
    text = g_variant_get_string(v, nullptr);
  g_variant_unref(v);
  g_variant_unref(a);
  return text;
}

std::vector<std::pair<int, std::string>> SniWaechter::menue() {
  std::vector<std::pair<int, std::string>> aus;
  const auto pfad = eigenschaft("Menu");
  if (!pfad) return aus;
  // Parent 0, depth -1 and an empty name list ask for the whole tree with all properties.
  GVariant* a = rufen(eintraege_.front().first, *pfad, "com.canonical.dbusmenu", "GetLayout",
                      g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)),
                      G_VARIANT_TYPE("(u(ia{sv}av))"));
  if (!a) return aus;
  guint32 stand = 0;
  GVariant* wurzel = nullptr;
  g_variant_get(a, "(u@(ia{sv}av))", &stand, &wurzel);
  menue_sammeln(wurzel, aus);
  g_variant_unref(wurzel);
  g_variant_unref(a);
  return aus;
}

// Clicks the first entry whose label matches exactly. True means that the item answered the event,
// not that its action has finished.
bool SniWaechter::klicken(const std::string& label) {
  const auto pfad = eigenschaft("Menu");
  if (!pfad) return false;
  for (const auto& [id, text] : menue()) {
    if (text != label) continue;
    GVariant* a = rufen(eintraege_.front().first, *pfad, "com.canonical.dbusmenu", "Event",
                        g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), nullptr);
    if (a) g_variant_unref(a);
    return a != nullptr;
  }
  return false;
}

bool SniWaechter::mittelklick() {
  if (eintraege_.empty()) return false;
  GVariant* a = rufen(eintraege_.front().first, eintraege_.front().second, "org.kde.StatusNotifierItem",
                      "SecondaryActivate", g_variant_new("(ii)", 10, 10), nullptr);
  if (a) g_variant_unref(a);
  return a != nullptr;
}

}  // namespace probe
