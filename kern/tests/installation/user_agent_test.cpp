/*
 * Checks how the browser's user agent is extended with the product version, variant, operating
 * system and installation id. The system name is taken from os-release text and then reduced to a
 * small set of characters, so that it fits between the brackets and semicolons of the suffix. The
 * two kinds of bad input are treated differently: an unusable system name becomes "unbekannt",
 * whereas a malformed browser text, version, id or variant gives no user agent at all.
 */
#include "installation/user_agent.hpp"

#include <gtest/gtest.h>

using namespace quorva::installation;

namespace {

const std::string KENNUNG = "3f2a9c1e-7b4d-4e8f-9a0b-1c2d3e4f5a6b";
const std::string BROWSER =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/60.5 "
    "Safari/605.1.15";

}  // namespace

TEST(OsText, AusOsRelease) {
  struct Fall { std::optional<std::string> datei; std::string text; };
  // PRETTY_NAME wins, then NAME with VERSION_ID if there is one, then plain "Linux". An empty
  // PRETTY_NAME counts as absent, a version without a name is not used, and of repeated keys the
  // last one holds.
  const std::vector<Fall> faelle = {
      {std::nullopt, "Linux"},
      {"", "Linux"},
      {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
       "Debian GNU/Linux 12 (bookworm)"},
      {"NAME=Fedora\nVERSION_ID=40\n", "Fedora 40"},
      {"NAME='Arch Linux'\n", "Arch Linux"},
      {"# Kommentar\n  PRETTY_NAME=\"Ein \\\"Name\\\" \\\\ hier\"\r\n", "Ein \"Name\" \\ hier"},
      {"PRETTY_NAME=\"\"\nNAME=Alpine\n", "Alpine"},
      {"PRETTY_NAME=  \nVERSION_ID=3\n", "Linux"},
      {"PRETTY_NAME=erst\nPRETTY_NAME=zweit\n", "zweit"},
      {"pretty name=x\n=y\nNAME=Gut", "Gut"},
  };
  for (const auto& f : faelle)
    EXPECT_EQ(os_text(f.datei ? std::optional<std::string_view>(*f.datei) : std::nullopt), f.text);
}

// A run of characters outside the allowed set becomes a single space, and spaces at the ends are
// removed. The two bytes of the u-umlaut thus leave one space, "Gr n".
TEST(OsText, Bereinigen) {
  EXPECT_EQ(os_text_bereinigen("Debian GNU/Linux 12 (bookworm)"), "Debian GNU Linux 12 bookworm");
  EXPECT_EQ(os_text_bereinigen("  a\t\tb;c)  "), "a b c");
  EXPECT_EQ(os_text_bereinigen("Ubuntu_22.04-LTS"), "Ubuntu_22.04-LTS");
  EXPECT_EQ(os_text_bereinigen("Gr\xC3\xBCn Linux"), "Gr n Linux");
  EXPECT_EQ(os_text_bereinigen(""), "unbekannt");
  EXPECT_EQ(os_text_bereinigen("();/\xE2\x82\xAC"), "unbekannt");
  // At most 60 bytes, with no space left at the end after the cut.
  const std::string lang = std::string(59, 'x') + " yyy";
  // The cut after 60 bytes keeps 59 letters and the space, which is then removed, leaving 59.
  EXPECT_EQ(os_text_bereinigen(lang), std::string(59, 'x'));
  EXPECT_EQ(os_text_bereinigen(std::string(70, 'z')), std::string(60, 'z'));
}

// A plain word of ASCII letters gets a capital first letter. Hyphenated names pass only if the
// table knows them, so buero-linux works and buero-mac does not.
TEST(Variante, Gross) {
  EXPECT_EQ(variante_gross("buero"), "Buero");
  EXPECT_EQ(variante_gross("Buero"), "Buero");
  EXPECT_EQ(variante_gross(""), std::nullopt);
  EXPECT_EQ(variante_gross("b\xC3\xBCro"), std::nullopt);
  EXPECT_EQ(variante_gross("buero2"), std::nullopt);
  // The editions of the installer table show their display word.
  EXPECT_EQ(variante_gross("buero-linux"), "Buero");
  EXPECT_EQ(variante_gross("lager"), "Lager");
  EXPECT_EQ(variante_gross("buero-mac"), std::nullopt);
  EXPECT_EQ(variante_gross(), "Buero");
}

TEST(UserAgent, Bauen) {
  EXPECT_EQ(user_agent_bauen(BROWSER, "1.2.3", KENNUNG, "Debian", "buero-linux"),
            BROWSER + " QuorvaSuiteDesktop/1.2.3 (Buero; Debian; Installation " + KENNUNG + ")");
  EXPECT_EQ(user_agent_bauen(BROWSER, "1.2.3", KENNUNG, "Debian GNU/Linux 12 (bookworm)", "buero"),
            BROWSER + " QuorvaSuiteDesktop/1.2.3 (Buero; Debian GNU Linux 12 bookworm; Installation " +
                KENNUNG + ")");
  // Spaces around the browser text are removed, but the version keeps its leading zeros as given.
  EXPECT_EQ(user_agent_bauen("  " + BROWSER + " ", "01.02.03", KENNUNG, "", "buero"),
            BROWSER + " QuorvaSuiteDesktop/01.02.03 (Buero; unbekannt; Installation " + KENNUNG + ")");
  // This build's own variant word.
  const auto eigen = user_agent_bauen(BROWSER, "1.2.3", KENNUNG, "Linux");
  ASSERT_TRUE(eigen);
  EXPECT_NE(eigen->find(" QuorvaSuiteDesktop/1.2.3 (Buero; Linux; Installation "), std::string::npos);
}

TEST(UserAgent, KeinerBeiFalscherForm) {
  struct Fall { std::string browser, version, kennung, variante; };
  // Each row has one faulty part. The line break in the browser text would end the header line and
  // begin another, so the text is refused and not cleaned.
  const std::vector<Fall> faelle = {
      {BROWSER, "1.2.3-beta", KENNUNG, "buero"},
      {BROWSER, "1.2", KENNUNG, "buero"},
      {BROWSER, "1.2.3.4", KENNUNG, "buero"},
      {BROWSER, "1.2.3", "3F2A9C1E-7B4D-4E8F-9A0B-1C2D3E4F5A6B", "buero"},
      {BROWSER, "1.2.3", KENNUNG, "b\xC3\xBCro"},
      {BROWSER, "1.2.3", KENNUNG, ""},
      {"", "1.2.3", KENNUNG, "buero"},
      {"   ", "1.2.3", KENNUNG, "buero"},
      {BROWSER + "\r\nX-Extra: 1", "1.2.3", KENNUNG, "buero"},
      {"Mozilla/5.0 \xC3\xA4", "1.2.3", KENNUNG, "buero"},
  };
  for (const auto& f : faelle)
    EXPECT_EQ(user_agent_bauen(f.browser, f.version, f.kennung, "Linux", f.variante), std::nullopt)
        << f.browser << " | " << f.version << " | " << f.kennung << " | " << f.variante;
}
