/*
 * Checks image handling from raw bytes to data URL: the type comes from the leading bytes alone,
 * and both encoding and file reading refuse anything above BILD_GRENZE. Refusal is an empty
 * optional throughout.
 */
#include "hintergrund/bild.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace quorva::hintergrund {
namespace {

const std::string PNG("\x89PNG\r\n\x1A\n", 8);

TEST(Bildtyp, ByFirstBytesOnly) {
  struct Fall {
    std::string bytes;
    std::optional<std::string_view> typ;
  };
  // For WebP the four bytes after RIFF may hold anything, and WEBP must follow in full, so 12
  // bytes are enough and 11 are not.
  const Fall faelle[] = {
      {"\xFF\xD8\xFF", "image/jpeg"},
      {"\xFF\xD8\xFF\xE0rest", "image/jpeg"},
      {"\xFF\xD8", std::nullopt},
      {PNG, "image/png"},
      {PNG.substr(0, 7), std::nullopt},
      {"RIFF\x01\x02\x03\x04WEBPVP8 ", "image/webp"},
      {"RIFF\x01\x02\x03\x04WEBP", "image/webp"},
      {"RIFF\x01\x02\x03\x04WEB", std::nullopt},
      {"RIFF\x01\x02\x03\x04WAVE", std::nullopt},
      {"<html>", std::nullopt},
      {"", std::nullopt},
      {"GIF89a", std::nullopt},
  };
  for (const auto& fall : faelle) EXPECT_EQ(bildtyp_erkennen(fall.bytes), fall.typ);
}

TEST(BildDataUrl, TypeBase64AndSizeLimit) {
  EXPECT_EQ(bild_data_url(PNG), "data:image/png;base64,iVBORw0KGgo=");
  EXPECT_EQ(bild_data_url("\xFF\xD8\xFF"), "data:image/jpeg;base64,/9j/");
  EXPECT_EQ(bild_data_url("kein bild"), std::nullopt);

  std::string gross = PNG + std::string(BILD_GRENZE - PNG.size(), '\0');
  const auto url = bild_data_url(gross);
  ASSERT_TRUE(url);
  // Base64 turns each started group of three bytes into four characters: the 8 bytes of PNG give
  // (8 + 2) / 3 * 4 = 12.
  EXPECT_EQ(url->size(), std::string("data:image/png;base64,").size() + (BILD_GRENZE + 2) / 3 * 4);
  gross.push_back('\0');
  EXPECT_EQ(bild_data_url(gross), std::nullopt);
}

TEST(BildLesen, ReadsOnlyWithinTheLimit) {
  const auto ordner =
      std::filesystem::temp_directory_path() / ("bild-lesen-" + std::to_string(::getpid()));
  std::filesystem::create_directories(ordner);
  const auto datei = ordner / "hintergrund.bild";
  EXPECT_EQ(bild_lesen(datei), std::nullopt);
  {
    std::ofstream aus(datei, std::ios::binary);
    aus << PNG;
  }
  EXPECT_EQ(bild_lesen(datei), PNG);
  // Growing the file keeps its PNG signature, so only the size can be the reason for the refusal.
  std::filesystem::resize_file(datei, BILD_GRENZE + 1);
  EXPECT_EQ(bild_lesen(datei), std::nullopt);
  std::filesystem::remove(datei);
  // A directory at the same path must give nothing, just like the missing file at the start.
  std::filesystem::create_directory(datei);
  EXPECT_EQ(bild_lesen(datei), std::nullopt);
  std::filesystem::remove_all(ordner);
}

}  // namespace
}  // namespace quorva::hintergrund
