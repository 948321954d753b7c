#include "befehle/einstellungsbefehle.hpp"

#include <variant>

#include "befehle/blockierend.hpp"
#include "befehle/seitentor.hpp"
#include "druck/aufgaben.hpp"
#include "druck/bruecke.hpp"
#include "druck/druckerpruefung.hpp"
#include "druck/helfer.hpp"
#include "druck/helferantwort.hpp"
#include "einstellungsfenster/einstellungsfenster.hpp"
#include "huelle/operationen.hpp"
#include "huelle/protokoll.hpp"
#include "huelle/schreiber.hpp"
#include "regeln/regeln.hpp"
#include "update/dienst.hpp"
#include "update/stand.hpp"

namespace quorva::befehle {

namespace {

json::Wert text_oder_null(const std::optional<std::string>& text) { return text ? json::Wert(*text) : json::Wert(nullptr); }

json::Wert abgelehnt(std::string_view feld, std::string_view grund) {
  // Keys in sorted order, as the page's answer lists them.
  json::Wert antwort = json::Wert::object();
  antwort["feld"] = feld;
  antwort["ok"] = false;
  antwort["reason"] = grund;
  return antwort;
}

// What a save replaces in the shell state, to put it back when the file cannot be written.
struct Stand {
  systeme::Systeme systeme;
  druck::Druckereinstellungen drucker;
  bool angemeldet_bleiben = true;
};

Stand stand_lesen(const huelle::Hauptzustand& z) {
  return {{z.server, z.testserver, z.test_anbieten}, z.drucker, z.angemeldet_bleiben};
}

void stand_setzen(huelle::Hauptzustand& z, const Stand& s) {
  z.server = s.systeme.server;
  z.testserver = s.systeme.testserver;
  z.test_anbieten = s.systeme.testAnbieten;
  z.drucker = s.drucker;
  z.angemeldet_bleiben = s.angemeldet_bleiben;
}

}  // namespace

Ergebnis<systeme::Systeme, json::Wert> systeme_pruefen(const Eingabe& eingabe) {
  const auto produktiv = regeln::server_normalisieren(eingabe.produktiv);
  if (!produktiv) return fehlschlag(abgelehnt("produktiv", regeln::serverfehler_name(produktiv.fehler())));
  systeme::Systeme neu{produktiv.wert(), std::nullopt, false};
  const auto test = regeln::server_normalisieren(eingabe.test);
  if (!test) {
    if (test.fehler() != regeln::Serverfehler::empty)
      return fehlschlag(abgelehnt("test", regeln::serverfehler_name(test.fehler())));
    return neu;
  }
  if (test.wert() == produktiv.wert()) return fehlschlag(abgelehnt("test", "gleich"));
  neu.testserver = test.wert();
  neu.testAnbieten = eingabe.testAnbieten;
  return neu;
}

std::string testserver_text(const systeme::Systeme& systeme) {
  if (!systeme.testserver) return "-";
  return *systeme.testserver + (systeme.testAnbieten ? " angeboten" : "");
}

Antwort einstellungen_lesen(const Kontext& k, const plattform::Aufruf& aufruf) {
  if (auto tor = seite_pruefen(k, aufruf, static_cast<std::uint8_t>(Befehl::einstellungen_lesen)); !tor)
    return fehlschlag(tor.fehler());
  const auto [server, testserver, anbieten] = huelle::server_paar(*k.huelle);
  bool bleiben = true;
  {
    auto z = k.huelle->zustand_sperren();
    bleiben = z->angemeldet_bleiben;
  }
  json::Wert antwort = json::Wert::object();
  antwort["angemeldetBleiben"] = bleiben;
  antwort["produktiv"] = text_oder_null(server);
  antwort["test"] = text_oder_null(testserver);
  antwort["testAnbieten"] = anbieten && testserver.has_value();
  return antwort;
}

Antwort einstellungen_speichern(const Kontext& k, const plattform::Aufruf& aufruf) {
  const auto name = befehlsname(Befehl::einstellungen_speichern);
  auto argumente = argumente_lesen(name, aufruf.argumente, true);
  if (!argumente) return fehlschlag(argumente.fehler());
  auto eingabe = arg_eingabe(*argumente, name);
  if (!eingabe) return fehlschlag(eingabe.fehler());
  auto tor = seite_pruefen(k, aufruf, static_cast<std::uint8_t>(Befehl::einstellungen_speichern));
  if (!tor) return fehlschlag(tor.fehler());
  const bool aus_fenster = std::holds_alternative<huelle::EinstellungenZuordnung>(tor.wert());

  // Every check comes before any change.
  auto neu = systeme_pruefen(*eingabe);
  if (!neu) return neu.fehler();
  std::optional<druck::Druckereinstellungen> drucker;
  if (aus_fenster && eingabe->drucker && k.druck && k.druck->helfer) {
    auto geprueft = blockierend_warten(k, "Druckerprüfung", [d = k.druck, h = k.huelle, e = *eingabe->drucker] {
      return druck::druckeinstellungen_pruefen(*d, *h, e);
    });
    if (!geprueft) return fehlschlag(geprueft.fehler());
    if (!geprueft->ok()) return druck::kein_drucker_antwort(geprueft->fehler());
    drucker = geprueft->wert();
  }

  // Stored together and written once: the file then holds everything, and a file that cannot
  // be written leaves the state as it was (the writer logs the failure).
  Stand vorher;
  Stand nachher;
  {
    auto z = k.huelle->zustand_sperren();
    vorher = stand_lesen(*z);
    nachher = vorher;
    nachher.systeme = neu.wert();
    if (drucker) nachher.drucker = *drucker;
    if (eingabe->angemeldetBleiben) nachher.angemeldet_bleiben = *eingabe->angemeldetBleiben;
    stand_setzen(*z, nachher);
  }
  if (auto geschrieben = huelle::einstellungen_speichern(*k.huelle); !geschrieben) {
    {
      auto z = k.huelle->zustand_sperren();
      stand_setzen(*z, vorher);
    }
    return fehlschlag("einstellungen " + geschrieben.fehler().text);
  }
  {
    // The addresses remembered for a retry belonged to the old systems.
    auto z = k.huelle->zustand_sperren();
    z->ladefehler.clear();
  }

  auto& h = *k.huelle;
  if (nachher.angemeldet_bleiben != vorher.angemeldet_bleiben)
    huelle::protokoll(h, "angemeldet_bleiben", nachher.angemeldet_bleiben ? "an" : "aus");
  const auto& alt = vorher.systeme;
  const auto& jetzt = nachher.systeme;
  if (jetzt.server != alt.server) huelle::protokoll(h, "server", jetzt.server.value_or(""));
  if (jetzt.testserver != alt.testserver || jetzt.testAnbieten != alt.testAnbieten)
    huelle::protokoll(h, "testserver", testserver_text(jetzt));
  huelle::anmeldung_bereinigen(h);
  // Grants are only ever added; pages of a system no longer configured are refused by the
  // print bridge's own check.
  if (k.druck) druck::rechte_fuer_server(k.plattform, *k.druck, h, jetzt.server, jetzt.testserver);

  if (aus_fenster) {
    im_hauptthread(k, [&p = k.plattform, alt, jetzt](Fensteraufgaben& f) {
      einstellungsfenster::einstellungen_schliessen(p);
      f.nach_einstellungen(alt, jetzt, std::nullopt);
    });
  } else {
    im_hauptthread(k, [tab = aufruf.webview, alt, jetzt](Fensteraufgaben& f) {
      f.startseite_zeigen(tab);
      f.nach_einstellungen(alt, jetzt, tab);
    });
  }
  json::Wert antwort = json::Wert::object();
  antwort["ok"] = true;
  return antwort;
}

Antwort abbrechen(const Kontext& k, const plattform::Aufruf& aufruf) {
  if (auto tor = seite_pruefen(k, aufruf, static_cast<std::uint8_t>(Befehl::abbrechen)); !tor)
    return fehlschlag(tor.fehler());
  k.plattform.posten([&p = k.plattform] { einstellungsfenster::einstellungen_schliessen(p); });
  return json::Wert(nullptr);
}

namespace {

// The status record as the page reads it (the record is built as text, keys in order).
Antwort stand(const Kontext& k) {
  auto wert = json::json_streng_lesen(update::update_stand_json(*k.huelle));
  if (!wert) return fehlschlag(std::string("Update-Stand nicht lesbar"));
  return std::move(wert).wert();
}

}  // namespace

Antwort update_stand(const Kontext& k, const plattform::Aufruf& aufruf) {
  if (auto tor = seite_pruefen(k, aufruf, static_cast<std::uint8_t>(Befehl::update_stand)); !tor)
    return fehlschlag(tor.fehler());
  return stand(k);
}

Antwort update_pruefen(const Kontext& k, const plattform::Aufruf& aufruf) {
  if (auto tor = seite_pruefen(k, aufruf, static_cast<std::uint8_t>(Befehl::update_pruefen)); !tor)
    return fehlschlag(tor.fehler());
  if (k.update) k.update->pruefung_starten();
  return stand(k);
}

Antwort update_installieren(const Kontext& k, const plattform::Aufruf& aufruf) {
  if (auto tor = seite_pruefen(k, aufruf, static_cast<std::uint8_t>(Befehl::update_installieren)); !tor)
    return fehlschlag(tor.fehler());
  if (k.update) {
    auto fertig = blockierend_warten(k, "Update-Installation", [u = k.update] {
      u->installieren_aufgabe();
      return true;
    });
    if (!fertig) return fehlschlag(fertig.fehler());
  }
  return stand(k);
}

}  // namespace quorva::befehle
