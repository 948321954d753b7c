#include "plattform/linux/anzeige.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <thread>

namespace quorva::plattform {

bool anzeige_wiederholt_oeffnen(const std::function<bool()>& oeffnen) {
  for (int versuch = 1;; ++versuch) {
    if (oeffnen()) return true;
    if (versuch == ANZEIGE_VERSUCHE) return false;
    std::this_thread::sleep_for(ANZEIGE_PAUSE);
  }
}

bool gtk_anzeige_oeffnen() {
  // Global positions, the global pointer and the window under it exist on X11 only.
  gdk_set_allowed_backends("x11");
  const char* anzeige = std::getenv("DISPLAY");
  if (!anzeige || !*anzeige) return gtk_init_check(nullptr, nullptr);
  // After a failed check GTK has parsed its arguments once; a later check only opens the display.
  return anzeige_wiederholt_oeffnen([] { return gtk_init_check(nullptr, nullptr); });
}

}  // namespace quorva::plattform
