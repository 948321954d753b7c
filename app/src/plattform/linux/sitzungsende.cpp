// The end of the session on Linux: SIGTERM and SIGHUP for the whole process, caught on the main
// loop with g_unix_signal_add (a handler of its own would run in signal context).
#include <glib-unix.h>
#include <signal.h>

#include "plattform/linux/intern.hpp"

namespace quorva::plattform {

namespace {

gboolean signal_erhalten(gpointer daten) {
  auto* ende = static_cast<LinuxPlattform::Sitzungsende*>(daten);
  if (ende->handler) {
    auto handler = ende->handler;  // the handler may replace itself
    handler();
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

LinuxPlattform::Sitzungsende::~Sitzungsende() {
  for (guint quelle : quellen) g_source_remove(quelle);
}

void LinuxPlattform::sitzungsende_setzen(std::function<void()> handler) {
  sitzungsende_->handler = std::move(handler);
  if (!sitzungsende_->quellen.empty()) return;
  for (int signal : {SIGTERM, SIGHUP})
    sitzungsende_->quellen.push_back(g_unix_signal_add(signal, signal_erhalten, sitzungsende_.get()));
}

}  // namespace quorva::plattform
