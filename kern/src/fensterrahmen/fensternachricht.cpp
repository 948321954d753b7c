/*
 * Parses an action URL into one typed message, or refuses it whole. fensternachricht_lesen checks
 * the scheme and shape, finds the action word in AKTIONEN and hands its index to lesen, which
 * applies the query rules of that action. Most of these go through abfrage_werte, which demands an
 * exact set of keys; the ERP colours have optional keys and so walk the pairs themselves. Every
 * value is checked before a message is built, so a caller never gets a partly filled one.
 */
#include "fensterrahmen/fensternachricht.hpp"

#include <algorithm>


namespace quorva::fensterrahmen {
namespace {

using namespace nachricht;

std::optional<Fensterwahl> wahl_aus_text(std::string_view text) {
  if (text == "tab") return Fensterwahl::tab;
  if (text == "fenster") return Fensterwahl::fenster;
  if (text == "anderes") return Fensterwahl::anderes;
  return std::nullopt;
}

// Other spellings such as "true" or an empty value give none, which callers treat as a refusal of
// the whole message.
std::optional<bool> null_oder_eins(std::string_view text) {
  if (text == "0") return false;
  if (text == "1") return true;
  return std::nullopt;
}

// The target of tab and fenster: an absolute URL of any scheme.
std::optional<url::Url> ziel_lesen(const url::Url& adresse) {
  const auto werte = abfrage_werte(adresse, {"ziel"});
  if (!werte) return std::nullopt;
  return url::parsen((*werte)[0]);
}

std::optional<Fensternachricht> kopf_lesen(const url::Url& adresse) {
  // No query at all is a valid message without colours. A bare "?" counts as a query and is
  // refused for lacking h and s.
  if (!adresse.query()) return Kopf{};
  const auto werte = abfrage_werte(adresse, {"h", "s"});
  if (!werte) return std::nullopt;
  auto hintergrund = farbe_pruefen((*werte)[0]);
  auto schrift = farbe_pruefen((*werte)[1]);
  if (!hintergrund || !schrift) return std::nullopt;
  return Kopf{Kopffarben{std::move(*hintergrund), std::move(*schrift)}};
}

std::optional<Fensternachricht> farben_lesen(const url::Url& adresse) {
  if (!adresse.query()) return Farben{};
  auto farben = erp_farben_lesen(adresse);
  if (!farben) return std::nullopt;
  return Farben{std::move(*farben)};
}

std::optional<Fensternachricht> thema_lesen(const url::Url& adresse) {
  bool laden = false;
  // abfrage_werte accepts only an exact key set, so the optional laden takes a second try with
  // three keys. Leaving it out means false; "laden=1" is the only accepted form, and "laden=0"
  // refuses the message.
  auto werte = abfrage_werte(adresse, {"t", "s"});
  if (!werte) {
    werte = abfrage_werte(adresse, {"t", "s", "laden"});
    if (!werte || (*werte)[2] != "1") return std::nullopt;
    laden = true;
  }
  const auto t = anmeldung::thema_aus_text((*werte)[0]);
  if (!t) return std::nullopt;
  std::optional<std::string> skin;
  // The key s must be present even without a skin: "s=" means none, while a missing s has already
  // failed above.
  if (!(*werte)[1].empty()) {
    if (!ist_skin((*werte)[1])) return std::nullopt;
    skin = std::move((*werte)[1]);
  }
  return nachricht::Thema{*t, std::move(skin), laden};
}

std::optional<Fensternachricht> lesen(std::size_t nummer, const url::Url& adresse) {
  // The case numbers are positions in AKTIONEN and must also match the variant order. The
  // static_assert in the header compares only the counts, so reordering the words means
  // renumbering these cases by hand.
  switch (nummer) {
    case 0: return ohne_abfrage(adresse, Minimieren{});
    case 1: return ohne_abfrage(adresse, Maximieren{});
    case 2: return ohne_abfrage(adresse, Schliessen{});
    case 3: {
      const auto werte = abfrage_werte(adresse, {"wahl"});
      if (!werte) return std::nullopt;
      const auto wahl = wahl_aus_text((*werte)[0]);
      if (!wahl) return std::nullopt;
      return Neu{*wahl};
    }
    case 4:
    case 5: {
      auto ziel = ziel_lesen(adresse);
      if (!ziel) return std::nullopt;
      // Both actions read their target alike; only the message type tells them apart.
      if (nummer == 4) return Tab{std::move(*ziel)};
      return nachricht::Fenster{std::move(*ziel)};
    }
    case 6: return kopf_lesen(adresse);
    case 7: return farben_lesen(adresse);
    case 8: return ohne_abfrage(adresse, Drucker{});
    case 9: {
      const auto werte = abfrage_werte(adresse, {"an"});
      if (!werte) return std::nullopt;
      const auto an = null_oder_eins((*werte)[0]);
      if (!an) return std::nullopt;
      return nachricht::Anmeldung{*an};
    }
    case 10: return thema_lesen(adresse);
    case 11: {
      const auto werte = abfrage_werte(adresse, {"wert"});
      if (!werte) return std::nullopt;
      // The message carries the text that email_pruefen returns, which need not be the text sent.
      auto wert = anmeldung::email_pruefen((*werte)[0]);
      if (!wert) return std::nullopt;
      return Email{std::move(*wert)};
    }
    case 12: return ohne_abfrage(adresse, Bereit{});
    case 13: return ohne_abfrage(adresse, Update{});
    default: return std::nullopt;
  }
}

}  // namespace

std::string_view aktion(const Fensternachricht& nachricht) { return AKTIONEN[nachricht.index()]; }

bool ist_fensterschema(const url::Url& adresse) { return adresse.schema() == FENSTERSCHEMA; }

std::optional<Fensternachricht> fensternachricht_lesen(const url::Url& adresse) {
  if (!ist_fensterschema(adresse)) return std::nullopt;
  const std::string& href = adresse.href();
  const std::size_t nach_schema = FENSTERSCHEMA.size() + 1;
  if (href.size() > nach_schema && href[nach_schema] == '/') return std::nullopt;
  if (adresse.fragment()) return std::nullopt;
  // The path must equal an action word exactly, including case.
  const auto wort = std::find(AKTIONEN.begin(), AKTIONEN.end(), adresse.pfad());
  if (wort == AKTIONEN.end()) return std::nullopt;
  return lesen(static_cast<std::size_t>(wort - AKTIONEN.begin()), adresse);
}

std::vector<url::Paar> abfrage_paare(const url::Url& adresse) {
  if (!adresse.query()) return {};
  return url::form_dekodieren(*adresse.query());
}

std::optional<std::vector<std::string>> abfrage_werte(
    const url::Url& adresse, std::initializer_list<std::string_view> schluessel) {
  std::vector<url::Paar> paare = abfrage_paare(adresse);
  // With the counts equal and each key found exactly once, no foreign name can be left over. For
  // keys h and s, "h=1&s=2&x=3" fails here, while "h=1&h=2" passes here and fails on the repeated
  // h.
  if (paare.size() != schluessel.size()) return std::nullopt;
  std::vector<std::string> werte;
  werte.reserve(schluessel.size());
  for (std::string_view name : schluessel) {
    const auto gleich = [&](const url::Paar& p) { return p.first == name; };
    const auto erstes = std::find_if(paare.begin(), paare.end(), gleich);
    if (erstes == paare.end()) return std::nullopt;
    if (std::find_if(erstes + 1, paare.end(), gleich) != paare.end()) return std::nullopt;
    // Only the value is moved out; the names stay intact for the searches of the remaining keys.
    werte.push_back(std::move(erstes->second));
  }
  return werte;
}

std::optional<Fensternachricht> ohne_abfrage(const url::Url& adresse, Fensternachricht nachricht) {
  if (adresse.query()) return std::nullopt;
  return nachricht;
}

// Pairs may come in any order, and one bad pair refuses the whole set.
std::optional<ErpFarben> erp_farben_lesen(const url::Url& adresse) {
  std::optional<bool> dunkel;
  ErpFarben farben;
  for (auto& paar : abfrage_paare(adresse)) {
    const std::string& name = paar.first;
    const std::string& wert = paar.second;
    if (name == "d") {
      // dunkel also records whether d was already seen, so a second d is refused even with the
      // same value.
      if (dunkel || wert.size() != 1) return std::nullopt;
      dunkel = null_oder_eins(wert);
      if (!dunkel) return std::nullopt;
      continue;
    }
    const auto feld = std::find_if(ERP_FELDER.begin(), ERP_FELDER.end(),
                                   [&](const ErpFeld& f) { return f.name == name; });
    if (feld == ERP_FELDER.end()) return std::nullopt;
    // The row number in ERP_FELDER is the slot number: "border" is row 4 and fills farben[4]. A
    // slot already filled means a repeated name.
    auto& platz = farben.farben[static_cast<std::size_t>(feld - ERP_FELDER.begin())];
    if (platz) return std::nullopt;
    platz = farbe_pruefen(wert);
    if (!platz) return std::nullopt;
  }
  // Only d is required; "d=1" alone gives a dark set with all ten slots empty.
  if (!dunkel) return std::nullopt;
  farben.dunkel = *dunkel;
  return farben;
}

// Upper case and bytes outside ASCII fail, as does an empty name.
bool ist_skin(std::string_view skin) {
  if (skin.empty() || skin.size() > MAX_SKIN) return false;
  for (char c : skin) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

// Nothing is converted: "#1a2b3c" passes, while "#1A2B3C" and the short form "#abc" are refused.
// Equal colours therefore always have equal text.
std::optional<std::string> farbe_pruefen(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  for (char c : text.substr(1)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  return std::string(text);
}

}  // namespace quorva::fensterrahmen
