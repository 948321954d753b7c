/*
 * Fixes how the settings file is read, written and loaded from a folder. Reading has two levels of
 * failure: a file that is no strict JSON object gives the defaults with angemeldetBleiben off,
 * while a wrong field in a sound object falls back alone. Writing leaves out or nulls what is at
 * its default, and reading that text must give the same record again. The last part works on real
 * files in a temporary folder and requires that loading changes nothing there.
 */
#include "einstellungen/einstellungen.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "regeln/regeln.hpp"

namespace fs = std::filesystem;
using namespace quorva::einstellungen;
using quorva::druck::Versanddrucker;

namespace {

// Both addresses are already in normal form, without a trailing slash, path or capitals. The
// reader drops other forms, so changing these constants can break many of the cases.
const std::string P = "https://erp.firma.de";
const std::string T = "https://test.firma.de";

// Passes the text as a successful read; the same function also takes a failed one, as the test
// with the error codes shows.
Einstellungen lesen(const std::string& text) { return einstellungen_lesen(std::string(text)); }

// What a damaged file must give. Only angemeldetBleiben differs from the defaults: the file may
// have held a false that can no longer be read, and the default true would override that choice.
Einstellungen standard_geschaedigt() {
  Einstellungen e;
  e.angemeldetBleiben = false;
  return e;
}

// Puts the given JSON into an otherwise empty settings object. The text need not be an object, so
// wrong types can be passed too.
std::optional<Fensterplatz> fenster(const std::string& objekt) {
  return lesen("{\"fenster\":" + objekt + "}").fenster;
}

}  // namespace

TEST(EinstellungenLesen, GanzeDatei) {
  const Einstellungen standard;
  struct Fall { std::string name; std::string datei; Einstellungen erwartet; };
  Einstellungen voll;
  voll.server = P;
  voll.testserver = T;
  voll.testAnbieten = true;
  voll.fenster = Fensterplatz{-50, 10, 1024, 768, true};
  voll.angemeldetBleiben = false;
  voll.drucker.a4 = "Laser";
  // The cases up to "Text danach" are no strict JSON object and must switch angemeldetBleiben off;
  // a byte order mark, a duplicate key and trailing text count as such damage. From "leeres
  // Objekt" on the file is sound, so wrong types and nulls leave the defaults, with
  // angemeldetBleiben on.
  const std::vector<Fall> faelle = {
      {"leer", "", standard_geschaedigt()},
      {"nur Leerraum", " \n", standard_geschaedigt()},
      {"kein JSON", "server=https://erp.firma.de", standard_geschaedigt()},
      {"abgeschnitten", "{\"server\": \"" + P + "\", \"angemeldetBleiben\": fal", standard_geschaedigt()},
      {"Feld", "[]", standard_geschaedigt()},
      {"Zahl", "42", standard_geschaedigt()},
      {"null", "null", standard_geschaedigt()},
      {"BOM", "\xEF\xBB\xBF{\"server\":\"" + P + "\"}", standard_geschaedigt()},
      {"doppelter Schlüssel", "{\"angemeldetBleiben\":false,\"angemeldetBleiben\":true}", standard_geschaedigt()},
      {"Text danach", "{\"server\":\"" + P + "\"}x", standard_geschaedigt()},
      {"leeres Objekt", "{}", standard},
      {"alle Felder",
       "{\"server\":\"" + P + "\",\"testserver\":\"" + T + "\",\"testAnbieten\":true,"
       "\"fenster\":{\"x\":-50,\"y\":10,\"width\":1024,\"height\":768,\"maximiert\":true},"
       "\"angemeldetBleiben\":false,\"drucker\":{\"a4\":\"Laser\"},\"unbekannt\":{\"a\":[1]}}",
       voll},
      {"falsche Typen",
       "{\"server\":1,\"testserver\":[],\"testAnbieten\":\"true\",\"fenster\":[],"
       "\"angemeldetBleiben\":\"false\",\"drucker\":\"Laser\"}",
       standard},
      {"null überall",
       "{\"server\":null,\"testserver\":null,\"testAnbieten\":null,\"fenster\":null,"
       "\"angemeldetBleiben\":null,\"drucker\":null}",
       standard},
  };
  for (const auto& f : faelle) EXPECT_EQ(lesen(f.datei), f.erwartet) << f.name;
}

