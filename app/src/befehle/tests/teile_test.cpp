// The pure parts of the command layer: names, arguments, the page gate's decision, the retry
// target and the command pool.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "befehle/argumente.hpp"
#include "befehle/befehlspool.hpp"
#include "befehle/befehlstabelle.hpp"
#include "befehle/seitentor.hpp"
#include "befehle/systembefehle.hpp"
#include "konfiguration/zugriff.hpp"

using namespace quorva;
using namespace quorva::befehle;

TEST(Befehlstabelle, JederNameDerZugriffstabelleIstGenauEinBefehl) {
  ASSERT_EQ(konfiguration::BEFEHLE.size(), ANZAHL_BEFEHLE);
  for (const auto name : konfiguration::BEFEHLE) {
    const auto b = befehl_finden(name);
    ASSERT_TRUE(b) << name;
    EXPECT_EQ(befehlsname(*b), name);
  }
  for (const std::string_view falsch : {"quorva_info ", "QUORVA_INFO", "quorva_inf", "quorva_infoo", " quorva_info",
                                        "quorva_Info", "", "quorva_", "quorva_tab_neu\n"})
    EXPECT_FALSE(befehl_finden(falsch)) << falsch;
  EXPECT_EQ(seitencode(Befehl::hintergrund), 17);
  EXPECT_EQ(seitencode(Befehl::update_installieren), 20);
  EXPECT_FALSE(seitencode(Befehl::druck_status));
  EXPECT_FALSE(seitencode(Befehl::druck_drucken));
}

TEST(Argumente, IdUndIndexNachDerZahlSchrift) {
  struct Fall {
    const char* text;
    std::optional<std::uint32_t> id;
    std::optional<std::uint64_t> index;
  };
  const Fall faelle[] = {
      {R"({"id":0,"index":0})", 0, 0},
      {R"({"id":4294967295,"index":18446744073709551615})", 4294967295u, 18446744073709551615ull},
      {R"({"id":4294967296,"index":4294967296})", std::nullopt, 4294967296ull},
      {R"({"id":-1,"index":-1})", std::nullopt, std::nullopt},
      {R"({"id":1.0,"index":1.0})", std::nullopt, std::nullopt},
      {R"({"id":2.5,"index":1.5})", std::nullopt, std::nullopt},
      {R"({"id":1e2,"index":1E0})", std::nullopt, std::nullopt},
      {R"({"id":"1","index":"1"})", std::nullopt, std::nullopt},
      {R"({"id":null,"index":true})", std::nullopt, std::nullopt},
      {R"({"index":18446744073709551616})", std::nullopt, std::nullopt},
      {R"({"andere":1})", std::nullopt, std::nullopt},
  };
  for (const auto& f : faelle) {
    auto a = argumente_lesen("quorva_tab_verschieben", f.text);
    ASSERT_TRUE(a) << f.text;
    const auto id = arg_id(*a, "quorva_tab_verschieben");
    const auto index = arg_index(*a, "quorva_tab_verschieben");
    EXPECT_EQ(id.ok(), f.id.has_value()) << f.text;
    if (id && f.id) {
      EXPECT_EQ(*id, *f.id);
    }
    EXPECT_EQ(index.ok(), f.index.has_value()) << f.text;
    if (index && f.index) {
      EXPECT_EQ(*index, *f.index);
    }
  }
  const auto fehler = arg_id(*argumente_lesen("quorva_tab_aktivieren", R"({"id":-1})"), "quorva_tab_aktivieren");
  ASSERT_FALSE(fehler);
  EXPECT_NE(fehler.fehler().find("id"), std::string::npos);
  EXPECT_NE(fehler.fehler().find("quorva_tab_aktivieren"), std::string::npos);
}

