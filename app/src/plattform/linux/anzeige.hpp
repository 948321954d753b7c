#pragma once
// The process's connection to its X display, opened for GTK.
//
// Checked on Xvfb 21.1 (GUI test Anzeige.VerbindungenGelingenAuchWennDerServerAuflegt, and a
// probe under two loaded cores): the X server hangs up a new connection that arrives while another
// client's connection closes. The client's connect() succeeds and its first poll() reports
// POLLHUP before the setup is sent, so XOpenDisplay (and gtk_init_check) fail although the display
// is there; about one in ten of rapid opens and closes failed, more with other clients coming and
// going, and a later attempt got through. Seen as shell starts that ended with "keine
// X11-Anzeige" while the test's own xdotool calls came and went on the same display.

#include <chrono>
#include <functional>

namespace quorva::plattform {

inline constexpr int ANZEIGE_VERSUCHE = 10;
inline constexpr std::chrono::milliseconds ANZEIGE_PAUSE{100};

// Calls `oeffnen` until it returns true, at most ANZEIGE_VERSUCHE times, ANZEIGE_PAUSE apart.
bool anzeige_wiederholt_oeffnen(const std::function<bool()>& oeffnen);

// gtk_init_check on X11, tried again while the server hangs up; false when no display can be
// opened (at once when DISPLAY names none).
bool gtk_anzeige_oeffnen();

}  // namespace quorva::plattform
