#pragma once
// File primitives for the data folder: atomic replacement, the capped log append, log lines and
// the small JSON formatters of the start record.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "gemeinsam/ergebnis.hpp"

namespace quorva::dateien {

// Size above which an appended file is cut before the next append.
inline constexpr std::uintmax_t PROTOKOLL_GRENZE = 0xFFFFF;

// The temporary name of an atomic write: "<file name>.<pid>.tmp" beside the target.
std::filesystem::path temporaerer_pfad(const std::filesystem::path& ziel);

// Writes the bytes to the temporary file, flushes it to disk and moves it over the target.
// On failure the target keeps its old content and the temporary file is removed. Writes of one
// target are serialised within the process.
EAErgebnis<void> atomar_schreiben(const std::filesystem::path& ziel, std::string_view bytes);

// Reads a whole regular file of at most `grenze` bytes. A larger file, a directory, a FIFO or a
// missing file is an error; nothing is read past the limit.
EAErgebnis<std::string> datei_lesen(const std::filesystem::path& pfad,
                                    std::uintmax_t grenze = 16 * 1024 * 1024);

// Appends one line and a line feed; a file over PROTOKOLL_GRENZE is first cut to its newer half,
// starting at a line start. A file that ends inside a line (its writer died mid-write) gets a
// line feed in front of the new line, so that lines never run together. A path that is no
// regular file is an error. Appends of one file must be serialised by the caller.
EAErgebnis<void> protokoll_anhaengen(const std::filesystem::path& pfad, std::string_view zeile);

// The kept part of a log of `inhalt` when it is cut (pure).
std::string_view protokoll_schnitt(std::string_view inhalt);

// Each run of U+0000..U+001F, U+007F, U+2028, U+2029 becomes one space; then the trim set is
// trimmed at both ends.
std::string protokoll_bereinigen(std::string_view text);

// "<zeit> <kategorie> <nachricht>", without the last space when the cleaned message is empty.
std::string protokollzeile(std::string_view zeit, std::string_view kategorie,
                           std::string_view nachricht);

// The text as a JSON string literal, quotation marks included: only the quotation mark, the
// reverse solidus and characters below U+0020 are escaped; ill-formed UTF-8 becomes U+FFFD.
std::string json_text(std::string_view text);

// Decimal digits, or null.
std::string json_zahl_oder_null(std::optional<std::uint64_t> wert);

struct Kalenderzeit {
  std::int32_t year = 1970;
  std::uint32_t month = 1;
  std::uint32_t day = 1;
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
};

// Minutes since 1970-01-01 00:00 in the proleptic Gregorian calendar.
std::int64_t minuten_seit_epoche(const Kalenderzeit& zeit);

}  // namespace quorva::dateien
