#pragma once
// The user agent of the tab webviews: the engine's own user agent, then the shell's part
// "QuorvaSuiteDesktop/<version> (<Variant>; <OS>; Installation <id>)".

#include <optional>
#include <string>
#include <string_view>

namespace quorva::installation {

inline constexpr std::string_view PRODUKT = "QuorvaSuiteDesktop";

// The text of the operating system from the contents of os-release (none: it could not be
// read): PRETTY_NAME, else NAME with VERSION_ID, else "Linux".
std::string os_text(std::optional<std::string_view> os_release);

// The contents of /etc/os-release, or of /usr/lib/os-release when the former is missing.
std::optional<std::string> os_release_lesen();

// The capitalised variant word: the edition's display word when the installer table knows the
// variant ("Buero" for "buero-linux"), else the word with a capital first letter; none unless
// it is ASCII letters only.
std::optional<std::string> variante_gross(std::string_view wort);

// The same for this build's variant word; the word as it stands when it has no capitalised form.
std::string variante_gross();

// The OS text as it stands in the user agent: only ASCII letters, digits, space, "-", "." and
// "_", single spaces, at most 60 bytes; "unbekannt" when nothing is left.
std::string os_text_bereinigen(std::string_view text);

// The user agent from the engine's default user agent, the shell's version text, the
// installation id and the OS text, for the given variant word; none when the version, the id,
// the variant word or the engine's user agent is not of its form.
std::optional<std::string> user_agent_bauen(std::string_view browser_teil,
                                            std::string_view version, std::string_view kennung,
                                            std::string_view os, std::string_view variante);

// The same for this build's variant word.
std::optional<std::string> user_agent_bauen(std::string_view browser_teil,
                                            std::string_view version, std::string_view kennung,
                                            std::string_view os);

}  // namespace quorva::installation