TEST(EinstellungenLesen, LesefehlerSchaltenAngemeldetBleibenNichtEin) {
  using quorva::EAFehler;
  using quorva::fehlschlag;
  // A missing file is the one read error that means no choice has been stored, so the true default
  // applies.
  EXPECT_TRUE(einstellungen_lesen(fehlschlag(EAFehler{ENOENT, "fehlt"})).angemeldetBleiben);
  // The codes include 0, so an error without a usable code is also treated as damage.
  for (int code : {EACCES, EISDIR, EFBIG, EIO, 0})
    EXPECT_EQ(einstellungen_lesen(fehlschlag(EAFehler{code, "kaputt"})), standard_geschaedigt()) << code;
}

TEST(EinstellungenLesen, Serveradressen) {
  struct Fall { std::string wert; bool bleibt; };
  // A stored address is kept only if it is already normal; it is not repaired on reading. A
  // trailing slash, a path, a capital, a leading blank, the default port 443 or a missing scheme
  // each drop it, while the port 8080 is a real part of the address and stays.
  const std::vector<Fall> faelle = {
      {"\"" + P + "\"", true},
      {"\"http://erp.firma.de:8080\"", true},
      {"\"" + P + "/\"", false},
      {"\"" + P + "/pfad\"", false},
      {"\"https://ERP.firma.de\"", false},
      {"\" " + P + "\"", false},
      {"\"" + P + ":443\"", false},
      {"\"erp.firma.de\"", false},
      {"\"\"", false},
      {"null", false},
      {"true", false},
      {"{\"server\":\"" + P + "\"}", false},
  };
  for (const auto& f : faelle) {
    // The same value goes into both fields, which must follow the same rule.
    const auto e = lesen("{\"server\":" + f.wert + ",\"testserver\":" + f.wert + "}");
    EXPECT_EQ(e.server.has_value(), f.bleibt) << f.wert;
    EXPECT_EQ(e.testserver.has_value(), f.bleibt) << f.wert;
  }
  // An array is no object to look up a member in; the reader must answer with no address even
  // though the array holds a valid one.
  const quorva::json::Wert feld = quorva::json::Wert::array({P});
  EXPECT_EQ(server_feld_lesen(feld, "server"), std::nullopt);
}

// The flag depends on the test address that survives reading, not on the one in the file. In the
// second case the trailing slash drops the address and the offer goes with it; in the last the
// address is fine, but 1 is no boolean.
TEST(EinstellungenLesen, TestAngebotNurMitTestadresse) {
  EXPECT_FALSE(lesen("{\"server\":\"" + P + "\",\"testAnbieten\":true}").testAnbieten);
  EXPECT_FALSE(lesen("{\"server\":\"" + P + "\",\"testserver\":\"" + T + "/\",\"testAnbieten\":true}").testAnbieten);
  EXPECT_TRUE(lesen("{\"server\":\"" + P + "\",\"testserver\":\"" + T + "\",\"testAnbieten\":true}").testAnbieten);
  EXPECT_FALSE(lesen("{\"server\":\"" + P + "\",\"testserver\":\"" + T + "\",\"testAnbieten\":1}").testAnbieten);
}