TEST(Argumente, DasObjektSelbst) {
  // A repeated member, too deep a text, no object, no JSON: the arguments cannot be read.
  std::string tief = R"({"system":)";
  for (int i = 0; i < 40; ++i) tief += "[";
  for (int i = 0; i < 40; ++i) tief += "]";
  tief += "}";
  for (const std::string& text : {std::string(R"({"system":"test","system":"produktiv"})"), tief,
                                  std::string(R"(["system"])"), std::string("\"produktiv\""), std::string("{"),
                                  std::string("\xEF\xBB\xBF{}"), std::string("")})
    EXPECT_FALSE(argumente_lesen("quorva_waehlen", text)) << text;
  // Members a command does not name are ignored; null arguments have no members.
  auto a = argumente_lesen("quorva_waehlen", R"({"system":"test","x":{"y":1,"y":2}})");
  ASSERT_TRUE(a);
  EXPECT_EQ(*arg_text(*a, "system", "quorva_waehlen"), "test");
  auto leer = argumente_lesen("quorva_waehlen", "null");
  ASSERT_TRUE(leer);
  EXPECT_FALSE(arg_text(*leer, "system", "quorva_waehlen"));
  EXPECT_FALSE(arg_text(*argumente_lesen("quorva_waehlen", R"({"system":1})"), "system", "quorva_waehlen"));
}

TEST(Argumente, Einstellungseingabe) {
  const auto lesen = [](const std::string& text) -> AErgebnis<Eingabe> {
    auto a = argumente_lesen("quorva_einstellungen_speichern", text, true);
    if (!a) return fehlschlag(a.fehler());
    return arg_eingabe(*a, "quorva_einstellungen_speichern");
  };
  auto leer = lesen(R"({"einstellungen":{"test":"t"}})");
  ASSERT_TRUE(leer);
  EXPECT_EQ(*leer, (Eingabe{"", "t", false, std::nullopt, std::nullopt}));
  auto voll = lesen(R"({"einstellungen":{"produktiv":"p","testAnbieten":true,"drucker":[1,{"a":null}],"angemeldetBleiben":false,"x":5}})");
  ASSERT_TRUE(voll);
  EXPECT_EQ(voll->produktiv, "p");
  EXPECT_TRUE(voll->testAnbieten);
  EXPECT_EQ(voll->drucker, json::Wert::parse(R"([1,{"a":null}])"));
  EXPECT_EQ(voll->angemeldetBleiben, false);
  auto nullen = lesen(R"({"einstellungen":{"drucker":null,"angemeldetBleiben":null}})");
  ASSERT_TRUE(nullen);
  EXPECT_FALSE(nullen->drucker);
  EXPECT_FALSE(nullen->angemeldetBleiben);
  for (const char* falsch : {R"({"einstellungen":{"testAnbieten":null}})", R"({"einstellungen":{"produktiv":null}})",
                             R"({"einstellungen":{"test":1}})", R"({"einstellungen":{"angemeldetBleiben":"ja"}})",
                             R"({"einstellungen":{"produktiv":"a","produktiv":"b"}})", R"({"einstellungen":[]})",
                             R"({"einstellungen":null})", R"({})"})
    EXPECT_FALSE(lesen(falsch)) << falsch;
}

namespace {
std::optional<url::Url> u(const char* text) { return url::parsen(text); }
}  // namespace

