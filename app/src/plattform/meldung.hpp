#pragma once
// Message boxes from any state of the process: shown by a child process of the running program,
// so they work on a fault path, before the event loop runs and while the main thread is blocked.

#include <string>
#include <string_view>

namespace quorva::plattform {

// The first argument that makes the program show one box and exit (see meldungsprozess()).
inline constexpr std::string_view MELDUNG_ARGUMENT = "--quorva-meldung";

// Shows the box in a child process of the program's own binary and waits until it is closed.
// Without a display, or when the child cannot be started, the caption and text go to standard
// error instead.
void meldung_in_eigenem_prozess(const std::string& titel, const std::string& text, bool fehler);

// The text that goes to standard error in place of a box.
std::string meldung_als_text(std::string_view titel, std::string_view text);

}  // namespace quorva::plattform
