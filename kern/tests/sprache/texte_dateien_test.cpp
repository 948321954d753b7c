// Checks of the two embedded text documents, and of the consistency check itself on small
// broken documents.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "feste_texte.hpp"
#include "json/json_streng.hpp"
#include "sprache/sprachen.hpp"
#include "sprache/tabelle.hpp"
#include "texte.hpp"  // the embedded documents
#include "texte_pruefen.hpp"

namespace quorva::sprache {
namespace {

using pruefung::texte_pruefen;
using Dokument = nlohmann::ordered_json;

// Finds an embedded document by its exact path. The failure is recorded without ending the test,
// since a function that returns a value cannot use a fatal assertion; the caller then gets an
// empty view.
std::string_view eingebettet(std::string_view pfad) {
  for (const auto& datei : eingebettet::texte()) {
    if (datei.pfad == pfad) return datei.daten;
  }
  ADD_FAILURE() << pfad << " not embedded";
  return {};
}

// Read strictly, so that a key written twice is refused rather than silently merged.
Dokument streng_lesen(std::string_view text) {
  json::Regeln regeln;
  regeln.namen_ueberall_eindeutig = true;
  auto wert = json::json_streng_lesen(text, regeln);
  EXPECT_TRUE(wert.ok()) << (wert.ok() ? "" : wert.fehler().text);
  // A refused text yields a null document, so callers go on to their own checks with no languages
  // in it. Moving the value out is allowed only after ok() has been tested.
  return wert.ok() ? std::move(wert).wert() : Dokument();
}

// Joins the reports with one newline after each, so a failed check prints them all; no reports
// give an empty string.
std::string zeilen(const std::vector<std::string>& maengel) {
  std::string aus;
  for (const auto& m : maengel) aus += m + "\n";
  return aus;
}

TEST(TexteDateien, SeitentexteSindVollstaendigUndGleichGebaut) {
  // The fixed count makes adding or removing a key a deliberate change here too. A wrong count
  // ends the test before the document is read.
  ASSERT_EQ(pruefung::TEXTE_SCHLUESSEL.size(), 172u);
  const Dokument dok = streng_lesen(eingebettet("texte.json"));
  const auto maengel = texte_pruefen(dok, pruefung::TEXTE_SCHLUESSEL);
  EXPECT_TRUE(maengel.empty()) << zeilen(maengel);
}

TEST(TexteDateien, HuellentexteSindVollstaendigUndGleichGebaut) {
  ASSERT_EQ(pruefung::HUELLE_SCHLUESSEL.size(), 10u);
  const Dokument dok = streng_lesen(eingebettet("texte-huelle.json"));
  const auto maengel = texte_pruefen(dok, pruefung::HUELLE_SCHLUESSEL);
  EXPECT_TRUE(maengel.empty()) << zeilen(maengel);
}

// The shell texts fill gaps in the page texts and never overwrite them, so a key in both documents
// would leave the shell's text for it unreachable in that language.
TEST(TexteDateien, KeinSchluesselInBeidenDokumenten) {
  for (const auto h : pruefung::HUELLE_SCHLUESSEL) {
    for (const auto t : pruefung::TEXTE_SCHLUESSEL) EXPECT_NE(h, t);
  }
}

TEST(TexteDateien, FesteDeutscheUndEnglischeTexte) {
  const Dokument seite = streng_lesen(eingebettet("texte.json"));
  const Dokument huelle = streng_lesen(eingebettet("texte-huelle.json"));
  // The lambda returns nothing because ASSERT_TRUE leaves the enclosing function with a plain
  // return.
  const auto pruefen = [](const Dokument& dok, std::span<const pruefung::FesterText> feste) {
    for (const auto& f : feste) {
      const std::string k(f.schluessel);
      // Checked first because operator[] on a const document must not be given a key that is
      // absent.
      ASSERT_TRUE(dok["de"].contains(k)) << k;
      ASSERT_TRUE(dok["en"].contains(k)) << k;
      EXPECT_EQ(dok["de"][k].get<std::string>(), f.de) << k;
      EXPECT_EQ(dok["en"][k].get<std::string>(), f.en) << k;
      // The shell's own lookup gives the same texts.
      EXPECT_EQ(text_holen("de", f.schluessel), f.de) << k;
      EXPECT_EQ(text_holen("en", f.schluessel), f.en) << k;
    }
  };
  pruefen(seite, pruefung::TEXTE_FEST);
  pruefen(huelle, pruefung::HUELLE_FEST);
}

TEST(TexteDateien, JedeSpracheTraegtJedenSchluesselImNachschlagen) {
  for (const auto sprache : SPRACHEN) {
    for (const auto k : pruefung::TEXTE_SCHLUESSEL) {
      // The two at() calls throw if the language or the key is absent. text_holen alone would hide
      // such a gap by falling back to the English or German text.
      const std::string& eigen = texte_laden().at(std::string(sprache)).at(std::string(k));
      EXPECT_EQ(text_holen(sprache, k), eigen);
    }
    for (const auto k : pruefung::HUELLE_SCHLUESSEL) {
      // A lookup that finds nothing returns the key itself, so a different result means a text was
      // found, be it the language's own or a fallback. Completeness per language is checked on the
      // document above.
      EXPECT_NE(text_holen(sprache, k), k) << sprache << " " << k;
    }
  }
}

TEST(TexteDateien, RoheBytesSindDieSeitentexte) {
  const std::string_view roh = texte_json();
  EXPECT_EQ(roh, eingebettet("texte.json"));
  // The size of a JSON object is its number of members, here one per language.
  EXPECT_EQ(nlohmann::json::parse(roh).size(), SPRACHEN.size());
}

// A sound small document over two keys, for the defect cases below.
constexpr std::array<std::string_view, 2> KLEINE_SCHLUESSEL{"a.titel", "a.text"};

// Languages and keys are inserted in the order of SPRACHEN and KLEINE_SCHLUESSEL, and ordered_json
// keeps that order, which texte_pruefen checks. Each defect case starts from this document.
Dokument kleines_dokument() {
  Dokument dok = Dokument::object();
  for (const auto s : SPRACHEN) {
    Dokument karte = Dokument::object();
    karte["a.titel"] = "Titel " + std::string(s);
    // The marks stand as name, n in the text but are reported sorted as {n,name}, so a translation
    // may place them in another order.
    karte["a.text"] = "{name} und {n} " + std::string(s);
    dok[std::string(s)] = karte;
  }
  return dok;
}

TEST(TextePruefen, GesundesDokumentOhneMaengel) {
  const auto maengel = texte_pruefen(kleines_dokument(), KLEINE_SCHLUESSEL);
  EXPECT_TRUE(maengel.empty()) << zeilen(maengel);
}

TEST(TextePruefen, JederMangelWirdGemeldet) {
  struct Fall {
    const char* name;
    // Changes the document in place to bring in one defect.
    std::function<void(Dokument&)> verderben;
    std::string_view meldung;  // part of the expected report
  };
  const std::vector<Fall> faelle = {
      {"key missing", [](Dokument& d) { d["fr"].erase("a.text"); }, "fr: key a.text missing"},
      {"key order", [](Dokument& d) {
         // Assigning to an existing key keeps its position, so the order can be changed only by
         // building a new object. Here a.text comes to stand at position 0, where a.titel is
         // expected.
         Dokument karte = Dokument::object();
         karte["a.text"] = d["cs"]["a.text"];
         karte["a.titel"] = d["cs"]["a.titel"];
         d["cs"] = karte;
       }, "cs: key a.titel not at position 0"},
      {"extra key", [](Dokument& d) { d["es"]["a.mehr"] = "x"; }, "es: unexpected key a.mehr"},
      {"empty text", [](Dokument& d) { d["pt"]["a.titel"] = ""; }, "pt: a.titel is empty"},
      {"not a text", [](Dokument& d) { d["en"]["a.titel"] = 5; }, "en: a.titel is not a text"},
      {"placeholder renamed", [](Dokument& d) { d["zh"]["a.text"] = "{nme} {n}"; },
       "zh: a.text has placeholders {n,nme}, German has {n,name}"},
      {"placeholder dropped", [](Dokument& d) { d["en"]["a.text"] = "{name}"; },
       "en: a.text has placeholders {name}, German has {n,name}"},
      {"placeholder added", [](Dokument& d) { d["fr"]["a.titel"] = "Titre {x}"; },
       "fr: a.titel has placeholders {x}, German has {}"},
      {"language missing", [](Dokument& d) { d.erase("cs"); }, "languages are not"},
      {"language added", [](Dokument& d) { d["it"] = d["de"]; }, "languages are not"},
      {"language order", [](Dokument& d) {
         Dokument neu = Dokument::object();
         for (const auto s : {"en", "de", "es", "fr", "cs", "pt", "zh"}) neu[s] = d[s];
         d = neu;
       }, "languages are not"},
      {"language not an object", [](Dokument& d) { d["pt"] = "x"; }, "pt: not an object"},
      {"German missing", [](Dokument& d) { d.erase("de"); }, "de: missing"},
      {"not an object", [](Dokument& d) { d = Dokument::array(); }, "document is not an object"},
  };
  for (const auto& f : faelle) {
    // A fresh document for each case keeps the defects from adding up.
    Dokument dok = kleines_dokument();
    f.verderben(dok);
    const auto maengel = texte_pruefen(dok, KLEINE_SCHLUESSEL);
    bool gefunden = false;
    // One defect may cause several reports, so it is enough that one of them contains the expected
    // part.
    for (const auto& m : maengel) gefunden = gefunden || m.find(f.meldung) != std::string::npos;
    EXPECT_TRUE(gefunden) << f.name << ":\n" << zeilen(maengel);
  }
}

// The sound document has two keys per language, so against three expected keys even German is
// reported, although the languages agree with each other.
TEST(TextePruefen, AndereSchluesselzahlWirdGemeldet) {
  constexpr std::array<std::string_view, 3> drei{"a.titel", "a.text", "a.mehr"};
  const auto maengel = texte_pruefen(kleines_dokument(), drei);
  ASSERT_FALSE(maengel.empty());
  EXPECT_NE(zeilen(maengel).find("de: 2 keys, expected 3"), std::string::npos) << zeilen(maengel);
}

TEST(TextePruefen, DoppelterSchluesselWirdBeimLesenAbgelehnt) {
  json::Regeln regeln;
  regeln.namen_ueberall_eindeutig = true;
  // The repeated name sits inside "de", not at the top level, so this shows that the rule reaches
  // nested objects.
  EXPECT_FALSE(json::json_streng_lesen(R"({"de": {"a": "x", "a": "y"}})", regeln).ok());
}

}  // namespace
}  // namespace quorva::sprache