TEST(Seitentor, SeiteArtFensterUndCode) {
  using huelle::EinstellungenZuordnung;
  using huelle::LeisteZuordnung;
  using huelle::TabZuordnung;
  struct Fall {
    const char* adresse;
    std::optional<huelle::WebviewZuordnung> besitzer;
    std::optional<std::string> fenster;
    std::uint8_t code;
    bool erlaubt;
  };
  const TabZuordnung tab{"main", 1};
  const Fall faelle[] = {
      {"quorva://lokal/auswahl.html?lang=de", tab, "main", 17, true},
      {"quorva://lokal/auswahl.html", tab, "main", 4, true},
      {"quorva://lokal/auswahl.html", tab, "main", 6, false},
      {"quorva://lokal/fehler.html?kind=tls", tab, "main", 6, true},
      {"quorva://lokal/fehler.html", tab, "main", 17, false},
      {"quorva://lokal/fehler.html#x", tab, "main", 0, true},
      {"quorva://lokal/fehler.html", tab, "erp-2", 6, false},        // held by another window
      {"quorva://lokal/fehler.html", tab, std::nullopt, 6, false},   // no window
      {"quorva://lokal/fehler.html", std::nullopt, "main", 6, false},  // no owner
      {"https://erp.example/fehler.html", tab, "main", 6, false},    // same path elsewhere
      {"quorva://lokal:1/fehler.html", tab, "main", 6, false},
      {"quorva://lokal/tabs.html", tab, "main", 8, false},           // tab bar page in a tab
      {"quorva://lokal/tabs.html", LeisteZuordnung{"main"}, "main", 8, true},
      {"quorva://lokal/tabs.html", LeisteZuordnung{"main"}, "main", 0, false},
      {"quorva://lokal/einstellungen.html?modus=erst", tab, "main", 2, true},
      {"quorva://lokal/einstellungen.html?modus=erst", tab, "main", 18, false},
      {"quorva://lokal/einstellungen.html", tab, "main", 0, false},  // settings form in a tab
      {"quorva://lokal/einstellungen.html", EinstellungenZuordnung{}, "einstellungen", 18, true},
      {"quorva://lokal/einstellungen.html?a=1&modus=erst", EinstellungenZuordnung{}, "einstellungen", 0, false},
      {"quorva://lokal/einstellungen.html", EinstellungenZuordnung{}, "main", 0, false},
  };
  for (const auto& f : faelle)
    EXPECT_EQ(seite_erlaubt(u(f.adresse), f.besitzer, f.fenster, f.code), f.erlaubt)
        << f.adresse << " code " << int(f.code) << " fenster " << f.fenster.value_or("-");
  EXPECT_FALSE(seite_erlaubt(std::nullopt, tab, "main", 0));
  EXPECT_EQ(sperrtext(u("quorva://lokal/einstellungen.html?modus=erst#x")), "bruecke quorva://lokal/einstellungen.html");
  EXPECT_EQ(sperrtext(u("https://erp.example:8443/fehler.html?x")), "bruecke https://erp.example:8443/fehler.html");
  EXPECT_EQ(sperrtext(std::nullopt), "bruecke (ungültige Adresse)");

  const Ergebnis<huelle::WebviewZuordnung, std::string> leiste = huelle::WebviewZuordnung(LeisteZuordnung{"erp-3"});
  EXPECT_EQ(*fenster_des_aufrufers(leiste), "erp-3");
  const Ergebnis<huelle::WebviewZuordnung, std::string> tab_tor = huelle::WebviewZuordnung(tab);
  EXPECT_EQ(fenster_des_aufrufers(tab_tor).fehler(), "nicht erlaubt");
}

TEST(Retryziel, FehlgeschlageneAdresseNurAufDemEigenenSystem) {
  EXPECT_EQ(retry_ziel("https://erp.example", u("https://erp.example/a/b?q=1#f"))->href(), "https://erp.example/a/b?q=1#f");
  EXPECT_EQ(retry_ziel("https://erp.example", u("https://anders.example/a"))->href(), "https://erp.example/");
  EXPECT_EQ(retry_ziel("https://erp.example", u("http://erp.example/a"))->href(), "https://erp.example/");
  EXPECT_EQ(retry_ziel("https://erp.example:8443", std::nullopt)->href(), "https://erp.example:8443/");
  EXPECT_FALSE(retry_ziel("kein url", std::nullopt));
}

TEST(Befehlspool, EineWartendeAufgabeHaeltKeineAndereAuf) {
  std::promise<void> freigabe;
  std::shared_future<void> frei = freigabe.get_future().share();
  std::atomic<int> fertig{0};
  {
    Befehlspool pool;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(pool.starten([frei, &fertig] { frei.wait(); ++fertig; }));
    std::promise<void> vierte;
    auto vierte_fertig = vierte.get_future();
    ASSERT_TRUE(pool.starten([&vierte] { vierte.set_value(); }));
    EXPECT_EQ(vierte_fertig.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    freigabe.set_value();
  }
  EXPECT_EQ(fertig.load(), 3);
}

TEST(Befehlspool, FreieThreadsWerdenWiederVerwendetUndDieGrenzeHaelt) {
  Befehlspool pool(2);
  for (int i = 0; i < 20; ++i) {
    std::promise<void> p;
    auto f = p.get_future();
    ASSERT_TRUE(pool.starten([&p] { p.set_value(); }));
    f.wait();
  }
  EXPECT_LE(pool.threads(), 2u);
  std::promise<void> freigabe;
  std::shared_future<void> frei = freigabe.get_future().share();
  std::atomic<int> fertig{0};
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(pool.starten([frei, &fertig] { frei.wait(); ++fertig; }));
  EXPECT_EQ(pool.threads(), 2u);
  freigabe.set_value();
  while (fertig.load() < 5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
