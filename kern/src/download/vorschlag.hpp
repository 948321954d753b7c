#pragma once
// The proposal of the save dialog for a download: the file name the server suggested, cleaned
// so that it names a plain file inside the chosen folder, the folder and the default extension.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorva::download {

struct Speichervorschlag {
  std::string dateiname;
  std::optional<std::filesystem::path> ordner;
  // Without the dot.
  std::optional<std::string> endung;

  bool operator==(const Speichervorschlag&) const = default;
};

// The name when nothing usable is left of the suggested one.
inline constexpr std::string_view ERSATZNAME = "download";
// The longest file name in bytes that the file systems take.
inline constexpr std::size_t MAX_NAME_BYTES = 255;

// A plain file name from a name the server suggested: only the part after the last "/" or "\",
// control characters, direction marks and invalid UTF-8 replaced by "_", white space and dots
// trimmed at both ends, at most MAX_NAME_BYTES bytes (the extension kept). Empty when nothing
// is left.
std::string dateiname_bereinigen(std::string_view vorgeschlagen);

// The part after the last "." when that dot is neither the first nor the last character and
// every character after it is a letter or a digit (Unicode alphabetic or numeric).
std::optional<std::string> endung_finden(std::string_view dateiname);

// The proposal for a suggested name in a folder; ERSATZNAME stands in for a name that cleans
// to nothing.
Speichervorschlag vorschlag_bilden(std::optional<std::filesystem::path> ordner,
                                   std::string_view vorgeschlagen);

}  // namespace quorva::download
