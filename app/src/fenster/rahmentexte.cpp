/*
 * Puts together the scripts that a tab webview runs at its start. The texts for a language become
 * one JSON object, that object is set into the embedded frame script in place of its marker, and
 * the result heads the list, followed by the print bridge if there is one. Nothing is cached, so
 * each call builds the strings anew.
 */
#include "fenster/rahmentexte.hpp"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "druck/drucktabellen.hpp"
#include "seiten.hpp"
#include "sprache/tabelle.hpp"

namespace quorva::fenster {

namespace {

// Member of the frame texts and its text key.
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> RAHMENTEXTE{{
    {"neu", "tabs.knopf"},
    {"minimieren", "fenster.minimieren"},
    {"maximieren", "fenster.maximieren"},
    {"wiederherstellen", "fenster.wiederherstellen"},
    {"schliessen", "fenster.schliessen"},
    {"neuerTab", "tabs.neuer_tab"},
    {"neuesFenster", "tabs.neues_fenster"},
    {"fensterTest", "tabs.neues_fenster_test"},
    {"fensterProduktiv", "tabs.neues_fenster_produktiv"},
    {"strg", "tabs.taste_strg"},
    {"drucken", "druck.vorschau.knopf"},
    {"druckenTitel", "druck.vorschau.titel"},
    {"druckt", "druck.vorschau.laeuft"},
    {"gedruckt", "druck.vorschau.ok"},
    {"nichtGedruckt", "druck.vorschau.fehler"},
    {"update", "tabs.update"},
    {"updateTitel", "tabs.update_titel"},
}};

// Where the window-frame script lies among the embedded pages.
constexpr std::string_view RAHMENSKRIPT = "skripte/fensterrahmen.js";

std::string_view rahmenskript_text() {
  for (const auto& datei : eingebettet::seiten())
    if (datei.pfad == RAHMENSKRIPT) return datei.daten;
  // A missing page gives an empty view; rahmenskript then returns an empty string, which still
  // takes the first place in the list.
  return {};
}

}  // namespace

std::string rahmentexte_json(std::string_view sprache) {
  nlohmann::json texte = nlohmann::json::object();  // std::map: members in byte order
  for (const auto& [feld, schluessel] : RAHMENTEXTE)
    texte[std::string(feld)] = sprache::text_holen(sprache, schluessel);
  // Although added last, this member is written before the texts, since the object sorts by name.
  // Its value is nested JSON, not a string.
  texte["adressen"] = druck::adressen_json();
  // dump throws when a text is not valid UTF-8.
  return texte.dump();
}

std::string rahmenskript(std::string_view sprache) {
  std::string skript(rahmenskript_text());
  const std::string texte = rahmentexte_json(sprache);
  // The search goes on behind the inserted JSON, so a marker inside a text is not replaced again
  // and the loop comes to an end. The JSON goes in without added quotes, as a literal of the
  // script.
  for (auto pos = skript.find(TEXTE_PLATZHALTER); pos != std::string::npos;
       pos = skript.find(TEXTE_PLATZHALTER, pos + texte.size()))
    skript.replace(pos, TEXTE_PLATZHALTER.size(), texte);
  return skript;
}

std::vector<std::string> tab_init_skripte(std::string_view sprache, const std::optional<std::string>& druckbruecke) {
  std::vector<std::string> skripte{rahmenskript(sprache)};
  if (druckbruecke) skripte.push_back(*druckbruecke);
  return skripte;
}

}  // namespace quorva::fenster