TEST(EinstellungenLesen, Fensterplatz) {
  // Sizes below 800 by 600 are raised, each on its own axis, so 640 by 480 becomes 800 by 600. The
  // position is kept, also when negative.
  EXPECT_EQ(fenster(R"({"x":-50,"y":10,"width":640,"height":480})"), (Fensterplatz{-50, 10, 800, 600, false}));
  // 99999 in either direction is the last number accepted, and large sizes are not cut down to a
  // screen.
  EXPECT_EQ(fenster(R"({"x":99999,"y":-99999,"width":99999,"height":99999,"maximiert":true})"),
            (Fensterplatz{99999, -99999, 99999, 99999, true}));
  // A maximiert of the wrong type only counts as false; the rest of the place is still used.
  EXPECT_EQ(fenster(R"({"x":0,"y":0,"width":1,"height":1,"maximiert":"true"})"), (Fensterplatz{0, 0, 800, 600, false}));
  EXPECT_EQ(fenster(R"({"x":-0,"y":0,"width":800,"height":600,"maximiert":1})"), (Fensterplatz{0, 0, 800, 600, false}));
  // One bad number refuses the whole place. A size of 0 or less is refused, whereas 1 is raised to
  // the minimum. 12.0 and 1e2 are whole in value but are floating-point numbers in JSON. The two
  // huge integers guard the range check: the first becomes -1 if forced into signed 64 bits, and
  // the second has no positive counterpart there.
  for (const char* kein : {R"({"x":0,"y":0,"width":0,"height":600})",
                           R"({"x":0,"y":0,"width":800,"height":-1})",
                           R"({"x":100000,"y":0,"width":800,"height":600})",
                           R"({"x":-100000,"y":0,"width":800,"height":600})",
                           R"({"x":0,"y":0,"width":100000,"height":600})",
                           R"({"x":12.0,"y":0,"width":800,"height":600})",
                           R"({"x":1e2,"y":0,"width":800,"height":600})",
                           R"({"x":"1","y":0,"width":800,"height":600})",
                           R"({"x":null,"y":0,"width":800,"height":600})",
                           R"({"y":0,"width":800,"height":600})",
                           R"({"x":18446744073709551615,"y":0,"width":800,"height":600})",
                           R"({"x":-9223372036854775808,"y":0,"width":800,"height":600})",
                           R"([0,0,800,600])", R"("0,0,800,600")"})
    EXPECT_EQ(fenster(kein), std::nullopt) << kein;
}

TEST(EinstellungenLesen, ZahlFeld) {
  using quorva::json::Wert;
  // A null pointer stands for a member that does not exist, and gives no number just like a wrong
  // type.
  EXPECT_EQ(zahl_feld_lesen(nullptr), std::nullopt);
  // The pairs a and c lie on both sides of the limit; d is a floating-point 1.0, e is JSON null
  // and f a boolean, none of which is taken for an integer.
  const Wert a = 99999, b = -99999, c = 100000, d = 1.0, e = nullptr, f = true;
  EXPECT_EQ(zahl_feld_lesen(&a), 99999);
  EXPECT_EQ(zahl_feld_lesen(&b), -99999);
  EXPECT_EQ(zahl_feld_lesen(&c), std::nullopt);
  EXPECT_EQ(zahl_feld_lesen(&d), std::nullopt);
  EXPECT_EQ(zahl_feld_lesen(&e), std::nullopt);
  EXPECT_EQ(zahl_feld_lesen(&f), std::nullopt);
}

TEST(EinstellungenLesen, AngemeldetBleiben) {
  struct Fall { std::string wert; bool erwartet; };
  // Nothing but the JSON literal false switches it off in a readable file. The text "false" and
  // the number 0 are wrong types and leave the default true.
  for (const auto& f : std::vector<Fall>{{"false", false}, {"true", true}, {"\"false\"", true},
                                         {"null", true}, {"0", true}, {"[]", true}})
    EXPECT_EQ(lesen("{\"angemeldetBleiben\":" + f.wert + "}").angemeldetBleiben, f.erwartet) << f.wert;
  EXPECT_TRUE(lesen("{\"server\":\"" + P + "\"}").angemeldetBleiben);
}

TEST(Systeme, AusDenEinstellungen) {
  EXPECT_EQ(systeme_bestimmen(Einstellungen{}), quorva::systeme::standard_systeme());
  // A production address with a trailing slash is dropped, and the stored test system with it.
  const auto e = lesen("{\"server\":\"" + P + "/\",\"testserver\":\"" + T + "\",\"testAnbieten\":true}");
  // The test address stays in the record although it is not in force, so writing the record again
  // does not lose it.
  EXPECT_EQ(e.testserver, T);
  EXPECT_EQ(systeme_bestimmen(e), quorva::systeme::standard_systeme());
  const auto g = lesen("{\"server\":\"" + P + "\",\"testserver\":\"" + T + "\",\"testAnbieten\":true}");
  // With both addresses valid, the stored systems replace the built-in ones as a whole.
  EXPECT_EQ(systeme_bestimmen(g), (quorva::systeme::Systeme{P, T, true}));
}

