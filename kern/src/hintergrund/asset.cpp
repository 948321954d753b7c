#include "hintergrund/asset.hpp"

#include <algorithm>

namespace quorva::hintergrund {

namespace {

constexpr std::string_view ASSETS = "assets/";
constexpr std::size_t MAX_NAME = 200;

bool ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool endet_mit_ohne_fall(std::string_view text, std::string_view endung) {
  if (text.size() < endung.size()) return false;
  const auto ende = text.substr(text.size() - endung.size());
  return std::equal(ende.begin(), ende.end(), endung.begin(), [](char a, char b) {
    const auto klein = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    return klein(a) == klein(b);
  });
}

}  // namespace

std::optional<std::string> asset_pfad_pruefen(std::string_view text,
                                              const std::vector<std::string_view>& endungen) {
  if (text.starts_with("./")) text.remove_prefix(2);
  if (text.starts_with("/")) text.remove_prefix(1);
  if (!text.starts_with(ASSETS)) return std::nullopt;
  const auto name = text.substr(ASSETS.size());
  if (name.empty() || name.size() > MAX_NAME || name.front() == '.') return std::nullopt;
  const bool zeichen_ok = std::all_of(name.begin(), name.end(), [](char c) {
    return ascii_alnum(c) || c == '.' || c == '_' || c == '-';
  });
  if (!zeichen_ok) return std::nullopt;
  const bool endung_ok = std::any_of(endungen.begin(), endungen.end(), [&](std::string_view e) {
    return endet_mit_ohne_fall(name, e);
  });
  if (!endung_ok) return std::nullopt;
  return "/assets/" + std::string(name);
}

std::vector<std::string> asset_pfade_finden(std::string_view text, std::string_view endung) {
  std::vector<std::string> pfade;
  const std::vector<std::string_view> endungen{endung};
  std::size_t pos = 0;
  while (pfade.size() < MAX_PFADE && (pos = text.find(ASSETS, pos)) != std::string_view::npos) {
    std::size_t ende = pos;
    while (ende < text.size() && (ascii_alnum(text[ende]) || text[ende] == '-' ||
                                  text[ende] == '.' || text[ende] == '/' || text[ende] == '_')) {
      ++ende;
    }
    if (auto pfad = asset_pfad_pruefen(text.substr(pos, ende - pos), endungen)) {
      if (std::find(pfade.begin(), pfade.end(), *pfad) == pfade.end()) {
        pfade.push_back(std::move(*pfad));
      }
    }
    pos += ASSETS.size();
  }
  return pfade;
}

}  // namespace quorva::hintergrund
