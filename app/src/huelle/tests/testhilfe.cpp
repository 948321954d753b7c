/*
 * Gives the tests a temporary folder, a shell state with fixed values and a file reader.
 */
#include "testhilfe.hpp"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quorva::huelle {

Testordner::Testordner() {
  std::string vorlage = (std::filesystem::temp_directory_path() / "huelle-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable buffer.
  if (mkdtemp(vorlage.data()) == nullptr) throw std::runtime_error("mkdtemp");
  pfad_ = vorlage;
}

Testordner::~Testordner() {
  std::error_code fehler;
  // The error_code overload reports failures without throwing, which a destructor must not do.
  std::filesystem::remove_all(pfad_, fehler);
}

std::unique_ptr<Huelle> test_huelle(const std::filesystem::path& ordner, einstellungen::Einstellungen e) {
  HuelleWerte w;
  w.datenordner = ordner;
  w.version = "1.2.3";
  w.engine = "WebKitGTK 2.44.0";
  w.kennung = "kennung";
  w.einstellungen = std::move(e);
  return std::make_unique<Huelle>(std::move(w));
}

std::string lesen(const std::filesystem::path& pfad) {
  std::ifstream datei(pfad, std::ios::binary);
  // A file that cannot be opened reads as empty text.
  return {std::istreambuf_iterator<char>(datei), std::istreambuf_iterator<char>()};
}

}  // namespace quorva::huelle
