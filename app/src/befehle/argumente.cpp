#include "befehle/argumente.hpp"

#include <limits>

namespace quorva::befehle {

namespace {

// Arguments nest far less deep; a deeper text is refused before it is built.
constexpr std::size_t MAX_TIEFE = 32;

Fehlschlag<Argumentfehler> fehler(std::string_view name, std::string_view befehl, std::string_view grund) {
  return fehlschlag("Argument " + std::string(name) + " von " + std::string(befehl) + ": " + std::string(grund));
}

const json::Wert* member(const json::Wert& argumente, std::string_view name) {
  if (!argumente.is_object()) return nullptr;
  const auto it = argumente.find(std::string(name));
  return it == argumente.end() ? nullptr : &*it;
}

// An integer written without fraction or exponent, within [0, grenze].
std::optional<std::uint64_t> ganzzahl(const json::Wert& wert, std::uint64_t grenze) {
  if (!json::ist_ganzzahl(wert)) return std::nullopt;
  if (wert.is_number_unsigned()) {
    const auto n = wert.get<std::uint64_t>();
    if (n <= grenze) return n;
    return std::nullopt;
  }
  const auto n = wert.get<std::int64_t>();
  if (n < 0 || static_cast<std::uint64_t>(n) > grenze) return std::nullopt;
  return static_cast<std::uint64_t>(n);
}

}  // namespace

AErgebnis<json::Wert> argumente_lesen(std::string_view befehl, std::string_view text, bool eindeutig) {
  auto gelesen = json::json_streng_lesen(text, {MAX_TIEFE, eindeutig});
  if (!gelesen) return fehlschlag("Argumente von " + std::string(befehl) + ": " + gelesen.fehler().text);
  // A call without arguments (null) has no members; every named argument is then missing.
  if (!gelesen->is_object() && !gelesen->is_null())
    return fehlschlag("Argumente von " + std::string(befehl) + ": kein JSON-Objekt");
  return std::move(gelesen).wert();
}

AErgebnis<std::uint32_t> arg_id(const json::Wert& argumente, std::string_view befehl) {
  const auto* w = member(argumente, "id");
  if (!w) return fehler("id", befehl, "fehlt");
  const auto n = ganzzahl(*w, std::numeric_limits<std::uint32_t>::max());
  if (!n) return fehler("id", befehl, "keine ganze Zahl von 0 bis 4294967295");
  return static_cast<std::uint32_t>(*n);
}

AErgebnis<std::uint64_t> arg_index(const json::Wert& argumente, std::string_view befehl) {
  const auto* w = member(argumente, "index");
  if (!w) return fehler("index", befehl, "fehlt");
  const auto n = ganzzahl(*w, std::numeric_limits<std::uint64_t>::max());
  if (!n) return fehler("index", befehl, "keine nicht negative ganze Zahl");
  return *n;
}

AErgebnis<std::string> arg_text(const json::Wert& argumente, std::string_view name, std::string_view befehl) {
  const auto* w = member(argumente, name);
  if (!w) return fehler(name, befehl, "fehlt");
  if (!w->is_string()) return fehler(name, befehl, "kein Text");
  return w->get<std::string>();
}

AErgebnis<json::Wert> arg_wert(const json::Wert& argumente, std::string_view name, std::string_view befehl) {
  const auto* w = member(argumente, name);
  if (!w) return fehler(name, befehl, "fehlt");
  return *w;
}

AErgebnis<Eingabe> arg_eingabe(const json::Wert& argumente, std::string_view befehl) {
  constexpr std::string_view NAME = "einstellungen";
  const auto* w = member(argumente, NAME);
  if (!w) return fehler(NAME, befehl, "fehlt");
  if (!w->is_object()) return fehler(NAME, befehl, "kein JSON-Objekt");
  Eingabe e;
  for (const auto& [name, wert] : w->items()) {
    if (name == "produktiv" || name == "test") {
      if (!wert.is_string()) return fehler(NAME, befehl, name + " ist kein Text");
      (name == "produktiv" ? e.produktiv : e.test) = wert.get<std::string>();
    } else if (name == "testAnbieten") {
      if (!wert.is_boolean()) return fehler(NAME, befehl, "testAnbieten ist kein Wahrheitswert");
      e.testAnbieten = wert.get<bool>();
    } else if (name == "drucker") {
      if (!wert.is_null()) e.drucker = wert;
    } else if (name == "angemeldetBleiben") {
      if (wert.is_boolean()) {
        e.angemeldetBleiben = wert.get<bool>();
      } else if (!wert.is_null()) {
        return fehler(NAME, befehl, "angemeldetBleiben ist kein Wahrheitswert");
      }
    }
  }
  return e;
}

}  // namespace quorva::befehle
