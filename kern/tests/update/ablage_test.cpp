/*
 * Checks the store of a downloaded update: one folder with installer, manifest and signature, read
 * and cleaned up against a context of server, variant, running version and key. Tests put files
 * there through signatur_ablegen and manifest_ablegen or directly, then expect a record only when
 * the three files fit together. A second folder, aussen, is the target of links placed in the
 * store; comparing its contents before and after shows that deletion does not follow them.
 */
#include "update/ablage.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "hilfen.hpp"

namespace quorva::update {
namespace {
namespace fs = std::filesystem;

using test::lesen;
using test::schreiben;

constexpr std::string_view LAUFEND = "0.1.0";
constexpr std::string_view SERVER = "https://erp.quorva.example";
const std::string INSTALLER_NAME = "Quorva-Suite-Buero-0.2.0-win-x64-Setup.exe";

// One key pair is shared by the whole run, so a signature made in one place verifies with the key
// that kontext() hands out.
const test::Signierer& signierer() {
  static const test::Signierer s;
  return s;
}

std::string installer_bytes() {
  std::string b;
  // A fixed sequence, so each call gives the same bytes and hash. The largest product, 199999 *
  // 7919, is about 1.58 billion and fits in a 32-bit int.
  for (int i = 0; i < 200000; ++i) b.push_back(static_cast<char>((i * 7919) >> 3));
  return b;
}

// Size and hash are derived from the given bytes, so the manifest fits exactly that installer. The
// file is called setup.exe here, yet loading is expected to give the name built from variant and
// version.
std::string manifest_fuer(std::string_view installer, std::string_view version = "0.2.0") {
  return "{\"format\": 1, \"variante\": \"buero\", \"version\": \"" + std::string(version) +
         "\", \"datei\": \"setup.exe\", \"groesse\": " + std::to_string(installer.size()) +
         ", \"sha256\": \"" + test::sha256_hex(installer) + "\"}\n";
}

// Everything below a folder, links as their targets' texts, folders as "<dir>".
std::map<std::string, std::string> inhalt(const fs::path& wurzel) {
  std::map<std::string, std::string> alles;
  for (auto it = fs::recursive_directory_iterator(wurzel); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string rel = fs::relative(it->path(), wurzel).string();
    // Links must be tested first, because is_directory() follows them and a link to a folder would
    // pass as a folder. The recursive iterator does not descend through links by default.
    if (it->is_symlink()) {
      alles[rel] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      alles[rel] = "<dir>";
    } else {
      alles[rel] = lesen(it->path());
    }
  }
  return alles;
}

std::vector<std::string> namen(const fs::path& ordner) {
  std::vector<std::string> n;
  for (const auto& e : fs::directory_iterator(ordner)) n.push_back(e.path().filename().string());
  // Directory iteration has no defined order; sorting makes the lists comparable. Capitals sort
  // before small letters, so the installer's name precedes aktuell.json.
  std::sort(n.begin(), n.end());
  return n;
}

class Ablage : public ::testing::Test {
 protected:
  Ablage() {
    fs::create_directories(ordner());
    fs::create_directories(aussen() / "tief");
    schreiben(aussen() / "wichtig.txt", "nicht anfassen");
    schreiben(aussen() / "tief" / "auch.txt", "auch nicht");
  }

  fs::path ordner() const { return tmp_.pfad() / "daten" / "update"; }
  fs::path aussen() const { return tmp_.pfad() / "aussen"; }

  UpdateKontext kontext() const {
    // Built anew on each call, so a test can change one field of its copy and leave the rest
    // valid.
    return UpdateKontext{ordner(), std::string(SERVER), "buero", std::string(LAUFEND),
                         schluessel_aus_text(signierer().oeffentlich_pem()).wert()};
  }

  // Stores a complete verified update.
  void ablegen(std::string_view version = "0.2.0") {
    const std::string inst = installer_bytes();
    const std::string m = manifest_fuer(inst, version);
    schreiben(ordner() / installer_name("buero", version), inst);
    // The trailing line break is stored with the signature and must not spoil its verification.
    // ASSERT leaves only this helper, not the calling test.
    ASSERT_FALSE(signatur_ablegen(std::nullopt, ordner(), signierer().signieren(m) + "\r\n"));
    ASSERT_FALSE(manifest_ablegen(std::nullopt, ordner(), m));
  }

  // Leftovers that every clean-up removes, links out of the folder among them.
  void beiwerk() {
    schreiben(ordner() / (INSTALLER_NAME + ".teil"), "halb");
    schreiben(ordner() / "aktuell.json.4711.tmp", "{");
    schreiben(ordner() / "Quorva-Suite-Buero-0.1.5-win-x64-Setup.exe", "alt");
    fs::create_directories(ordner() / "unter" / "mehr");
    schreiben(ordner() / "unter" / "mehr" / "x", "x");
    fs::create_symlink(aussen() / "wichtig.txt", ordner() / "unter" / "zur-datei");
    fs::create_symlink(aussen() / "tief", ordner() / "unter" / "zum-ordner");
    fs::create_symlink(aussen(), ordner() / "nach-aussen");
    // Differs from aktuell.json only in case and has to go as well.
    fs::create_symlink(aussen() / "wichtig.txt", ordner() / "Aktuell.json");
    schreiben(ordner() / "\xFF\xFE", "kein utf-8");
  }

