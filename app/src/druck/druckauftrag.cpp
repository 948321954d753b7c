#include "druck/druckauftrag.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "druck/druckereinstellungen.hpp"
#include "druck/druckername.hpp"
#include "druck/drucktabellen.hpp"
#include "gemeinsam/utf8.hpp"
#include "update/schluessel.hpp"

namespace quorva::druck {

namespace {

const json::Wert* member(const json::Wert& objekt, const char* name) {
  if (!objekt.is_object()) return nullptr;
  const auto it = objekt.find(name);
  return it == objekt.end() ? nullptr : &*it;
}

bool fehlt(const json::Wert* wert) { return wert == nullptr || wert->is_null(); }

bool ist_format(std::string_view text) {
  return std::find(DRUCKFORMATE.begin(), DRUCKFORMATE.end(), text) != DRUCKFORMATE.end();
}

Fehlschlag<std::string> nein(const char* grund) { return fehlschlag(std::string(grund)); }

}  // namespace

std::string auftrag_bezeichnung(const json::Wert& auftrag) {
  const auto* format = member(auftrag, "format");
  if (format && format->is_string() && ist_format(format->get_ref<const std::string&>()))
    return format->get<std::string>();
  return "unbekannt";
}

bool anfrage_stempeln(std::deque<std::uint64_t>& stempel, std::uint64_t jetzt) {
  // Compared as jetzt - front >= period so that a stamp near the top of the range cannot wrap.
  while (!stempel.empty() && (stempel.front() > jetzt ? false : jetzt - stempel.front() >= ANFRAGEN_ZEITRAUM_MS))
    stempel.pop_front();
  if (stempel.size() >= ANFRAGEN_HOECHSTENS) return false;
  stempel.push_back(jetzt);
  return true;
}

std::string titel_saeubern(std::string_view titel) {
  std::string ersetzt;
  ersetzt.reserve(titel.size());
  std::size_t pos = 0;
  while (pos < titel.size()) {
    const auto zeichen = utf8::lesen(titel, pos);
    utf8::anhaengen(ersetzt, !zeichen || unsichtbares_zeichen(*zeichen) ? U' ' : *zeichen);
  }
  const std::string_view getrimmt = utf8::trimmen(ersetzt);
  // The first MAX_TITEL scalar values.
  std::size_t ende = 0;
  for (std::size_t n = 0; n < MAX_TITEL && ende < getrimmt.size(); ++n) (void)utf8::lesen(getrimmt, ende);
  return std::string(utf8::trimmen(getrimmt.substr(0, ende)));
}

std::optional<std::string> base64_streng(std::string_view text) {
  // The decoder takes nothing but the alphabet and the padding, and refuses unused bits that are
  // not zero.
  auto bytes = update::base64_kanonisch_dekodieren(text);
  if (!bytes) return std::nullopt;
  return std::move(bytes).wert();
}

std::uint64_t pdf_hoechstens(const json::Wert& auftrag) {
  const auto* pdf = member(auftrag, "pdf");
  if (!pdf || !pdf->is_string()) return 0;
  return pdf_hoechstens(pdf->get_ref<const std::string&>().size());
}

std::uint64_t pdf_hoechstens(std::uint64_t zeichen) { return std::min<std::uint64_t>(zeichen / 4 * 3, MAX_PDF); }

namespace {

// A long string's mark: an escape that reads as U+0001, then its number.
constexpr std::string_view MARKE = "\\u0001";

OhneLangeTexte lange_texte_auslassen(std::string_view text, bool markieren) {
  constexpr std::size_t KURZ = 256;
  const auto schlicht = [](char c) { return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\'; };
  const auto leer = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  // Strings are found as the reader finds them: a '"' outside a string opens one, a backslash
  // takes the next byte with it. Up to the first fault of a text the reader sees the same tokens,
  // so a string left out is one it reads whole (plain, hence valid) and a fault stays where it is.
  OhneLangeTexte aus;
  if (markieren && text.find(MARKE) != std::string_view::npos) return {std::string(text), {}};
  std::size_t kopiert = 0;
  std::size_t i = text.find('"');
  while (i != std::string_view::npos) {
    const std::size_t anfang = i + 1;
    std::size_t ende = anfang;
    bool nur_schlicht = true;
    while (ende < text.size() && text[ende] != '"') {
      if (text[ende] == '\\') {
        nur_schlicht = false;
        ++ende;
      } else if (!schlicht(text[ende])) {
        nur_schlicht = false;
      }
      ++ende;
    }
    if (ende >= text.size()) break;  // not closed: stays as it is
    std::size_t danach = ende + 1;
    while (danach < text.size() && leer(text[danach])) ++danach;
    const bool name = danach < text.size() && text[danach] == ':';
    if (nur_schlicht && !name && ende - anfang > KURZ) {
      aus.text.append(text.substr(kopiert, anfang - kopiert));
      if (markieren) {
        aus.text.append(MARKE).append(std::to_string(aus.lange.size()));
        aus.lange.push_back(text.substr(anfang, ende - anfang));
      }
      kopiert = ende;
    }
    i = text.find('"', ende + 1);
  }
  aus.text.append(text.substr(kopiert));
  return aus;
}

}  // namespace

std::string lange_texte_leeren(std::string_view text) { return lange_texte_auslassen(text, false).text; }

OhneLangeTexte lange_texte_markieren(std::string_view text) { return lange_texte_auslassen(text, true); }

std::string_view langer_text(const json::Wert& wert, const std::vector<std::string_view>& lange) {
  const auto& text = wert.get_ref<const std::string&>();
  if (lange.empty() || text.empty() || text[0] != '\x01') return text;
  std::size_t nummer = 0;
  const auto [ende, fehler] = std::from_chars(text.data() + 1, text.data() + text.size(), nummer);
  if (fehler == std::errc() && ende == text.data() + text.size() && nummer < lange.size()) return lange[nummer];
  return text;
}

Ergebnis<Druckjob, std::string> auftrag_pruefen(const json::Wert& auftrag, const std::vector<std::string_view>& lange) {
  Druckjob job;

  const auto* format = member(auftrag, "format");
  if (!format || !format->is_string() || !ist_format(langer_text(*format, lange))) return nein("abgelehnt");
  job.format = std::string(langer_text(*format, lange));

  const auto* kopien = member(auftrag, "kopien");
  if (!fehlt(kopien)) {
    if (!json::ist_ganzzahl(*kopien)) return nein("abgelehnt");
    const bool im_bereich = kopien->is_number_unsigned()
                                ? kopien->get<std::uint64_t>() >= 1 && kopien->get<std::uint64_t>() <= MAX_KOPIEN
                                : kopien->get<std::int64_t>() >= 1 && kopien->get<std::int64_t>() <= MAX_KOPIEN;
    if (!im_bereich) return nein("abgelehnt");
    job.kopien = static_cast<std::uint32_t>(kopien->get<std::int64_t>());
  }

  const auto* titel = member(auftrag, "titel");
  if (!fehlt(titel)) {
    if (!titel->is_string()) return nein("abgelehnt");
    job.titel = titel_saeubern(langer_text(*titel, lange));
  }

  const auto* pdf = member(auftrag, "pdf");
  if (!pdf || !pdf->is_string()) return nein("kein_pdf");
  const std::string_view text = langer_text(*pdf, lange);
  if (text.size() > MAX_PDF_BASE64) return nein("zu_gross");
  auto bytes = base64_streng(text);
  if (!bytes || bytes->empty()) return nein("kein_pdf");
  if (bytes->size() > MAX_PDF) return nein("zu_gross");
  if (bytes->size() < 5 || !bytes->starts_with("%PDF-")) return nein("kein_pdf");
  job.pdf = std::move(*bytes);

  const auto* dokument = member(auftrag, "dokument");
  if (!fehlt(dokument)) {
    if (!dokument->is_string()) return nein("abgelehnt");
    if (const auto i = dokument_index(langer_text(*dokument, lange), job.format))
      job.dokument = std::string(DOKUMENTE[*i].name);
  }
  return job;
}

namespace {

// A request's argument text nests far less deep; a deeper one is refused before it is built.
constexpr std::size_t MAX_TIEFE = 32;

// The request of the argument text as the strict reader reads it; none when the text is not
// read, null when it names none.
std::optional<json::Wert> auftrag_lesen(std::string_view text) {
  auto gelesen = json::json_streng_lesen(text, {MAX_TIEFE, false});
  if (!gelesen || !(gelesen->is_object() || gelesen->is_null())) return std::nullopt;
  json::Wert argumente = std::move(gelesen).wert();
  const auto it = argumente.is_object() ? argumente.find("auftrag") : argumente.end();
  return it == argumente.end() ? json::Wert(nullptr) : std::move(*it);
}

}  // namespace

Anfrage anfrage_lesen(std::string_view argumente) {
  const auto ohne = lange_texte_markieren(argumente);
  const auto auftrag = auftrag_lesen(ohne.text);
  if (!auftrag) return {"unbekannt", fehlschlag(std::string("abgelehnt"))};
  return {auftrag_bezeichnung(*auftrag), auftrag_pruefen(*auftrag, ohne.lange)};
}

std::string anfrage_bezeichnung(std::string_view argumente) {
  const auto auftrag = auftrag_lesen(lange_texte_leeren(argumente));
  return auftrag ? auftrag_bezeichnung(*auftrag) : "unbekannt";
}

json::Wert druck_ok() { return json::Wert{{"ok", true}}; }

json::Wert druck_nein(std::string_view grund) {
  json::Wert antwort = json::Wert::object();
  antwort["grund"] = std::string(grund);
  antwort["ok"] = false;
  return antwort;
}

}  // namespace quorva::druck
