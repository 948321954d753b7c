/*
 * Turns signed manifest text into update data or reports the first rule it breaks.
 * manifest_pruefen checks sizes, signature, encoding and JSON form, then the members one by one,
 * and compares versions last. The small readers answer none or a null pointer for a missing or
 * wrongly typed member, and manifest_pruefen maps that to the member's error. The installer name
 * is built from variant and version, whereas the manifest's file entry decides the download
 * address.
 */
#include "update/manifest.hpp"

#include <array>
#include <cstring>

#include "gemeinsam/utf8.hpp"
#include "json/json_streng.hpp"
#include "url/url.hpp"

namespace quorva::update {
namespace {

// fehler_name indexes this list with the enumerator's numeric value, so both must keep the same
// order and length.
constexpr std::string_view FEHLER_NAMEN[] = {
    "zu_gross", "signatur", "json",     "format", "variante", "version_ungueltig",
    "datei",    "groesse",  "sha256",   "version_nicht_neuer",
};

// One row per edition: variante is the lookup key, while anzeige and endung become parts of the
// installer name.
struct Ausgabe {
  std::string_view variante;
  std::string_view anzeige;
  std::string_view endung;
};

// The editions of the suite that publish installers.
constexpr Ausgabe AUSGABEN[] = {
    {"buero", "Buero", "win-x64-Setup.exe"},
    {"buero-linux", "Buero", "linux-amd64.deb"},
    {"lager", "Lager", "win-x64-Setup.exe"},
};

constexpr std::size_t DATEINAME_GRENZE = 128;
constexpr std::size_t ADRESSE_GRENZE = 2048;
// 64 bytes in Base64 are 21 full groups of three, giving 84 characters, plus one byte left over,
// giving two characters and two "=": 88 in all.
constexpr std::size_t SIGNATUR_TEXT = 88;

bool ist_ziffer(char c) { return c >= '0' && c <= '9'; }

bool ist_base64_zeichen(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || ist_ziffer(c) || c == '+' || c == '/';
}

// Nine digits at most keep the value at or below 999999999, so the multiplication cannot overflow.
// "0" is accepted but "07" is not, which leaves each number a single spelling.
std::optional<std::uint64_t> teil_lesen(std::string_view teil) {
  if (teil.empty() || teil.size() > 9) return std::nullopt;
  if (teil.size() > 1 && teil[0] == '0') return std::nullopt;
  std::uint64_t wert = 0;
  for (char c : teil) {
    if (!ist_ziffer(c)) return std::nullopt;
    wert = wert * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return wert;
}

// The 64 signature bytes of a signature file, or none when its text is malformed.
std::optional<std::array<unsigned char, 64>> signatur_text_lesen(std::string_view text) {
  // One line end is tolerated, as text tools like to add it. A second one stays in the text and
  // fails the length check.
  if (text.ends_with("\r\n")) {
    text.remove_suffix(2);
  } else if (text.ends_with('\n')) {
    text.remove_suffix(1);
  }
  if (text.size() != SIGNATUR_TEXT || text[86] != '=' || text[87] != '=') return std::nullopt;
  for (std::size_t i = 0; i < 86; ++i) {
    if (!ist_base64_zeichen(text[i])) return std::nullopt;
  }
  auto bytes = base64_kanonisch_dekodieren(text);
  if (!bytes || bytes->size() != 64) return std::nullopt;
  std::array<unsigned char, 64> signatur{};
  std::memcpy(signatur.data(), bytes->data(), 64);
  return signatur;
}

// Takes only printable ASCII without spaces, and requires the parsed address to serialise to the
// very same text. An address the parser would have to normalise is therefore refused, and the text
// that was signed is exactly the one used.
bool adresse_annehmbar(std::string_view datei) {
  if (datei.size() > ADRESSE_GRENZE) return false;
  for (char c : datei) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x21 || b > 0x7E || c == '\\' || c == '#') return false;
  }
  const auto url = url::parsen(datei);
  if (!url) return false;
  return url->schema() == "https" && url->benutzername().empty() && url->passwort().empty() &&
         url->host() && !url->host()->empty() && url->href() == datei;
}

// The name is appended to a URL path as it stands, so characters with a meaning there, such as
// "/", "?" and "%", are not allowed. "." and ".." consist of allowed characters but would act as
// path steps, hence their own test.
bool dateiname_annehmbar(std::string_view datei) {
  if (datei.empty() || datei.size() > DATEINAME_GRENZE || datei == "." || datei == "..") {
    return false;
  }
  for (char c : datei) {
    const bool erlaubt = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || ist_ziffer(c) ||
                         c == '.' || c == '_' || c == '-';
    if (!erlaubt) return false;
  }
  return true;
}

// The pointer leads into objekt and is valid only while that value lives unchanged; text_mitglied
// passes on the same kind of pointer.
const json::Wert* mitglied(const json::Wert& objekt, std::string_view name) {
  const auto it = objekt.find(std::string(name));
  return it == objekt.end() ? nullptr : &*it;
}

const std::string* text_mitglied(const json::Wert& objekt, std::string_view name) {
  const json::Wert* w = mitglied(objekt, name);
  return w && w->is_string() ? w->get_ptr<const std::string*>() : nullptr;
}

// A JSON number that was written as a positive integer without sign, fraction or exponent.
// The strict reader refuses leading zeros, so the value's decimal form is the number's text.
std::optional<std::uint64_t> ganzzahl_mitglied(const json::Wert& objekt, std::string_view name) {
  const json::Wert* w = mitglied(objekt, name);
  if (!w || !json::ist_ganzzahl(*w) || !w->is_number_unsigned()) return std::nullopt;
  return w->get<std::uint64_t>();
}

// Upper-case digits are refused because installer_pruefen compares this text character by
// character with lower-case hex.
bool ist_sha256_text(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!ist_ziffer(c) && !(c >= 'a' && c <= 'f')) return false;
  }
  return true;
}

}  // namespace

