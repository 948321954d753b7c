#include "befehle/leistenbefehle.hpp"

#include <array>
#include <utility>

#include "befehle/argumente.hpp"
#include "befehle/seitentor.hpp"
#include "huelle/operationen.hpp"
#include "leiste/zustand.hpp"
#include "update/stand.hpp"

namespace quorva::befehle {

namespace {

constexpr std::array<std::pair<std::string_view, Leistenaktion>, 4> AKTIONEN{{
    {"minimieren", Leistenaktion::minimieren},
    {"maximieren", Leistenaktion::maximieren},
    {"schliessen", Leistenaktion::schliessen},
    {"update", Leistenaktion::update},
}};

// The caller's window after the page gate: only a tab bar has one.
Ergebnis<std::string, std::string> aufrufer(const Kontext& k, const plattform::Aufruf& aufruf, Befehl befehl) {
  return fenster_des_aufrufers(seite_pruefen(k, aufruf, *seitencode(befehl)));
}

// Marks the window as the most recently active one, unless told not to, and posts the step.
template <class F>
Antwort uebergeben(const Kontext& k, const std::string& fenster, bool markieren, F schritt) {
  if (!k.leiste) return fehlschlag(std::string("keine Tab-Leiste"));
  if (markieren) huelle::aktives_fenster_setzen(*k.huelle, fenster);
  k.plattform.posten([leiste = k.leiste, fenster, schritt = std::move(schritt)]() mutable { schritt(*leiste, fenster); });
  return json::Wert(nullptr);
}

// The commands that carry a tab id.
template <class F>
Antwort mit_id(const Kontext& k, const plattform::Aufruf& aufruf, Befehl befehl, bool markieren, F schritt) {
  const auto name = befehlsname(befehl);
  auto argumente = argumente_lesen(name, aufruf.argumente);
  if (!argumente) return fehlschlag(argumente.fehler());
  const auto id = arg_id(*argumente, name);
  if (!id) return fehlschlag(id.fehler());
  const auto fenster = aufrufer(k, aufruf, befehl);
  if (!fenster) return fehlschlag(fenster.fehler());
  return uebergeben(k, *fenster, markieren,
                    [id = *id, schritt = std::move(schritt)](Leistenaufgaben& l, const std::string& f) {
                      schritt(l, f, id);
                    });
}

}  // namespace

std::optional<Leistenaktion> leistenaktion(std::string_view text) {
  for (const auto& [name, aktion] : AKTIONEN)
    if (name == text) return aktion;
  return std::nullopt;
}

Antwort tabs_zustand(const Kontext& k, const plattform::Aufruf& aufruf) {
  const auto fenster = aufrufer(k, aufruf, Befehl::tabs_zustand);
  if (!fenster) return fehlschlag(fenster.fehler());
  auto& p = k.plattform;
  const bool maximiert =
      plattform::fragen(p, [&p, f = *fenster] { return p.fenster_existiert(f) && p.fenster_maximiert(f); })
          .value_or(false);
  const auto update = update::update_hinweis(*k.huelle);
  std::optional<nlohmann::json> zustand;
  {
    auto z = k.huelle->zustand_sperren();
    zustand = leiste::leistenzustand(*z, *fenster, maximiert, k.huelle->sprache, update);
  }
  if (!zustand) return fehlschlag(std::string("kein Fenster"));
  return json::Wert::parse(zustand->dump());
}

Antwort tab_aktivieren(const Kontext& k, const plattform::Aufruf& aufruf) {
  return mit_id(k, aufruf, Befehl::tab_aktivieren, true,
                [](Leistenaufgaben& l, const std::string& f, std::uint32_t id) { l.tab_aktivieren(f, id); });
}

Antwort tab_schliessen(const Kontext& k, const plattform::Aufruf& aufruf) {
  return mit_id(k, aufruf, Befehl::tab_schliessen, true,
                [](Leistenaufgaben& l, const std::string& f, std::uint32_t id) { l.tab_schliessen(f, id); });
}

Antwort tab_loesen(const Kontext& k, const plattform::Aufruf& aufruf) {
  return mit_id(k, aufruf, Befehl::tab_loesen, false,
                [](Leistenaufgaben& l, const std::string& f, std::uint32_t id) { l.tab_loesen(f, id); });
}

Antwort tab_neu(const Kontext& k, const plattform::Aufruf& aufruf) {
  const auto fenster = aufrufer(k, aufruf, Befehl::tab_neu);
  if (!fenster) return fehlschlag(fenster.fehler());
  return uebergeben(k, *fenster, true, [](Leistenaufgaben& l, const std::string& f) { l.tab_neu(f); });
}

Antwort tab_verschieben(const Kontext& k, const plattform::Aufruf& aufruf) {
  const auto name = befehlsname(Befehl::tab_verschieben);
  auto argumente = argumente_lesen(name, aufruf.argumente);
  if (!argumente) return fehlschlag(argumente.fehler());
  const auto id = arg_id(*argumente, name);
  if (!id) return fehlschlag(id.fehler());
  const auto index = arg_index(*argumente, name);
  if (!index) return fehlschlag(index.fehler());
  const auto fenster = aufrufer(k, aufruf, Befehl::tab_verschieben);
  if (!fenster) return fehlschlag(fenster.fehler());
  return uebergeben(k, *fenster, true, [id = *id, index = *index](Leistenaufgaben& l, const std::string& f) {
    l.tab_verschieben(f, id, index);
  });
}

Antwort fenster_aktion(const Kontext& k, const plattform::Aufruf& aufruf) {
  const auto name = befehlsname(Befehl::fenster);
  auto argumente = argumente_lesen(name, aufruf.argumente);
  if (!argumente) return fehlschlag(argumente.fehler());
  const auto text = arg_text(*argumente, "aktion", name);
  if (!text) return fehlschlag(text.fehler());
  const auto fenster = aufrufer(k, aufruf, Befehl::fenster);
  if (!fenster) return fehlschlag(fenster.fehler());
  const auto aktion = leistenaktion(*text);
  if (!aktion) return fehlschlag(std::string("unbekannte Aktion"));
  if (*aktion == Leistenaktion::update) {
    huelle::aktives_fenster_setzen(*k.huelle, *fenster);
    im_hauptthread(k, [f = *fenster](Fensteraufgaben& a) { a.einstellungen_oeffnen(f, std::string("updates")); });
    return json::Wert(nullptr);
  }
  return uebergeben(k, *fenster, true,
                    [aktion = *aktion](Leistenaufgaben& l, const std::string& f) { l.fensteraktion(f, aktion); });
}

}  // namespace quorva::befehle
