#include "hintergrund/bild.hpp"

#include "dateien/dateien.hpp"
#include "update/schluessel.hpp"

namespace quorva::hintergrund {

std::optional<std::string_view> bildtyp_erkennen(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (bytes.size() >= 8 && bytes.starts_with("\x89PNG\r\n\x1A\n")) return "image/png";
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") {
    return "image/webp";
  }
  return std::nullopt;
}

std::optional<std::string> bild_data_url(std::string_view bytes) {
  if (bytes.size() > BILD_GRENZE) return std::nullopt;
  const auto typ = bildtyp_erkennen(bytes);
  if (!typ) return std::nullopt;
  return "data:" + std::string(*typ) + ";base64," + update::base64_kodieren(bytes);
}

std::optional<std::string> bild_lesen(const std::filesystem::path& datei) {
  auto inhalt = dateien::datei_lesen(datei, BILD_GRENZE);
  if (!inhalt.ok()) return std::nullopt;
  return std::move(inhalt).wert();
}

}  // namespace quorva::hintergrund
