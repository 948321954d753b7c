/*
 * Takes the print helper's raw output down to what a page and the log may say. antwort_lesen picks
 * the last non-empty line and accepts it only as a well-formed answer; druckhelfer_ergebnis then
 * reduces that answer to a fixed set of members and reasons. druckhelfer_grund and the log text
 * functions work on either stage. Anything unusable along the way ends as the general "druck"
 * failure, so callers have no separate error path.
 */
#include "druck/helferantwort.hpp"

#include <array>

#include "dateien/dateien.hpp"

namespace quorva::druck {

namespace {

bool ist_leerraum(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmen(std::string_view text) {
  while (!text.empty() && ist_leerraum(text.front())) text.remove_prefix(1);
  while (!text.empty() && ist_leerraum(text.back())) text.remove_suffix(1);
  return text;
}

// The reasons of the helper that a page gets as they are.
constexpr std::array<std::string_view, 3> SEITENGRUENDE = {"kein_pdf", "zu_gross", "kein_drucker"};

// The type is tested before the value is taken, so "ok":1 or "ok":"true" counts as a failure.
bool ok_wahr(const json::Wert& wert) {
  if (!wert.is_object()) return false;
  const auto ok = wert.find("ok");
  return ok != wert.end() && ok->is_boolean() && ok->get<bool>();
}

json::Wert fehlschlag_mit(std::string_view grund) {
  json::Wert ergebnis = json::Wert::object();
  ergebnis["grund"] = std::string(grund);
  ergebnis["ok"] = false;
  return ergebnis;
}

}  // namespace

json::Wert druck_fehlschlag() { return fehlschlag_mit("druck"); }

std::optional<std::string_view> letzte_zeile(std::string_view ausgabe) {
  // Works backwards one line at a time. With "a\n{}\r\n" the piece after the last newline is
  // empty, so the text shrinks to "a\n{}\r"; the next piece "{}\r" is trimmed to "{}" and
  // returned. The result is a view into ausgabe and lives no longer than its buffer.
  while (!ausgabe.empty()) {
    const auto umbruch = ausgabe.rfind('\n');
    const std::string_view zeile =
        umbruch == std::string_view::npos ? ausgabe : ausgabe.substr(umbruch + 1);
    const std::string_view getrimmt = trimmen(zeile);
    if (!getrimmt.empty()) return getrimmt;
    if (umbruch == std::string_view::npos) break;
    ausgabe = ausgabe.substr(0, umbruch);
  }
  return std::nullopt;
}

json::Wert antwort_lesen(int exitcode, std::string_view ausgabe) {
  // The beginning is kept, so an answer lying beyond the limit is not seen, and an object cut in
  // the middle no longer parses.
  if (ausgabe.size() > MAX_AUSGABE) ausgabe = ausgabe.substr(0, MAX_AUSGABE);
  const auto zeile = letzte_zeile(ausgabe);
  if (!zeile) return druck_fehlschlag();
  auto gelesen = json::json_streng_lesen(*zeile);
  if (!gelesen || !gelesen->is_object()) return druck_fehlschlag();
  const auto ok = gelesen->find("ok");
  if (ok == gelesen->end() || !ok->is_boolean()) return druck_fehlschlag();
  // A failing exit code overrules a claimed success, while a reported failure is believed even
  // with exit code 0.
  if (exitcode != 0 && ok->get<bool>()) return druck_fehlschlag();
  // The whole object is passed on, including members that druckhelfer_ergebnis later drops.
  return std::move(gelesen).wert();
}

json::Wert druckhelfer_ergebnis(const json::Wert& antwort) {
  if (ok_wahr(antwort)) {
    json::Wert ergebnis = json::Wert::object();
    ergebnis["ok"] = true;
    return ergebnis;
  }
  if (antwort.is_object()) {
    const auto grund = antwort.find("grund");
    if (grund != antwort.end() && grund->is_string()) {
      const auto& text = grund->get_ref<const std::string&>();
      // Only listed reasons get through; any other text falls to the general failure below.
      for (std::string_view g : SEITENGRUENDE)
        if (text == g) return fehlschlag_mit(g);
    }
  }
  return druck_fehlschlag();
}

std::optional<std::string> druckhelfer_grund(const json::Wert& ergebnis) {
  if (ok_wahr(ergebnis)) return std::nullopt;
  if (ergebnis.is_object()) {
    const auto grund = ergebnis.find("grund");
    if (grund != ergebnis.end() && grund->is_string()) return grund->get<std::string>();
  }
  return std::string("druck");
}

std::string druck_protokolltext(std::string_view bezeichnung, const json::Wert& ergebnis) {
  const auto grund = druckhelfer_grund(ergebnis);
  std::string text(bezeichnung);
  if (!grund) return text + " ok";
  return text + " fehler " + *grund;
}

std::string verworfen_protokolltext(std::string_view format, std::string_view drucker, std::string_view titel,
                                    std::string_view grund) {
  return std::string(format) + " verworfen " + std::string(grund) + " drucker=" + dateien::json_text(drucker) +
         " titel=" + dateien::json_text(titel);
}

json::Wert kein_drucker_antwort(std::string_view feld) {
  json::Wert antwort = json::Wert::object();
  antwort["feld"] = std::string(feld);
  antwort["ok"] = false;
  antwort["reason"] = "kein_drucker";
  return antwort;
}

}  // namespace quorva::druck