std::string_view fehler_name(ManifestFehler fehler) {
  return FEHLER_NAMEN[static_cast<std::size_t>(fehler)];
}

// Splits at the dots and needs exactly three parts. "1.2.3" passes; "1.2" ends with two parts and
// fails; "1.2." fails because its last part is empty.
std::optional<Version> version_lesen(std::string_view text) {
  std::array<std::uint64_t, 3> teile{};
  std::size_t anzahl = 0;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t punkt = text.find('.', pos);
    const std::string_view teil =
        text.substr(pos, punkt == std::string_view::npos ? std::string_view::npos : punkt - pos);
    if (anzahl == teile.size()) return std::nullopt;
    const auto wert = teil_lesen(teil);
    if (!wert) return std::nullopt;
    teile[anzahl++] = *wert;
    if (punkt == std::string_view::npos) break;
    pos = punkt + 1;
  }
  if (anzahl != teile.size()) return std::nullopt;
  return Version{teile[0], teile[1], teile[2]};
}

// Compares as numbers, part by part, so 1.10.0 is newer than 1.9.9 although it sorts lower as
// text. Equal versions, or one that cannot be read, give false.
bool version_neuer(std::string_view kandidat, std::string_view laufend) {
  const auto k = version_lesen(kandidat);
  const auto l = version_lesen(laufend);
  if (!k || !l) return false;
  if (k->major != l->major) return k->major > l->major;
  if (k->minor != l->minor) return k->minor > l->minor;
  return k->patch > l->patch;
}

std::optional<std::string_view> anzeigewort(std::string_view variante) {
  for (const Ausgabe& a : AUSGABEN) {
    if (a.variante == variante) return a.anzeige;
  }
  return std::nullopt;
}

// "lager" with "2.4.0" gives "Quorva-Suite-Lager-2.4.0-win-x64-Setup.exe". An unlisted variant
// keeps the two defaults, so a name always results.
std::string installer_name(std::string_view variante, std::string_view version) {
  std::string_view anzeige = "Unbekannt";
  std::string_view endung = "win-x64-Setup.exe";
  for (const Ausgabe& a : AUSGABEN) {
    if (a.variante == variante) {
      anzeige = a.anzeige;
      endung = a.endung;
      break;
    }
  }
  std::string name = "Quorva-Suite-";
  name.append(anzeige).append("-").append(version).append("-").append(endung);
  return name;
}

