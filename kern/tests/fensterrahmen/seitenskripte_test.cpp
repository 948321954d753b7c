/*
 * Checks the JavaScript texts from zustand_skript, emails_skript and thema_skript twice over: as
 * exact strings or fragments, and by running them in node and looking at what they did to a page.
 * For the second way a test fills a vector of Seite, hands it to in_node_ausfuehren as one batch
 * and gets one JSON result per page, so result i must belong to page i. sauber then looks for side
 * effects, and the test compares the recorded events, storage and dataset. feindliche_texte
 * supplies the awkward input, and empfangen tells how such a text should read once it has reached
 * the page.
 */
#include "fensterrahmen/fensternachricht.hpp"
#include "fensterrahmen/seitenskripte.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

extern char** environ;

namespace quorva::fensterrahmen {
namespace {

using anmeldung::Thema;
using nlohmann::json;

// Values that try to leave their string literal and call a canary.
const std::vector<std::string>& feindliche_texte() {
  // Built on the first call and returned by reference, so the tests can loop over it and index it
  // again later with the same positions. The entry with a NUL gives its length of 7, since
  // construction from a plain literal would stop after the first three characters.
  static const std::vector<std::string> texte{
      "\"+pwned()+\"",
      "\\\"+pwned()+\\\"",
      "ende\\",
      "'));pwned();//",
      "</script><script>pwned()</script>",
      "\u2028pwned()\u2029",
      "a\nb\r\tc\b\f\x01\x1f\x7f\x0b",
      std::string("nul\0nul", 7),
      "${pwned()}`",
      "*/pwned();/*",
      "\xF0\x9F\x98\x80 \xC3\xA4",
  };
  return texte;
}

// ---- evaluation in node ---------------------------------------------------------------------

struct Seite {
  // The tests fill this struct by position (skript, origin, href, storage, dataset), so a new
  // field belongs at the end, and reordering would put values in the wrong place.
  std::string skript;
  std::string origin = "https://erp.example";
  std::string href = "https://erp.example/start";
  // What localStorage and the root element's dataset hold before the script runs. Both start as
  // empty objects, not null, which stands for a fresh page.
  json storage = json::object();
  json dataset = json::object();
  bool ohneSpeicher = false;
};

// A file that cannot be opened gives an empty string and no error. in_node_ausfuehren notices it
// afterwards, because an empty text does not parse as a JSON array.
std::string datei_lesen(const std::string& pfad) {
  std::ifstream ein(pfad, std::ios::binary);
  std::stringstream s;
  s << ein.rdbuf();
  return s.str();
}

// Runs every page in a fresh context of the stand-in page and returns what each one did.
std::vector<json> in_node_ausfuehren(const std::vector<Seite>& seiten) {
  json faelle = json::array();
  for (const auto& s : seiten) {
    // These key names are the contract with the probe script, which gets the pages only through
    // this file.
    faelle.push_back({{"skript", s.skript}, {"origin", s.origin}, {"href", s.href},
                      {"storage", s.storage}, {"dataset", s.dataset},
                      {"ohneSpeicher", s.ohneSpeicher}});
  }
  // mkdtemp overwrites the six X in place, so the string must be writable, and afterwards it holds
  // the name of the real directory.
  std::string ordner = testing::TempDir() + "seitenprobe-XXXXXX";
  if (mkdtemp(ordner.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp";
    return {};
  }
  const std::string ein = ordner + "/faelle.json";
  const std::string aus = ordner + "/ergebnisse.json";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // node starts. dump throws on ill-formed UTF-8, so the scripts and origins put into a Seite must
  // already be valid.
  std::ofstream(ein, std::ios::binary) << faelle.dump();

  std::string node = QUORVA_NODE;
  if (node.empty()) {
    ADD_FAILURE() << "node was not found when the build was configured";
    return {};
  }
  std::string probe = QUORVA_SEITENPROBE;
  // The pointers refer to the strings above, which must stay alive and unchanged until the process
  // has been spawned. The list has to end with a null pointer.
  std::vector<char*> argv{node.data(), probe.data(), const_cast<char*>(ein.c_str()),
                          const_cast<char*>(aus.c_str()), nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number itself and, unlike posix_spawnp, does not search PATH, so
  // node has to be a usable path.
  if (posix_spawn(&pid, node.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    ADD_FAILURE() << "cannot start " << node;
    return {};
  }
  int status = 0;
  // Waits until node has ended; reading earlier could find the results missing or half written.
  waitpid(pid, &status, 0);
  // An expectation and not an early return, so that the files and the directory are still removed
  // after a failed run.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "node failed";
  // With exceptions switched off, a missing or broken results file becomes a discarded value,
  // which the is_array check below turns into a test failure.
  const json ergebnisse = json::parse(datei_lesen(aus), nullptr, false);
  std::remove(ein.c_str());
  std::remove(aus.c_str());
  rmdir(ordner.c_str());
  // One result per page is the rule that lets callers use the same index for both. On failure they
  // get an empty vector, which is why each test asserts the size before it indexes.
  if (!ergebnisse.is_array() || ergebnisse.size() != seiten.size()) {
    ADD_FAILURE() << "no results from node";
    return {};
  }
  return {ergebnisse.begin(), ergebnisse.end()};
}

// What a clean run looks like: no exception, no canary, no new global.
void sauber(const json& e, const std::string& was) {
  // All three keys must be present in the result, because operator[] on a const json cannot add a
  // missing one. The second argument only labels the failure message.
  EXPECT_TRUE(e["fehler"].is_null()) << was << ": " << e["fehler"];
  EXPECT_FALSE(e["gekapert"].get<bool>()) << was;
  // This catches a helper or variable that leaks out of a script, for instance if thema_skript
  // lost the function wrapped around setz, a and r.
  EXPECT_TRUE(e["neueGlobale"].empty()) << was << ": " << e["neueGlobale"];
}

// The text as a page receives it: ill-formed UTF-8 comes through as U+FFFD.
std::string empfangen(const std::string& text) { return json::parse(json_text(text)); }

// ---- the JSON strings ------------------------------------------------------------------------

TEST(JsonText, EscapesOnlyWhatRfc8259Requires) {
  struct Fall {
    std::string ein;
    std::string aus;
  };
  // JSON demands escapes only for the quote, the backslash and characters below 0x20. The row
  // starting with 0x7f therefore comes back unchanged, U+2028 and U+2029 included.
  const Fall faelle[] = {
      {"", "\"\""},
      {"a@b.de", "\"a@b.de\""},
      {"\"\\", "\"\\\"\\\\\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\0\x01\x0b\x1f", 4), "\"\\u0000\\u0001\\u000b\\u001f\""},
      {"\x7f/'<\u2028\u2029", "\"\x7f/'<\u2028\u2029\""},
      {"\xC3\xA4\xF0\x9F\x98\x80", "\"\xC3\xA4\xF0\x9F\x98\x80\""},
      // Ill-formed UTF-8: each bad byte becomes U+FFFD, the quote after it stays escaped.
      {"\xE2\"", "\"\xEF\xBF\xBD\\\"\""},
      {"\xFF\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(json_text(f.ein), f.aus) << testing::PrintToString(f.ein);
  }
}

TEST(Skripte, ExactTextsOfStateAndEmailEvents) {
  // An empty state still yields every key, with null for the missing system and version, so a
  // listener can read them without checking that they exist.
  EXPECT_EQ(zustand_skript({}),
            "window.dispatchEvent(new CustomEvent('quorva-fenster-zustand',{detail:{maximiert:false,"
            "tableiste:false,anderes:null,angemeldetBleiben:false,update:null}}))");
  // The system is one of a fixed set of words in single quotes, while the version is free text and
  // goes through JSON quoting, hence the double quotes.
  EXPECT_EQ(zustand_skript({true, true, System::test, true, "1.2.3"}),
            "window.dispatchEvent(new CustomEvent('quorva-fenster-zustand',{detail:{maximiert:true,"
            "tableiste:true,anderes:'test',angemeldetBleiben:true,update:\"1.2.3\"}}))");
  EXPECT_NE(zustand_skript({false, false, System::produktiv, false, {}}).find(",anderes:'produktiv',"),
            std::string::npos);
  // An empty list still sends an event, with an empty array as detail. The origin check comes
  // first, so a foreign page returns before anything is dispatched.
  EXPECT_EQ(emails_skript("https://erp.example", {}),
            "(function(){if(location.origin!==\"https://erp.example\")return;window.dispatchEvent("
            "new CustomEvent('quorva-fenster-emails',{detail:[]}))})()");
  EXPECT_NE(emails_skript("o", {"a@b.de", "c@d.de"}).find("{detail:[\"a@b.de\",\"c@d.de\"]}"),
            std::string::npos);
}

TEST(Skripte, ExactTextOfThemeScript) {
  // The last argument is spliced in as the literal after the exclamation mark. With true, the test
  // alt===v&&zeigt&&!true can never hold, so setz reports a change even when nothing differs. The
  // script dispatches the StorageEvent itself because browsers send it only to other documents of
  // the same origin, not to the one that wrote the value.
  EXPECT_EQ(
      thema_skript("https://erp.example", Thema::dark, "nacht-2", true),
      "(function(){try{if(location.origin!==\"https://erp.example\")return;var a=window.localStorage,"
      "r=document.documentElement;function setz(k,v,zeigt){var alt=a.getItem(k);if(alt===v&&zeigt&&!"
      "true)return false;if(alt!==v){if(v===null)a.removeItem(k);else a.setItem(k,v)}try{"
      "window.dispatchEvent(new StorageEvent('storage',{key:k,oldValue:alt,newValue:v,"
      "url:location.href,storageArea:a}))}catch(e){}return true}var t=\"dark\",s=\"nacht-2\","
      "d=r.dataset;if(setz('erp-theme',t,t===null?!('theme' in d):d.theme===t)){if(t==='light'||"
      "t==='dark')d.theme=t;else delete d.theme;window.dispatchEvent(new Event('erp:theme'))}"
      "if(s!==null&&setz('erp-skin',s,d.skin===s)){d.skin=s;window.dispatchEvent("
      "new Event('erp:skin'))}}catch(e){}})()");
}

TEST(Skripte, SkinNamesAndThemeValues) {
  EXPECT_TRUE(ist_skin("a"));
  EXPECT_TRUE(ist_skin("nacht-blau-2"));
  EXPECT_TRUE(ist_skin(std::string(40, 'z')));
  // Upper case, blanks, underscores, non-ASCII letters and the empty name are refused, and so are
  // 41 characters, where 40 still pass. thema_skript does not fail on such a name but writes
  // s=null, which makes the script skip the skin.
  const std::vector<std::string> keine{"", "Nacht", "a b", "a_b", "\xC3\xA4", std::string(41, 'z')};
  for (const auto& s : keine) {
    EXPECT_FALSE(ist_skin(s)) << s;
    EXPECT_NE(thema_skript("o", Thema::dark, s, false).find(",s=null,"), std::string::npos) << s;
  }
  EXPECT_NE(thema_skript("o", Thema::dark, {}, false).find(",s=null,"), std::string::npos);
  // The system theme becomes null and not a word; for the script null means removing the stored
  // value.
  EXPECT_NE(thema_skript("o", Thema::system, "x", false).find("var t=null,s=\"x\","),
            std::string::npos);
  EXPECT_NE(thema_skript("o", Thema::light, {}, true).find("var t=\"light\","), std::string::npos);
  EXPECT_NE(thema_skript("o", Thema::light, {}, true).find("&&zeigt&&!true)"), std::string::npos);
  EXPECT_NE(thema_skript("o", Thema::light, {}, false).find("&&zeigt&&!false)"), std::string::npos);
}

// ---- the scripts in a JavaScript engine ------------------------------------------------------

TEST(SkripteInNode, StateEventCarriesHostileVersionAsData) {
  // Positions matter below: 0 and 1 are the plain states, and the hostile text i sits at i + 2.
  std::vector<Seite> seiten;
  seiten.push_back({zustand_skript({})});
  seiten.push_back({zustand_skript({true, false, System::produktiv, true, "1.10.0"})});
  for (const auto& t : feindliche_texte()) {
    seiten.push_back({zustand_skript({false, true, System::test, false, t})});
  }
  const auto e = in_node_ausfuehren(seiten);
  ASSERT_EQ(e.size(), seiten.size());
  for (std::size_t i = 0; i < e.size(); ++i) {
    sauber(e[i], seiten[i].skript);
    ASSERT_EQ(e[i]["ereignisse"].size(), 1u) << seiten[i].skript;
    EXPECT_EQ(e[i]["ereignisse"][0]["type"], "quorva-fenster-zustand");
  }
  EXPECT_EQ(e[0]["ereignisse"][0]["detail"],
            json::parse(R"({"maximiert":false,"tableiste":false,"anderes":null,)"
                        R"("angemeldetBleiben":false,"update":null})"));
  EXPECT_EQ(e[1]["ereignisse"][0]["detail"],
            json::parse(R"({"maximiert":true,"tableiste":false,"anderes":"produktiv",)"
                        R"("angemeldetBleiben":true,"update":"1.10.0"})"));
  for (std::size_t i = 0; i < feindliche_texte().size(); ++i) {
    const json& d = e[i + 2]["ereignisse"][0]["detail"];
    // Equality with the received text shows that the version arrived whole, so escaping neither
    // cut it short nor changed it.
    EXPECT_EQ(d["update"], empfangen(feindliche_texte()[i])) << seiten[i + 2].skript;
    EXPECT_EQ(d["anderes"], "test");
    EXPECT_EQ(d["tableiste"], true);
  }
}

TEST(SkripteInNode, EmailEventOnlyInItsOriginWithHostileAddressesAsData) {
  std::vector<std::string> liste = feindliche_texte();
  // The byte 0xFF is never valid in UTF-8, so this address should arrive as U+FFFD followed by
  // @kaputt.de.
  liste.push_back("\xFF@kaputt.de");
  const std::string ursprung = "https://erp.example";
  std::vector<Seite> seiten;
  seiten.push_back({emails_skript(ursprung, liste)});
  seiten.push_back({emails_skript(ursprung, {})});
  Seite fremd{emails_skript(ursprung, liste)};
  fremd.origin = "https://andere.example";
  seiten.push_back(fremd);
  // A hostile origin text is only ever compared, never run.
  for (const auto& t : feindliche_texte()) {
    Seite s{emails_skript(t, {"a@b.de"})};
    // The page gets the very origin that the script's literal should decode to. The comparison
    // must then succeed and the event must fire; a wrongly escaped literal would show up as a
    // missing event.
    s.origin = empfangen(t);
    seiten.push_back(s);
  }
  const auto e = in_node_ausfuehren(seiten);
  ASSERT_EQ(e.size(), seiten.size());
  for (std::size_t i = 0; i < e.size(); ++i) sauber(e[i], seiten[i].skript);

  json erwartet = json::array();
  for (const auto& t : liste) erwartet.push_back(empfangen(t));
  ASSERT_EQ(e[0]["ereignisse"].size(), 1u);
  EXPECT_EQ(e[0]["ereignisse"][0]["type"], "quorva-fenster-emails");
  EXPECT_EQ(e[0]["ereignisse"][0]["detail"], erwartet);
  ASSERT_EQ(e[1]["ereignisse"].size(), 1u);
  EXPECT_EQ(e[1]["ereignisse"][0]["detail"], json::array());
  EXPECT_TRUE(e[2]["ereignisse"].empty());
  for (std::size_t i = 3; i < e.size(); ++i) {
    ASSERT_EQ(e[i]["ereignisse"].size(), 1u) << seiten[i].skript;
    EXPECT_EQ(e[i]["ereignisse"][0]["detail"], json::array({"a@b.de"}));
  }
}

TEST(SkripteInNode, ThemeScriptTakesOverThemeAndSkin) {
  const std::string o = "https://erp.example";
  std::vector<Seite> seiten;
  // 0: dark with a skin on a fresh page.
  seiten.push_back({thema_skript(o, Thema::dark, "nacht", false)});
  // 1: system removes the stored theme and data-theme, keeps the skin (no skin given).
  seiten.push_back({thema_skript(o, Thema::system, {}, false), o, o + "/",
                    {{"erp-theme", "dark"}, {"erp-skin", "alt"}}, {{"theme", "dark"}, {"skin", "alt"}}});
  // 2: page already stores and shows dark/nacht, no force: nothing happens.
  seiten.push_back({thema_skript(o, Thema::dark, "nacht", false), o, o + "/",
                    {{"erp-theme", "dark"}, {"erp-skin", "nacht"}}, {{"theme", "dark"}, {"skin", "nacht"}}});
  // 3: the same page with force: both storage events and both page events again.
  seiten.push_back({thema_skript(o, Thema::dark, "nacht", true), o, o + "/",
                    {{"erp-theme", "dark"}, {"erp-skin", "nacht"}}, {{"theme", "dark"}, {"skin", "nacht"}}});
  // 4: stored value matches but the page does not show it: applied without force.
  seiten.push_back({thema_skript(o, Thema::light, {}, false), o, o + "/",
                    {{"erp-theme", "light"}}, json::object()});
  // 5: an invalid skin leaves the page's skin alone.
  seiten.push_back({thema_skript(o, Thema::light, "Nacht Blau", false), o, o + "/",
                    {{"erp-skin", "alt"}}, {{"skin", "alt"}}});
  // 6: another origin: nothing.
  Seite fremd{thema_skript(o, Thema::dark, "nacht", true)};
  fremd.origin = "https://andere.example";
  seiten.push_back(fremd);
  // 7: storage not available: silent.
  Seite ohne{thema_skript(o, Thema::dark, "nacht", true)};
  ohne.ohneSpeicher = true;
  seiten.push_back(ohne);
  // 8: system on a page without a theme, no force: nothing to do.
  seiten.push_back({thema_skript(o, Thema::system, {}, false)});

  const auto e = in_node_ausfuehren(seiten);
  ASSERT_EQ(e.size(), seiten.size());
  for (std::size_t i = 0; i < e.size(); ++i) sauber(e[i], std::to_string(i));

  // Event types of page i in the order they were dispatched, so the comparisons below check order
  // as well as number.
  const auto typen = [&](std::size_t i) {
    std::vector<std::string> t;
    for (const auto& ev : e[i]["ereignisse"]) t.push_back(ev["type"]);
    return t;
  };
  using V = std::vector<std::string>;

  // setz sends the storage event before it returns true, and only then does the script set the
  // dataset and send the page event. Theme comes before skin.
  EXPECT_EQ(typen(0), (V{"storage", "erp:theme", "storage", "erp:skin"}));
  EXPECT_EQ(e[0]["storage"], json({{"erp-theme", "dark"}, {"erp-skin", "nacht"}}));
  EXPECT_EQ(e[0]["dataset"], json({{"theme", "dark"}, {"skin", "nacht"}}));
  const json& st = e[0]["ereignisse"][0];
  EXPECT_EQ(st["key"], "erp-theme");
  EXPECT_TRUE(st["oldValue"].is_null());
  EXPECT_EQ(st["newValue"], "dark");
  EXPECT_EQ(st["url"], o + "/start");
  EXPECT_EQ(st["eigenerSpeicher"], true);

  // t is null here, so the stored "dark" is removed and data-theme deleted. s is null too, so the
  // skin branch is never entered.
  EXPECT_EQ(typen(1), (V{"storage", "erp:theme"}));
  EXPECT_EQ(e[1]["ereignisse"][0]["oldValue"], "dark");
  EXPECT_TRUE(e[1]["ereignisse"][0]["newValue"].is_null());
  EXPECT_EQ(e[1]["storage"], json({{"erp-skin", "alt"}}));
  EXPECT_EQ(e[1]["dataset"], json({{"skin", "alt"}}));

  // Stored and shown values both match and force is off, so setz returns false before any event,
  // once for the theme and once for the skin.
  EXPECT_TRUE(typen(2).empty());
  EXPECT_EQ(typen(3), (V{"storage", "erp:theme", "storage", "erp:skin"}));
  EXPECT_EQ(e[3]["storage"], json({{"erp-theme", "dark"}, {"erp-skin", "nacht"}}));

  // Nothing is written, because "light" is already stored, but the dataset lacks the theme. That
  // makes zeigt false, so the events are still sent and the dataset is filled.
  EXPECT_EQ(typen(4), (V{"storage", "erp:theme"}));
  EXPECT_EQ(e[4]["dataset"], json({{"theme", "light"}}));

  EXPECT_EQ(typen(5), (V{"storage", "erp:theme"}));
  EXPECT_EQ(e[5]["storage"], json({{"erp-theme", "light"}, {"erp-skin", "alt"}}));
  EXPECT_EQ(e[5]["dataset"], json({{"theme", "light"}, {"skin", "alt"}}));

  EXPECT_TRUE(typen(6).empty());
  EXPECT_EQ(e[6]["storage"], json::object());
  // Failing storage access is caught by the script's outer try, so sauber sees no exception
  // either.
  EXPECT_TRUE(typen(7).empty());
  // getItem gives null, which equals t, and a dataset without a theme counts as showing the system
  // theme.
  EXPECT_TRUE(typen(8).empty());
}

TEST(SkripteInNode, HostileOriginNeverBreaksTheThemeScript) {
  std::vector<Seite> seiten;
  for (const auto& t : feindliche_texte()) {
    Seite s{thema_skript(t, Thema::dark, "nacht", false)};
    s.origin = empfangen(t);
    seiten.push_back(s);
  }
  const auto e = in_node_ausfuehren(seiten);
  ASSERT_EQ(e.size(), seiten.size());
  for (std::size_t i = 0; i < e.size(); ++i) {
    sauber(e[i], seiten[i].skript);
    // The pages start with empty storage, so these values prove that the origin comparison
    // succeeded and the script ran to its end.
    EXPECT_EQ(e[i]["storage"], json({{"erp-theme", "dark"}, {"erp-skin", "nacht"}}));
  }
}

}  // namespace
}  // namespace quorva::fensterrahmen
