#pragma once
// The start of the installer: the Debian package is installed through
// `pkexec apt-get install --yes <file>` (the desktop's authorisation prompt), detached in a
// session of its own so that it outlives the shell, with no descriptor of the shell but
// standard input, output and error, and never through a shell command line. With the restart
// the shell is started again by a small waiting step of the program's own once the install has
// finished and the shell that asked for it has ended.

#include <filesystem>
#include <string>
#include <vector>

#include "gemeinsam/ergebnis.hpp"

namespace quorva::update {

struct Installerstart {
  std::filesystem::path paket;  // absolute path of the .deb
  bool neustart = false;
  // The program to start again after the install (the running program's path).
  std::filesystem::path programm;
};

// The command line that installs the package, the program first.
std::vector<std::string> installer_befehl(const std::filesystem::path& paket);

// Starts the install and returns at once; the error is the short description of the failure
// (e.g. "entity not found" when pkexec is not on the PATH).
Ergebnis<void, std::string> installer_starten(const Installerstart& start);

}  // namespace quorva::update
