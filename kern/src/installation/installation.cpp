#include "installation/installation.hpp"

#include <sys/random.h>

#include <cerrno>
#include <exception>

#include "dateien/dateien.hpp"
#include "json/json_streng.hpp"

namespace quorva::installation {

namespace {

constexpr std::uintmax_t DATEI_GRENZE = 64 * 1024;

bool hexziffer_klein(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

bool systemzufall(std::span<std::uint8_t> ziel) {
  std::size_t gefuellt = 0;
  while (gefuellt < ziel.size()) {
    const ssize_t n = ::getrandom(ziel.data() + gefuellt, ziel.size() - gefuellt, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    gefuellt += static_cast<std::size_t>(n);
  }
  return true;
}

bool kennung_pruefen(std::string_view text) {
  constexpr std::array<std::size_t, 5> LAENGEN = {8, 4, 4, 4, 12};
  if (text.size() != 36) return false;
  std::size_t pos = 0;
  for (std::size_t teil = 0; teil < LAENGEN.size(); ++teil) {
    for (std::size_t i = 0; i < LAENGEN[teil]; ++i, ++pos)
      if (!hexziffer_klein(text[pos])) return false;
    if (teil + 1 < LAENGEN.size()) {
      if (text[pos] != '-') return false;
      ++pos;
    }
  }
  const char variante = text[19];
  return text[14] == '4' &&
         (variante == '8' || variante == '9' || variante == 'a' || variante == 'b');
}

bool version_pruefen(std::string_view text) {
  std::size_t teile = 0;
  while (true) {
    const auto punkt = text.find('.');
    const std::string_view teil = text.substr(0, punkt);
    if (teil.empty() || teil.size() > 9 ||
        teil.find_first_not_of("0123456789") != std::string_view::npos)
      return false;
    ++teile;
    if (punkt == std::string_view::npos) break;
    text.remove_prefix(punkt + 1);
  }
  return teile == 3;
}

std::string kennung_aus_bytes(std::array<std::uint8_t, 16> b) {
  static constexpr char HEX[] = "0123456789abcdef";
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += HEX[b[i] >> 4];
    text += HEX[b[i] & 0x0F];
  }
  return text;
}

std::optional<std::string> kennung_erzeugen(const Zufallsquelle& zufall) {
  std::array<std::uint8_t, 16> bytes{};
  if (!zufall || !zufall(bytes)) return std::nullopt;
  return kennung_aus_bytes(bytes);
}

std::string installation_json(std::string_view kennung) {
  try {
    json::Wert datei = json::Wert::object();
    datei["kennung"] = std::string(kennung);
    return datei.dump(2) + "\n";
  } catch (const std::exception&) {
    return "{}\n";
  }
}

std::optional<std::string> kennung_lesen(const EAErgebnis<std::string>& bytes) {
  if (!bytes.ok()) return std::nullopt;
  const auto gelesen = json::json_streng_lesen(bytes.wert());
  if (!gelesen.ok() || !gelesen->is_object()) return std::nullopt;
  const auto it = gelesen->find("kennung");
  if (it == gelesen->end() || !it->is_string()) return std::nullopt;
  const auto& kennung = it->get_ref<const std::string&>();
  if (!kennung_pruefen(kennung)) return std::nullopt;
  return kennung;
}

std::optional<std::string> kennung_laden(const std::filesystem::path& datenordner,
                                         const Zufallsquelle& zufall) {
  const auto pfad = datenordner / INSTALLATION_DATEI;
  if (auto gespeichert = kennung_lesen(dateien::datei_lesen(pfad, DATEI_GRENZE)))
    return gespeichert;
  auto neu = kennung_erzeugen(zufall);
  if (!neu) return std::nullopt;
  std::error_code ec;
  if (std::filesystem::create_directories(datenordner, ec))
    std::filesystem::permissions(datenordner, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
  // A failed write is ignored: the new id serves this run and the next start makes another.
  (void)dateien::atomar_schreiben(pfad, installation_json(*neu));
  return neu;
}

}  // namespace quorva::installation
