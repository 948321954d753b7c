/*
 * Checks how a name from outside becomes a save suggestion. dateiname_bereinigen reduces it to one
 * plain file name, endung_finden reads the extension, and vorschlag_bilden joins both with an
 * optional folder. An empty result from the cleaning means that nothing usable was left; the
 * suggestion then uses "download".
 */
#include "download/vorschlag.hpp"

#include <gtest/gtest.h>

namespace quorva::download {
namespace {

TEST(DateinameBereinigen, HostileNamesBecomePlainFileNames) {
  struct Fall {
    std::string vorgeschlagen;
    std::string erwartet;
  };
  // Only the part after the last slash or backslash counts, and dots and blanks at both ends are
  // dropped. Each replaced character gives one underscore: the two bytes C2 85 are one character
  // and give one, while the malformed bytes FF FE give two. The length 12 keeps the text behind
  // the NUL in the input.
  const Fall faelle[] = {
      {"bericht.pdf", "bericht.pdf"},
      {"Rechnung 2024-01 (Kopie).PDF", "Rechnung 2024-01 (Kopie).PDF"},
      {"../../../.bashrc", "bashrc"},
      {"../secret.txt", "secret.txt"},
      {"/etc/passwd", "passwd"},
      {"C:\\Windows\\system32\\x.dll", "x.dll"},
      {"a/b\\c.txt", "c.txt"},
      {"..", ""},
      {".", ""},
      {"...", ""},
      {"ordner/", ""},
      {"", ""},
      {"  \t ", ""},
      {"name.", "name"},
      {" . versteckt.txt . ", "versteckt.txt"},
      {"zeile\nzwei\r.txt", "zeile_zwei_.txt"},
      {std::string("nul\0byte.txt", 12), "nul_byte.txt"},
      {"\x1b[31mrot.txt", "_[31mrot.txt"},
      {"glocke\x7f.txt", "glocke_.txt"},
      {"c1\xC2\x85.txt", "c1_.txt"},
      {"rechnung\xE2\x80\xAEtxt.exe", "rechnung_txt.exe"},
      {"kaputt\xFF\xFE.txt", "kaputt__.txt"},
      {"Übersicht März.xlsx", "Übersicht März.xlsx"},
      {"\xE3\x80\x80voll\xE3\x80\x80", "voll"},
  };
  for (const auto& fall : faelle) {
    EXPECT_EQ(dateiname_bereinigen(fall.vorgeschlagen), fall.erwartet) << fall.vorgeschlagen;
  }
}

TEST(DateinameBereinigen, LongNamesAreCutKeepingTheExtension) {
  const auto lang = dateiname_bereinigen(std::string(300, 'a') + ".pdf");
  // The input has 304 bytes; the stem is shortened and ".pdf" stays whole.
  EXPECT_EQ(lang.size(), MAX_NAME_BYTES);
  EXPECT_TRUE(lang.ends_with("aaa.pdf"));

  // Cut at a character boundary: "ä" is two bytes.
  std::string umlaute;
  for (int i = 0; i < 200; ++i) umlaute += "ä";
  const auto kurz = dateiname_bereinigen(umlaute + ".txt");
  // Two-byte characters may not fill the limit exactly, so the result can be shorter than
  // MAX_NAME_BYTES.
  EXPECT_LE(kurz.size(), MAX_NAME_BYTES);
  EXPECT_TRUE(kurz.ends_with("ä.txt"));

  const auto ohne_endung = dateiname_bereinigen(umlaute);
  EXPECT_LE(ohne_endung.size(), MAX_NAME_BYTES);
  // The input holds only two-byte characters, so an odd size would mean that one was split.
  EXPECT_EQ(ohne_endung.size() % 2, 0u);
}

TEST(EndungFinden, Table) {
  struct Fall {
    std::string name;
    std::optional<std::string> endung;
  };
  // The extension follows the last dot and keeps its case. It may hold letters and digits of other
  // scripts, but a hyphen, blank or underscore means there is none, and neither does a lone
  // leading dot start one.
  const Fall faelle[] = {
      {"bericht.pdf", "pdf"},
      {"archiv.tar.gz", "gz"},
      {"bild.JPEG", "JPEG"},
      {"x.mp4", "mp4"},
      {".profile", std::nullopt},
      {"name.", std::nullopt},
      {"ohne", std::nullopt},
      {"a.b-c", std::nullopt},
      {"a.b c", std::nullopt},
      {"a.b_c", std::nullopt},
      {"liste.äöü", "äöü"},
      {"text.фото", "фото"},
      {"a.٣", "٣"},
      {"", std::nullopt},
  };
  for (const auto& fall : faelle) EXPECT_EQ(endung_finden(fall.name), fall.endung) << fall.name;
}

TEST(VorschlagBilden, NameFolderAndExtension) {
  EXPECT_EQ(vorschlag_bilden("/home/u/Downloads", "../../bericht.pdf"),
            (Speichervorschlag{"bericht.pdf", std::filesystem::path("/home/u/Downloads"), "pdf"}));
  EXPECT_EQ(vorschlag_bilden(std::nullopt, ".."),
            (Speichervorschlag{"download", std::nullopt, std::nullopt}));
  // An empty path counts as no folder, just like nullopt.
  EXPECT_EQ(vorschlag_bilden(std::filesystem::path(), "a.b-c"),
            (Speichervorschlag{"a.b-c", std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace quorva::download
