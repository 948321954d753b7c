#include "fenster/rahmentexte.hpp"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "druck/drucktabellen.hpp"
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

// The window-frame script: one function expression applied to the frame texts. For now it only
// hands the texts to the page's scripts of the shell; the frame buttons follow.
constexpr std::string_view RAHMENSKRIPT =
    "(function (texte) {\n"
    "  'use strict';\n"
    "  Object.defineProperty(window, '__quorvaFensterTexte', {value: Object.freeze(texte)});\n"
    "})(__QUORVA_FENSTER_TEXTE__);\n";

}  // namespace

std::string rahmentexte_json(std::string_view sprache) {
  nlohmann::json texte = nlohmann::json::object();  // std::map: members in byte order
  for (const auto& [feld, schluessel] : RAHMENTEXTE)
    texte[std::string(feld)] = sprache::text_holen(sprache, schluessel);
  texte["adressen"] = druck::adressen_json();
  return texte.dump();
}

std::string rahmenskript(std::string_view sprache) {
  std::string skript(RAHMENSKRIPT);
  const std::string texte = rahmentexte_json(sprache);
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
