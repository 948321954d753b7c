/*
 * Converts between the settings record and the text of its JSON file. Loading reads the file up to
 * a size limit and checks each member by itself, so a bad one costs only its own value. Writing
 * leaves out or nulls what equals the default, and relies on the reader turning those gaps back
 * into the same defaults. The two directions must therefore change together. Nothing here writes
 * to disk; einstellungen_json only returns the text.
 */
#include "einstellungen/einstellungen.hpp"

#include <algorithm>
#include <cerrno>
#include <exception>

#include "dateien/dateien.hpp"
#include "regeln/regeln.hpp"

namespace quorva::einstellungen {

namespace {

constexpr std::uintmax_t DATEI_GRENZE = 1024 * 1024;

// The pointer refers into objekt and is valid only while that object lives unchanged.
const json::Wert* mitglied(const json::Wert& objekt, const std::string& name) {
  const auto it = objekt.find(name);
  return it == objekt.end() ? nullptr : &*it;
}

// A missing or non-boolean member is neither true nor false. Callers choose the default by the
// function they ask: testAnbieten needs a real true, angemeldetBleiben is lost only to a real
// false.
bool ist_wahr(const json::Wert* wert) { return wert != nullptr && wert->is_boolean() && wert->get<bool>(); }
bool ist_falsch(const json::Wert* wert) { return wert != nullptr && wert->is_boolean() && !wert->get<bool>(); }

std::optional<Fensterplatz> fenster_lesen(const json::Wert* fenster) {
  if (fenster == nullptr || !fenster->is_object()) return std::nullopt;
  const auto x = zahl_feld_lesen(mitglied(*fenster, "x"));
  const auto y = zahl_feld_lesen(mitglied(*fenster, "y"));
  const auto width = zahl_feld_lesen(mitglied(*fenster, "width"));
  const auto height = zahl_feld_lesen(mitglied(*fenster, "height"));
  if (!x || !y || !width || !height) return std::nullopt;
  // A size of zero or less discards the whole placement, but a merely small one is raised: 500 by
  // 400 becomes 800 by 600.
  if (*width <= 0 || *height <= 0) return std::nullopt;
  return Fensterplatz{*x, *y, std::max(*width, BREITE_MIN), std::max(*height, HOEHE_MIN),
                      ist_wahr(mitglied(*fenster, "maximiert"))};
}

json::Wert text_oder_null(const std::optional<std::string>& text) {
  return text ? json::Wert(*text) : json::Wert(nullptr);
}

}  // namespace

std::optional<std::string> server_feld_lesen(const json::Wert& objekt, const std::string& schluessel) {
  if (!objekt.is_object()) return std::nullopt;
  const json::Wert* wert = mitglied(objekt, schluessel);
  if (wert == nullptr || !wert->is_string()) return std::nullopt;
  const auto& text = wert->get_ref<const std::string&>();
  const auto normal = regeln::server_normalisieren(text);
  // An address that normalising would change is treated as absent, not repaired, so the record
  // holds only text in normal form.
  if (!normal.ok() || normal.wert() != text) return std::nullopt;
  return text;
}

std::optional<std::int32_t> zahl_feld_lesen(const json::Wert* wert) {
  if (wert == nullptr || !json::ist_ganzzahl(*wert)) return std::nullopt;
  // Unsigned values are compared as unsigned first; converting a huge one to a signed type could
  // turn it negative and let it slip past the upper bound.
  if (wert->is_number_unsigned()) {
    const auto n = wert->get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(ZAHL_MAX)) return std::nullopt;
    return static_cast<std::int32_t>(n);
  }
  const auto n = wert->get<std::int64_t>();
  if (n < -ZAHL_MAX || n > ZAHL_MAX) return std::nullopt;
  return static_cast<std::int32_t>(n);
}

Einstellungen einstellungen_lesen(const EAErgebnis<std::string>& bytes) {
  Einstellungen e;
  if (!bytes.ok()) {
    // ENOENT means no choice was ever stored, so the default true stands. Any other error may hide
    // a stored refusal and gives false.
    e.angemeldetBleiben = bytes.fehler().code == ENOENT;
    return e;
  }
  const auto gelesen = json::json_streng_lesen(bytes.wert());
  if (!gelesen.ok() || !gelesen->is_object()) {
    e.angemeldetBleiben = false;
    return e;
  }
  const json::Wert& datei = gelesen.wert();
  e.server = server_feld_lesen(datei, "server");
  e.testserver = server_feld_lesen(datei, "testserver");
  // Needs e.testserver from the line above: without a valid test server the offer stays off,
  // whatever the file says.
  e.testAnbieten = e.testserver && ist_wahr(mitglied(datei, "testAnbieten"));
  e.fenster = fenster_lesen(mitglied(datei, "fenster"));
  e.angemeldetBleiben = !ist_falsch(mitglied(datei, "angemeldetBleiben"));
  e.drucker = druck::druckereinstellungen_lesen(mitglied(datei, "drucker"));
  return e;
}

Einstellungen einstellungen_laden(const std::filesystem::path& datenordner) {
  return einstellungen_lesen(dateien::datei_lesen(datenordner / EINSTELLUNGEN_DATEI, DATEI_GRENZE));
}

systeme::Systeme gespeicherte_systeme(const Einstellungen& e) {
  return systeme::Systeme{e.server, e.testserver, e.testAnbieten};
}

systeme::Systeme systeme_bestimmen(const Einstellungen& e) {
  return systeme::systeme_bestimmen(gespeicherte_systeme(e));
}

std::string einstellungen_json(const Einstellungen& e) {
  try {
    json::Wert datei = json::Wert::object();
    // Built-in systems are stored without addresses. Reading them back leaves both servers empty,
    // and systeme_bestimmen settles which systems apply.
    if (gespeicherte_systeme(e) == systeme::standard_systeme()) {
      datei["server"] = nullptr;
      datei["testserver"] = nullptr;
      datei["testAnbieten"] = false;
    } else {
      datei["server"] = text_oder_null(e.server);
      datei["testserver"] = text_oder_null(e.testserver);
      datei["testAnbieten"] = e.testAnbieten && e.testserver.has_value();
    }
    if (e.fenster) {
      json::Wert fenster = json::Wert::object();
      fenster["x"] = e.fenster->x;
      fenster["y"] = e.fenster->y;
      fenster["width"] = e.fenster->width;
      fenster["height"] = e.fenster->height;
      fenster["maximiert"] = e.fenster->maximiert;
      datei["fenster"] = std::move(fenster);
    }
    // Absence reads back as true, so only a refusal has to be written.
    if (!e.angemeldetBleiben) datei["angemeldetBleiben"] = false;
    if (e.drucker != druck::Druckereinstellungen{})
      datei["drucker"] = druck::druckereinstellungen_json(e.drucker);
    // dump throws on a string that is not valid UTF-8, which leads to the fallback text below.
    return datei.dump(2) + "\n";
  } catch (const std::exception&) {
    // The fallback still keeps logins from being kept against the user's choice.
    return e.angemeldetBleiben ? "{}\n" : "{\n  \"angemeldetBleiben\": false\n}\n";
  }
}

}  // namespace quorva::einstellungen
