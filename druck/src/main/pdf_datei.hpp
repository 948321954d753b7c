#pragma once
// Reading the PDF file of a print job, with its checks.

#include <cstdint>
#include <string>
#include <vector>

#include "antwort/fehler.hpp"

namespace quorva::druckhelfer {

inline constexpr std::uint64_t PDF_HOECHSTGROESSE = 52428800;  // 50 MiB

// The message of a failed file-system call, from its errno value.
std::string dateifehler_text(int fehlernummer);

// The file's bytes. Only a regular file is opened (never a link, a folder, a FIFO or a device);
// at most 50 MiB; it must begin with "%PDF-".
Ergebnis<std::vector<unsigned char>> pdf_datei_lesen(const std::string& pfad);

}  // namespace quorva::druckhelfer
