#pragma once
// The init scripts of a tab webview: the window-frame script with the texts it shows, in the
// user-interface language, and the print-table rows it recognises.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorva::fenster {

// Stands once in the frame script, at its very end; replaced by the frame texts.
inline constexpr std::string_view TEXTE_PLATZHALTER = "__QUORVA_FENSTER_TEXTE__";

// The frame texts: the 17 texts of the frame script in the language (each with the fallback of
// the text table, placeholders such as {version} left as they stand) and `adressen`, the print
// table's rows; compact JSON, members in byte order of their names.
std::string rahmentexte_json(std::string_view sprache);

// The window-frame script for the language: the embedded script with its placeholder replaced.
std::string rahmenskript(std::string_view sprache);

// The init scripts of a tab webview, in order: the frame script, then the print bridge when
// printing is possible.
std::vector<std::string> tab_init_skripte(std::string_view sprache, const std::optional<std::string>& druckbruecke);

}  // namespace quorva::fenster