// The built-in addresses have to pass through normalisation unchanged. Otherwise one that is
// written out, as happens when the test system is offered, would be dropped at the next reading.
TEST(Systeme, StandardAdressenSindNormalisiert) {
  const auto s = quorva::systeme::standard_systeme();
  for (const auto& adresse : {*s.server, *s.testserver}) {
    const auto normal = quorva::regeln::server_normalisieren(adresse);
    ASSERT_TRUE(normal.ok()) << adresse;
    EXPECT_EQ(normal.wert(), adresse);
    EXPECT_TRUE(adresse.starts_with("https://")) << adresse;
  }
}

TEST(EinstellungenJson, StandardDatensatz) {
  // The three system fields are written even when empty; fenster, angemeldetBleiben and drucker
  // are left out while they hold their defaults.
  EXPECT_EQ(einstellungen_json({}),
            "{\n  \"server\": null,\n  \"testserver\": null,\n  \"testAnbieten\": false\n}\n");
  // The built-in systems are written as no address.
  Einstellungen e;
  const auto s = quorva::systeme::standard_systeme();
  e.server = s.server;
  e.testserver = s.testserver;
  EXPECT_EQ(einstellungen_json(e), einstellungen_json({}));
  // Offering the built-in test system is a choice of its own and is written out.
  e.testAnbieten = true;
  // The production address, null a moment ago, is now spelled out, although only testAnbieten has
  // changed.
  EXPECT_NE(einstellungen_json(e).find("\"server\": \"" + *s.server + "\""), std::string::npos);
}

TEST(EinstellungenJson, VollerDatensatz) {
  Einstellungen e;
  e.server = P;
  e.testserver = T;
  e.testAnbieten = true;
  e.fenster = Fensterplatz{-1920, -5, 1280, 1024, false};
  e.angemeldetBleiben = false;
  // The value is \\srv\Laser "A" with three backslashes. JSON doubles each one and puts one before
  // each quote, and the expected C++ literal below escapes all of that once more.
  e.drucker.a4 = "\\\\srv\\Laser \"A\"";
  e.drucker.dokumente[4] = "Rechnung";
  // Null is the written form of no shipping printer. The default, following etikett, must be told
  // apart from it.
  e.drucker.versand = Versanddrucker::keiner();
  const std::string text =
      "{\n"
      "  \"server\": \"https://erp.firma.de\",\n"
      "  \"testserver\": \"https://test.firma.de\",\n"
      "  \"testAnbieten\": true,\n"
      "  \"fenster\": {\n"
      "    \"x\": -1920,\n"
      "    \"y\": -5,\n"
      "    \"width\": 1280,\n"
      "    \"height\": 1024,\n"
      "    \"maximiert\": false\n"
      "  },\n"
      "  \"angemeldetBleiben\": false,\n"
      "  \"drucker\": {\n"
      "    \"a4\": \"\\\\\\\\srv\\\\Laser \\\"A\\\"\",\n"
      "    \"dokumente\": {\n"
      "      \"anfrage\": null,\n"
      "      \"angebot\": null,\n"
      "      \"auftragsbestaetigung\": null,\n"
      "      \"bestellung\": null,\n"
      "      \"fertigungsauftrag\": null,\n"
      "      \"kommissionierliste\": null,\n"
      "      \"kontoauszug\": null,\n"
      "      \"lieferabruf\": null,\n"
      "      \"lieferschein\": null,\n"
      "      \"mahnung\": null,\n"
      "      \"packliste\": null,\n"
      "      \"proformarechnung\": null,\n"
      "      \"rechnung\": \"Rechnung\",\n"
      "      \"retourenschein\": null\n"
      "    },\n"
      "    \"etikett\": null,\n"
      "    \"versand\": null\n"
      "  }\n"
      "}\n";
  // The text is compared byte for byte, including indentation, key order and the final line break.
  // The two checks after it read it back and write it again, so nothing is lost and the text does
  // not change with repeated saving.
  EXPECT_EQ(einstellungen_json(e), text);
  EXPECT_EQ(lesen(text), e);
  EXPECT_EQ(einstellungen_json(lesen(text)), text);
}