  test::TempOrdner tmp_;
};

TEST_F(Ablage, InstallerPruefen) {
  const std::string inst = installer_bytes();
  const std::string sha = test::sha256_hex(inst);
  const fs::path p = ordner() / "inst";
  schreiben(p, inst);
  EXPECT_TRUE(installer_pruefen(p, inst.size(), sha).ok());

  // Turns the result into a word, so a test can tell a wrong size from a wrong hash.
  auto fehler = [&](std::uint64_t groesse, std::string_view digest) -> std::string {
    const auto e = installer_pruefen(p, groesse, digest);
    return e.ok() ? "ok" : std::string(fehler_name(e.fehler()));
  };
  EXPECT_EQ(fehler(inst.size() + 1, sha), "groesse");
  EXPECT_EQ(fehler(inst.size(), std::string(64, '0')), "sha256");
  std::string gross = sha;
  for (char& c : gross) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A hash without letters would equal its upper-case form and make the next check meaningless.
  ASSERT_NE(gross, sha);
  EXPECT_EQ(fehler(inst.size(), gross), "sha256");

  schreiben(p, inst.substr(0, inst.size() - 1));
  EXPECT_EQ(fehler(inst.size(), sha), "groesse");
  std::string geaendert = inst;
  // Flips one bit and keeps the length, so only the hash can show the difference.
  geaendert[inst.size() / 2] ^= 0x20;
  schreiben(p, geaendert);
  EXPECT_EQ(fehler(inst.size(), sha), "sha256");

  // Something other than a regular file in the installer's place.
  fs::remove(p);
  EXPECT_EQ(fehler(inst.size(), sha), "groesse");
  fs::create_directory(p);
  EXPECT_EQ(fehler(4096, sha), "groesse");
  fs::remove(p);
  schreiben(aussen() / "echt", inst);
  // The target has the right size and hash, so the refusal comes from the link itself.
  fs::create_symlink(aussen() / "echt", p);
  EXPECT_EQ(fehler(inst.size(), sha), "groesse");
  fs::remove(p);
  // Opening a pipe for reading normally waits for a writer, so a check that opened it that way
  // would hang here.
  ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
  EXPECT_EQ(fehler(0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"), "groesse");
}

TEST_F(Ablage, LadenGibtDenDatensatzNurWennAllesStimmt) {
  ablegen();
  const auto daten = update_laden(kontext());
  ASSERT_TRUE(daten);
  EXPECT_EQ(daten->version, "0.2.0");
  EXPECT_EQ(daten->installer, INSTALLER_NAME);
  EXPECT_EQ(daten->groesse, installer_bytes().size());

  // A different running version or variant word makes the same store unusable.
  UpdateKontext k = kontext();
  k.version = "0.2.0";
  EXPECT_FALSE(update_laden(k));
  k = kontext();
  k.variante = "lager";
  EXPECT_FALSE(update_laden(k));
  // Another key.
  const test::Signierer fremd;
  k = kontext();
  k.schluessel = schluessel_aus_text(fremd.oeffentlich_pem()).wert();
  EXPECT_FALSE(update_laden(k));

  // Files over the manifest check's limits are not read whole and give none.
  const std::string sig = lesen(ordner() / "aktuell.json.sig");
  schreiben(ordner() / "aktuell.json.sig", sig + std::string(1100, '\n'));
  EXPECT_FALSE(update_laden(kontext()));
  schreiben(ordner() / "aktuell.json.sig", sig);
  // Loads again once the old bytes are back, so the refusal above came from the added bytes.
  ASSERT_TRUE(update_laden(kontext()));
  const std::string m = lesen(ordner() / "aktuell.json");
  schreiben(ordner() / "aktuell.json", m + std::string(70000, ' '));
  EXPECT_FALSE(update_laden(kontext()));

  // A missing folder.
  k = kontext();
  k.ordner = tmp_.pfad() / "fehlt";
  EXPECT_FALSE(update_laden(k));
}

// da writes the file intact, fehlt leaves it out, kaputt changes one byte.
enum class Stand { da, fehlt, kaputt };

TEST_F(Ablage, AufraeumenBeiJederKombination) {
  const std::string inst = installer_bytes();
  const std::string m = manifest_fuer(inst);
  const std::string sig = signierer().signieren(m) + "\n";
  // Taken once before the 27 combinations; each of them must leave aussen exactly like this.
  const auto vorher_aussen = inhalt(aussen());
  const Stand staende[] = {Stand::da, Stand::fehlt, Stand::kaputt};

  for (Stand s_inst : staende) {
    for (Stand s_man : staende) {
      for (Stand s_sig : staende) {
        SCOPED_TRACE(::testing::Message() << "installer " << int(s_inst) << ", manifest "
                                          << int(s_man) << ", signature " << int(s_sig));
        // remove_all deletes links themselves and not their targets, so resetting the folder does
        // not touch aussen.
        fs::remove_all(ordner());
        fs::create_directories(ordner());
        beiwerk();
        auto setzen = [&](Stand s, const std::string& name, std::string bytes, std::size_t stelle) {
          if (s == Stand::fehlt) return;
          // The replacement always differs from the old byte and the length stays, so a broken
          // installer has the right size and only its hash is wrong.
          if (s == Stand::kaputt) bytes[stelle] = bytes[stelle] == 'A' ? 'B' : 'A';
          schreiben(ordner() / name, bytes);
        };
        setzen(s_inst, INSTALLER_NAME, inst, 1234);
        setzen(s_man, "aktuell.json", m, 3);
        setzen(s_sig, "aktuell.json.sig", sig, 10);

        const auto daten = update_aufraeumen(kontext());
        // One missing or broken file makes the other two useless: the folder is then emptied, but
        // itself stays.
        const bool alles = s_inst == Stand::da && s_man == Stand::da && s_sig == Stand::da;
        EXPECT_EQ(daten.has_value(), alles);
        ASSERT_TRUE(fs::is_directory(fs::symlink_status(ordner())));
        if (alles) {
          EXPECT_EQ(namen(ordner()),
                    (std::vector<std::string>{INSTALLER_NAME, "aktuell.json", "aktuell.json.sig"}));
          EXPECT_EQ(lesen(ordner() / "aktuell.json"), m);
          EXPECT_EQ(lesen(ordner() / INSTALLER_NAME), inst);
        } else {
          EXPECT_TRUE(namen(ordner()).empty());
        }
        EXPECT_EQ(inhalt(aussen()), vorher_aussen);
      }
    }
  }
}

TEST_F(Ablage, AufraeumenNachInstallation) {
  // The stored update's version is the running one: it is no longer newer and goes.
  ablegen("0.1.0");
  EXPECT_FALSE(update_aufraeumen(kontext()));
  EXPECT_TRUE(namen(ordner()).empty());

  // The installer was removed from a store that verified before: not kept.
  ablegen();
  ASSERT_TRUE(update_laden(kontext()));
  fs::remove(ordner() / INSTALLER_NAME);
  EXPECT_FALSE(update_laden(kontext()));
  EXPECT_FALSE(update_aufraeumen(kontext()));
  EXPECT_TRUE(namen(ordner()).empty());
}

TEST_F(Ablage, LeerenBehaeltNurDieGenanntenNamen) {
  beiwerk();
  schreiben(ordner() / "aktuell.json", "m");
  schreiben(ordner() / "unter" / "aktuell.json", "tief");
  const auto vorher_aussen = inhalt(aussen());
  // Names count in full and only at the top level: unter goes although unter-nicht is listed, and
  // the aktuell.json inside it goes with it.
  const std::string behalten[] = {"aktuell.json", "unter-nicht"};
  downloadordner_leeren(ordner(), behalten);
  EXPECT_EQ(namen(ordner()), std::vector<std::string>{"aktuell.json"});
  EXPECT_EQ(inhalt(aussen()), vorher_aussen);

  // A missing folder, a file in its place and a link in its place are left alone.
  const fs::path fehlt = tmp_.pfad() / "fehlt";
  downloadordner_leeren(fehlt, {});
  EXPECT_FALSE(fs::exists(fehlt));
  schreiben(tmp_.pfad() / "datei", "d");
  downloadordner_leeren(tmp_.pfad() / "datei", {});
  EXPECT_EQ(lesen(tmp_.pfad() / "datei"), "d");
  fs::create_symlink(aussen(), tmp_.pfad() / "verweis");
  downloadordner_leeren(tmp_.pfad() / "verweis", {});
  EXPECT_EQ(inhalt(aussen()), vorher_aussen);
}

TEST_F(Ablage, AblegenReichtFehlerWeiter) {
  const EAFehler frueher{5, "installer verschieben"};
  const auto s = signatur_ablegen(frueher, ordner(), "sig");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->text, "installer verschieben");
  // The error of the first step runs through the second one, and the empty folder proves that
  // neither left a file.
  const auto m = manifest_ablegen(s, ordner(), "{}");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->code, 5);
  EXPECT_TRUE(namen(ordner()).empty());

  EXPECT_FALSE(signatur_ablegen(std::nullopt, ordner(), "sig\r\n"));
  EXPECT_FALSE(manifest_ablegen(std::nullopt, ordner(), "{}"));
  EXPECT_EQ(lesen(ordner() / "aktuell.json.sig"), "sig\r\n");
  EXPECT_EQ(lesen(ordner() / "aktuell.json"), "{}");

  // A write that fails is the answer, and the next store passes it on.
  const fs::path fehlt = tmp_.pfad() / "fehlt";
  // The missing folder makes the write fail; it must not be created on the way.
  const auto f = signatur_ablegen(std::nullopt, fehlt, "sig");
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->text.empty());
  EXPECT_TRUE(manifest_ablegen(f, fehlt, "{}"));
  EXPECT_FALSE(fs::exists(fehlt));
}

}  // namespace
}  // namespace quorva::update
