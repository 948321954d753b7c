#pragma once
// Picture types by their first bytes, the data URL of a picture and the bounded read of the
// stored picture.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorva::hintergrund {

// The largest picture that is fetched, stored or shown.
inline constexpr std::size_t BILD_GRENZE = 8 * 1024 * 1024;

// "image/jpeg", "image/png" or "image/webp" by the first bytes; none for anything else.
std::optional<std::string_view> bildtyp_erkennen(std::string_view bytes);

// "data:<type>;base64,<Base64>" for a picture of at most BILD_GRENZE bytes with a type.
std::optional<std::string> bild_data_url(std::string_view bytes);

// The bytes of the stored picture file; none when it is missing, not a regular file or larger
// than BILD_GRENZE (nothing past the limit is read).
std::optional<std::string> bild_lesen(const std::filesystem::path& datei);

}  // namespace quorva::hintergrund