TEST(EinstellungenJson, Regeln) {
  Einstellungen e;
  e.server = P;
  e.testAnbieten = true;  // without a test address it is written as false
  // The flag is corrected while writing, matching the reader, which would drop it without a test
  // address anyway.
  EXPECT_EQ(einstellungen_json(e),
            "{\n  \"server\": \"https://erp.firma.de\",\n  \"testserver\": null,\n  \"testAnbieten\": false\n}\n");

  Einstellungen nur_versand;
  nur_versand.server = P;
  // One printer setting away from its default is enough for the drucker object to appear, with all
  // three formats in it. The dokumente object is still left out, as no kind has a printer of its
  // own.
  nur_versand.drucker.versand = Versanddrucker::keiner();
  EXPECT_EQ(einstellungen_json(nur_versand),
            "{\n  \"server\": \"https://erp.firma.de\",\n  \"testserver\": null,\n  \"testAnbieten\": false,\n"
            "  \"drucker\": {\n    \"a4\": null,\n    \"etikett\": null,\n    \"versand\": null\n  }\n}\n");

  // Control characters and non-ASCII in a printer name.
  Einstellungen namen;
  namen.drucker.etikett = "Zebra \xE2\x82\xAC \xC3\xA4";
  const std::string t = einstellungen_json(namen);
  EXPECT_NE(t.find("\"etikett\": \"Zebra \xE2\x82\xAC \xC3\xA4\""), std::string::npos);
  EXPECT_EQ(lesen(t), namen);
}

TEST(EinstellungenJson, SchreibenUndLesen) {
  // Each record has to be one that writing leaves as it is. A window under 800 by 600 or an offer
  // without a test address would come back changed and fail the comparison. The first entry stays
  // at the defaults.
  std::vector<Einstellungen> faelle(6);
  faelle[1].server = P;
  faelle[2].server = P;
  faelle[2].testserver = T;
  faelle[2].testAnbieten = true;
  // Position at both limits and the smallest size, so neither the range check nor the minimum may
  // alter it.
  faelle[3].fenster = Fensterplatz{99999, -99999, 800, 600, true};
  faelle[3].angemeldetBleiben = false;
  faelle[4].drucker.etikett = "Zebra";
  faelle[4].drucker.versand = Versanddrucker::drucker("DHL");
  faelle[5].testserver = T;  // a test address alone is kept, the built-in systems are in force
  for (const auto& e : faelle) {
    const std::string text = einstellungen_json(e);
    EXPECT_EQ(lesen(text), e) << text;
    EXPECT_EQ(einstellungen_json(lesen(text)), text);
  }
}

TEST(EinstellungenJson, TextFehlerBehaeltAngemeldetBleiben) {
  Einstellungen e;
  // The byte FF cannot occur in UTF-8, and JSON text must be valid Unicode.
  e.server = "https://\xFF";  // cannot be written as JSON
  EXPECT_EQ(einstellungen_json(e), "{}\n");
  e.angemeldetBleiben = false;
  // The other fields are given up, but the false is still written. With a bare {} the next start
  // would read the default true and undo the choice.
  const std::string text = einstellungen_json(e);
  EXPECT_EQ(text, "{\n  \"angemeldetBleiben\": false\n}\n");
  EXPECT_FALSE(lesen(text).angemeldetBleiben);
}

