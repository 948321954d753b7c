#include "hintergrund/suche.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "dateien/dateien.hpp"
#include "gemeinsam/utf8.hpp"
#include "hintergrund/asset.hpp"
#include "hintergrund/bild.hpp"

namespace quorva::hintergrund {

namespace {

constexpr std::string_view SELEKTOREN[] = {".login-page::before", ".login-page:before"};

// UTF-8 with every invalid sequence replaced by U+FFFD.
std::string dekodieren(std::string_view bytes) {
  if (utf8::gueltig(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t anfang = pos;
    if (const auto zeichen = utf8::lesen(bytes, pos)) {
      text.append(bytes.substr(anfang, pos - anfang));
    } else {
      utf8::anhaengen(text, U'\uFFFD');
    }
  }
  return text;
}

std::string_view ohne_anfuehrung(std::string_view text) {
  while (!text.empty() && (text.front() == '\'' || text.front() == '"')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '\'' || text.back() == '"')) text.remove_suffix(1);
  return text;
}

// The first accepted picture of a declaration block; none also when a url( is not closed.
std::optional<std::string> block_bild(std::string_view block) {
  const std::vector<std::string_view> endungen(std::begin(BILD_ENDUNGEN), std::end(BILD_ENDUNGEN));
  std::size_t pos = 0;
  while ((pos = block.find("url(", pos)) != std::string_view::npos) {
    const std::size_t anfang = pos + 4;
    const std::size_t zu = block.find(')', anfang);
    if (zu == std::string_view::npos) return std::nullopt;
    const auto wert = ohne_anfuehrung(utf8::trimmen(block.substr(anfang, zu - anfang)));
    if (auto pfad = asset_pfad_pruefen(wert, endungen)) return pfad;
    pos = zu + 1;
  }
  return std::nullopt;
}

// One lock per target file: a search holds it from start to end. The table is never destroyed:
// a search runs on a detached thread that may still hold its lock while the process exits.
std::mutex& suchsperre(const std::filesystem::path& datei) {
  static auto* tabelle_sperre = new std::mutex;
  static auto* tabelle = new std::map<std::string, std::unique_ptr<std::mutex>>;
  std::error_code fehler;
  auto schluessel = std::filesystem::absolute(datei, fehler).lexically_normal().string();
  if (fehler) schluessel = datei.string();
  std::lock_guard sperre(*tabelle_sperre);
  auto& eintrag = (*tabelle)[schluessel];
  if (!eintrag) eintrag = std::make_unique<std::mutex>();
  return *eintrag;
}

std::optional<std::string> server_durchsuchen(const std::string& server,
                                              const HttpGetBegrenzt& get) {
  const auto seite = get(server + "/", ZEITLIMIT, SEITE_GRENZE);
  if (!seite) return std::nullopt;
  const auto text = dekodieren(*seite);
  const auto skripte = asset_pfade_finden(text, SKRIPT_ENDUNG);
  auto stile = asset_pfade_finden(text, STIL_ENDUNG);

  for (const auto& skript : skripte) {
    const auto inhalt = get(server + skript, ZEITLIMIT, SKRIPT_GRENZE);
    if (!inhalt) continue;
    for (auto& pfad : asset_pfade_finden(dekodieren(*inhalt), STIL_ENDUNG)) {
      if (stile.size() >= MAX_PFADE) break;
      if (std::find(stile.begin(), stile.end(), pfad) == stile.end()) stile.push_back(std::move(pfad));
    }
  }

  std::optional<std::string> bildpfad;
  for (const auto& stil : stile) {
    const auto inhalt = get(server + stil, ZEITLIMIT, STIL_GRENZE);
    if (!inhalt) continue;
    bildpfad = regel_bild_finden(dekodieren(*inhalt));
    if (bildpfad) break;
  }
  if (!bildpfad) return std::nullopt;

  auto bild = get(server + *bildpfad, ZEITLIMIT, BILD_GRENZE);
  if (!bild || bild->size() > BILD_GRENZE || !bildtyp_erkennen(*bild)) return std::nullopt;
  return bild;
}

}  // namespace

std::optional<std::string> regel_bild_finden(std::string_view stil) {
  for (const auto selektor : SELEKTOREN) {
    std::size_t pos = 0;
    while ((pos = stil.find(selektor, pos)) != std::string_view::npos) {
      const std::size_t nach = pos + selektor.size();
      pos = nach;
      const std::size_t auf = stil.find('{', nach);
      if (auf == std::string_view::npos) return std::nullopt;
      const auto zwischen = utf8::trimmen(stil.substr(nach, auf - nach));
      if (!zwischen.empty() && zwischen.front() != ',') continue;
      const std::size_t zu = stil.find('}', auf + 1);
      const auto block = stil.substr(auf + 1, zu == std::string_view::npos ? std::string_view::npos
                                                                          : zu - auf - 1);
      if (auto bild = block_bild(block)) return bild;
    }
  }
  return std::nullopt;
}

std::optional<std::string> hintergrund_suchen(const std::vector<std::string>& server,
                                              const std::filesystem::path& datei,
                                              const HttpGetBegrenzt& get) {
  std::lock_guard sperre(suchsperre(datei));
  for (const auto& adresse : server) {
    auto bild = server_durchsuchen(adresse, get);
    if (!bild) continue;
    if (bild_lesen(datei) != bild) (void)dateien::atomar_schreiben(datei, *bild);
    return bild;
  }
  return std::nullopt;
}

void hintergrund_thread(std::vector<std::string> server, std::filesystem::path datei,
                        HttpGetBegrenzt get) {
  (void)hintergrund_suchen(server, datei, get);
}

}  // namespace quorva::hintergrund