// A full https address is taken over unchanged and may lead to another host. Anything else must be
// a plain file name: "setup.exe" for "lager" becomes server + "/desktop/lager/setup.exe", so
// server must not end in a slash. Other schemes fail in the name check, which allows neither ":"
// nor "/".
std::optional<std::string> datei_adresse(std::string_view datei, std::string_view server,
                                         std::string_view variante) {
  if (datei.size() >= 8 && datei.starts_with("https://")) {
    if (!adresse_annehmbar(datei)) return std::nullopt;
    return std::string(datei);
  }
  if (!dateiname_annehmbar(datei)) return std::nullopt;
  std::string adresse(server);
  adresse.append("/desktop/").append(variante).append("/").append(datei);
  return adresse;
}

// The whole 3xx range shares one word, so 302 gives "weiterleitung", while 404 gives "http_404".
std::string http_status_text(std::uint16_t status) {
  if (status >= 300 && status <= 399) return "weiterleitung";
  return "http_" + std::to_string(status);
}

Ergebnis<UpdateDaten, ManifestFehler> manifest_pruefen(std::string_view manifest,
                                                       std::string_view signatur,
                                                       const Pruefschluessel& schluessel,
                                                       std::string_view variante,
                                                       std::string_view laufende_version,
                                                       std::string_view server) {
  using F = ManifestFehler;
  // The size limits come first, so oversized input costs neither decoding nor a signature check.
  if (manifest.size() > MANIFEST_GRENZE || signatur.size() > SIGNATUR_GRENZE) {
    return fehlschlag(F::zu_gross);
  }
  const auto sig = signatur_text_lesen(signatur);
  if (!sig) return fehlschlag(F::signatur);
  // Nothing of the manifest is read before its signature holds.
  if (!signatur_gueltig(*sig, manifest, schluessel)) return fehlschlag(F::signatur);
  if (!utf8::gueltig(manifest)) return fehlschlag(F::json);
  auto gelesen = json::json_streng_lesen(manifest);
  if (!gelesen) return fehlschlag(F::json);
  // The member pointers fetched below lead into gelesen, which has to stay alive until the result
  // is built.
  const json::Wert& m = *gelesen;
  if (!m.is_object()) return fehlschlag(F::format);
  // Comparing optionals lets a missing member, a wrong type and another number all fail in one
  // test.
  if (ganzzahl_mitglied(m, "format") != std::optional<std::uint64_t>(1)) {
    return fehlschlag(F::format);
  }
  const std::string* m_variante = text_mitglied(m, "variante");
  if (!m_variante || *m_variante != variante) return fehlschlag(F::variante);
  const std::string* version = text_mitglied(m, "version");
  if (!version || !version_lesen(*version)) return fehlschlag(F::version_ungueltig);
  const std::string* datei = text_mitglied(m, "datei");
  std::optional<std::string> adresse;
  // adresse stays empty when datei is missing or unacceptable. The one check that follows covers
  // both cases and guarantees that datei can be dereferenced at the end.
  if (datei) adresse = datei_adresse(*datei, server, variante);
  if (!adresse) return fehlschlag(F::datei);
  const auto groesse = ganzzahl_mitglied(m, "groesse");
  if (!groesse || *groesse < 1 || *groesse > GROESSE_GRENZE) return fehlschlag(F::groesse);
  const std::string* sha256 = text_mitglied(m, "sha256");
  if (!sha256 || !ist_sha256_text(*sha256)) return fehlschlag(F::sha256);
  // Standing last, this error tells the caller that the manifest is otherwise valid and just
  // offers nothing newer, unless the running version itself cannot be read.
  if (!version_neuer(*version, laufende_version)) return fehlschlag(F::version_nicht_neuer);
  return UpdateDaten{*version, *datei, std::move(*adresse), installer_name(variante, *version),
                     *sha256, *groesse};
}

}  // namespace quorva::update