namespace {

// Gives each test a fresh folder of its own, so tests cannot see each other's files. The settings
// file does not exist until a test puts it there.
class Datenordner : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string muster = (fs::temp_directory_path() / "einstellungen-XXXXXX").string();
    // mkdtemp replaces the X characters in the buffer itself, so muster must be writable and holds
    // the real name only after this call.
    ASSERT_NE(::mkdtemp(muster.data()), nullptr);
    ordner_ = muster;
  }
  void TearDown() override {
    std::error_code ec;
    // The overload with an error code does not throw, so a failed clean-up cannot hide the result
    // of the test. gtest also runs this after a failed SetUp.
    fs::remove_all(ordner_, ec);
  }
  fs::path datei() const { return ordner_ / EINSTELLUNGEN_DATEI; }
  // Replaces earlier content. The temporary stream is closed at the end of the statement, so the
  // bytes are on file before the next call reads them; binary mode keeps them unchanged.
  void ablegen(const std::string& inhalt) { std::ofstream(datei(), std::ios::binary) << inhalt; }
  // Also gives an empty text when the file cannot be opened.
  std::string inhalt() const {
    std::ifstream ein(datei(), std::ios::binary);
    std::stringstream s;
    s << ein.rdbuf();
    return s.str();
  }
  // The iterator promises no order, so compare the result directly only where at most one file is
  // expected.
  std::vector<fs::path> dateien() const {
    std::vector<fs::path> liste;
    for (const auto& e : fs::directory_iterator(ordner_)) liste.push_back(e.path().filename());
    return liste;
  }
  fs::path ordner_;
};

}  // namespace

TEST_F(Datenordner, KeineDateiGibtDieStandardwerte) {
  EXPECT_EQ(einstellungen_laden(ordner_), Einstellungen{});
  // Loading must not create the file with default values.
  EXPECT_TRUE(dateien().empty());
}

TEST_F(Datenordner, BeschaedigteDateiBleibtUnberuehrt) {
  // A cut-off object, a byte order mark, an empty file and a duplicate key. Three of them visibly
  // contain the false that must not turn into true.
  for (const std::string& kaputt :
       std::vector<std::string>{std::string("{\"server\":\"https://erp.firma.de\",\"angemeldetBleiben\":false"),
        std::string("\xEF\xBB\xBF{\"angemeldetBleiben\":false}"), std::string(),
        std::string("{\"angemeldetBleiben\":false,\"angemeldetBleiben\":false}")}) {
    ablegen(kaputt);
    struct stat vorher {};
    ASSERT_EQ(::stat(datei().c_str(), &vorher), 0);
    const auto e = einstellungen_laden(ordner_);
    EXPECT_FALSE(e.angemeldetBleiben) << kaputt;
    EXPECT_EQ(inhalt(), kaputt);
    struct stat nachher {};
    ASSERT_EQ(::stat(datei().c_str(), &nachher), 0);
    // The inode would change if the file were replaced by a new one, and the modification time if
    // it were rewritten in place; equal content alone would show neither. The folder listing rules
    // out a backup or temporary file.
    EXPECT_EQ(nachher.st_ino, vorher.st_ino);
    EXPECT_EQ(nachher.st_mtim.tv_nsec, vorher.st_mtim.tv_nsec);
    EXPECT_EQ(dateien(), std::vector<fs::path>{EINSTELLUNGEN_DATEI});
  }
}

TEST_F(Datenordner, UnlesbareDatei) {
  // A folder in place of the file exists but cannot be read as one, so it counts as damage and not
  // as a missing file.
  fs::create_directory(datei());
  EXPECT_FALSE(einstellungen_laden(ordner_).angemeldetBleiben);
  // The folder has to go first, or ablegen could not create a file of the same name.
  fs::remove(datei());
  // Larger than any settings file the shell writes.
  ablegen("{\"x\":\"" + std::string(2 * 1024 * 1024, 'a') + "\"}");
  // The content is valid JSON without angemeldetBleiben and would give true if it were read; false
  // shows that the size stopped it.
  EXPECT_FALSE(einstellungen_laden(ordner_).angemeldetBleiben);
}

TEST_F(Datenordner, GeschriebenerTextWirdGelesen) {
  Einstellungen e;
  e.server = P;
  e.angemeldetBleiben = false;
  e.fenster = Fensterplatz{10, 20, 900, 700, false};
  ablegen(einstellungen_json(e));
  // The window is above the minimum size, so the record comes back from disk exactly as written.
  EXPECT_EQ(einstellungen_laden(ordner_), e);
}
