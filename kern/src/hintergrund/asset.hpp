#pragma once
// Asset paths of an ERP page: "/assets/<name>" with a plain file name, found in page, script
// and style texts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorva::hintergrund {

inline constexpr std::string_view BILD_ENDUNGEN[] = {".jpg", ".jpeg", ".png", ".webp"};
inline constexpr std::string_view SKRIPT_ENDUNG = ".js";
inline constexpr std::string_view STIL_ENDUNG = ".css";

// At most this many script and style paths per server, and per text searched.
inline constexpr std::size_t MAX_PFADE = 8;

// "/assets/<name>" when the text, after a leading "./" and then one leading "/" are dropped,
// is "assets/" and a name of 1 to 200 ASCII letters, digits, ".", "_" and "-" that does not
// begin with "." and ends, without regard to ASCII case, with one of the suffixes. The name
// keeps its case.
std::optional<std::string> asset_pfad_pruefen(std::string_view text,
                                              const std::vector<std::string_view>& endungen);

// The asset paths with the suffix that occur in the text, in order of discovery, without
// repeats, at most MAX_PFADE.
std::vector<std::string> asset_pfade_finden(std::string_view text, std::string_view endung);

}  // namespace quorva::hintergrund
