// The end of the session on Linux: SIGTERM and SIGHUP for the whole process, caught on the main
// loop with g_unix_signal_add (a handler of its own would run in signal context), and logind's
// PrepareForShutdown on the system bus.
#include <glib-unix.h>
#include <signal.h>

#include "plattform/linux/intern.hpp"

namespace quorva::plattform {

namespace {

constexpr const char* LOGIND = "org.freedesktop.login1";
constexpr const char* LOGIND_PFAD = "/org/freedesktop/login1";
constexpr const char* LOGIND_MANAGER = "org.freedesktop.login1.Manager";

gboolean signal_erhalten(gpointer daten) {
  auto* ende = static_cast<LinuxPlattform::Sitzungsende*>(daten);
  if (ende->handler) {
    auto handler = ende->handler;  // the handler may replace itself
    handler();
  }
  return G_SOURCE_CONTINUE;
}

// The subscription names logind's well-known name as the sender, so the bus delivers only what
// the owner of that name sends (on a real system bus only logind may own it).
void herunterfahren_erhalten(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                             GVariant* parameter, gpointer daten) {
  auto* ende = static_cast<LinuxPlattform::Sitzungsende*>(daten);
  if (!ende->herunterfahren || !g_variant_is_of_type(parameter, G_VARIANT_TYPE("(b)"))) return;
  gboolean beginnt = FALSE;
  g_variant_get(parameter, "(b)", &beginnt);
  auto handler = ende->herunterfahren;
  handler(beginnt != FALSE);
}

}  // namespace

LinuxPlattform::Sitzungsende::~Sitzungsende() {
  for (guint quelle : quellen) g_source_remove(quelle);
  if (systembus) {
    if (abo) g_dbus_connection_signal_unsubscribe(systembus, abo);
    g_object_unref(systembus);
  }
}

void LinuxPlattform::sitzungsende_setzen(std::function<void()> handler) {
  sitzungsende_->handler = std::move(handler);
  if (!sitzungsende_->quellen.empty()) return;
  for (int signal : {SIGTERM, SIGHUP})
    sitzungsende_->quellen.push_back(g_unix_signal_add(signal, signal_erhalten, sitzungsende_.get()));
}

void LinuxPlattform::herunterfahren_setzen(std::function<void(bool)> handler) {
  sitzungsende_->herunterfahren = std::move(handler);
  if (sitzungsende_->bus_gesucht) return;
  sitzungsende_->bus_gesucht = true;
  // Connecting may take a moment: asynchronously, and a platform gone meanwhile is not touched.
  // Without a system bus the connection fails and nothing is ever reported.
  auto* schwach = new std::weak_ptr<Sitzungsende>(sitzungsende_);
  g_bus_get(
      G_BUS_TYPE_SYSTEM, nullptr,
      [](GObject*, GAsyncResult* ergebnis, gpointer daten) {
        std::unique_ptr<std::weak_ptr<Sitzungsende>> s(static_cast<std::weak_ptr<Sitzungsende>*>(daten));
        GDBusConnection* bus = g_bus_get_finish(ergebnis, nullptr);
        if (!bus) return;
        auto ende = s->lock();
        if (!ende) {
          g_object_unref(bus);
          return;
        }
        // A bus that goes away must not end the shell.
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        ende->systembus = bus;
        ende->abo = g_dbus_connection_signal_subscribe(bus, LOGIND, LOGIND_MANAGER, "PrepareForShutdown", LOGIND_PFAD,
                                                       nullptr, G_DBUS_SIGNAL_FLAGS_NONE, herunterfahren_erhalten,
                                                       ende.get(), nullptr);
      },
      schwach);
}

}  // namespace quorva::plattform
