#pragma once
// The quit: ends the shell once. It hides every window, takes the ERP session cookies that the
// stay-signed-in setting does not keep out of the store, logs their sessions out (2 s each) and
// then runs the final action (the update's installer start when one is due, then the exit with
// code 0), at the latest 7 s after the quit began. At the end of the session or a shutdown it
// exits at once instead. Main thread.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "fenster/anwendung.hpp"

namespace quorva::beenden {

// The logout of each server is bounded by this; the final action runs at the latest after
// the fallback.
inline constexpr std::chrono::seconds ABMELDEN_ZEITLIMIT{2};
inline constexpr std::chrono::seconds RUECKFALL{7};
// Print jobs in the helper may finish until this long after the quit began; then they cancel
// their spool jobs, within the 2 s that are left to the fallback. Jobs that wait for their
// printer never start once the quit has begun.
inline constexpr std::chrono::seconds DRUCK_FRIST{5};

// Set by the first quit, never cleared.
extern std::atomic<bool> begonnen;
// logind announced a shutdown; cleared again when it is called off.
extern std::atomic<bool> herunterfahren;

// Ends the shell once; a second call does nothing.
void beenden_ablauf(const fenster::Anwendung& app);

// Closes one ERP window (its placement saved first when it is main): destroyed when another
// ERP window is left, else the quit.
void fenster_schliessen(const fenster::Anwendung& app, const std::string& label);

// The session's end or the shutdown: exit at once, without logout or installer start.
bool sofort_beenden();
// That exit: the print jobs in the helper cancel their spool jobs, then the loop ends.
void sofort_ende(const fenster::Anwendung& app);

// A step the quit also takes as it begins, once (the program's: the single-instance guard takes
// no more hand-overs, so that a second start waits for this process to end and then starts).
void beginn_setzen(std::function<void()> schritt);

// The update client whose final action the quit runs (the steps hold handles made before the
// setup procedure had made it).
void update_setzen(std::shared_ptr<update::UpdateDienst> dienst);

// Connects the platform's session end (SIGTERM, SIGHUP) and logind's shutdown announcement:
// either ends the shell at once; a called-off shutdown clears the flag.
void sitzungsende_verbinden(const fenster::Anwendung& app);

}  // namespace quorva::beenden
