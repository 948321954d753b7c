#pragma once
// The page a webview shows once its page process has ended (crashed, ran out of memory or was
// ended), as the engine on Windows shows its own: what happened, why, and a button that loads
// the page again (the page's base address, under which the view shows it). In the first of the
// user's languages that it knows, else English.

#include <span>
#include <string>
#include <string_view>

namespace quorva::plattform {

// The page's HTML for the languages (tags such as "de-DE", most preferred first) and the
// reason's name, which it shows as its error code (pure).
std::string absturzseite(std::span<const std::string> sprachen, std::string_view grund);

}  // namespace quorva::plattform
