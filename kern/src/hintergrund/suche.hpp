#pragma once
// The search for the login page's background picture on the ERP servers: the start page, the
// script and style files it links, the style rule behind the login page and its picture. The
// picture found is kept in a file, so that the next start can show it at once.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorva::hintergrund {

// One GET: the body of a 200 answer of at most `grenze` bytes, or none for every failure.
using HttpGetBegrenzt = std::function<std::optional<std::string>(
    std::string_view url, std::chrono::nanoseconds zeitlimit, std::size_t grenze)>;

inline constexpr std::chrono::seconds ZEITLIMIT{5};
inline constexpr std::size_t SEITE_GRENZE = 256 * 1024;
inline constexpr std::size_t SKRIPT_GRENZE = 1024 * 1024;
inline constexpr std::size_t STIL_GRENZE = 4 * 1024 * 1024;

// The file name of the stored picture in the data folder.
inline constexpr std::string_view DATEINAME = "hintergrund.bild";

// The picture path of the first rule ".login-page::before" (then ".login-page:before") in a
// style text whose block holds a url() that asset_pfad_pruefen accepts as a picture.
std::optional<std::string> regel_bild_finden(std::string_view stil);

// Searches the servers (origins without trailing slash) in order; the first picture found is
// returned and written to `datei` unless the file already holds exactly these bytes. Failures
// move on to the next server; with none found the file is left alone. Searches for one file
// run one at a time within the process.
std::optional<std::string> hintergrund_suchen(const std::vector<std::string>& server,
                                              const std::filesystem::path& datei,
                                              const HttpGetBegrenzt& get);

// Body of a worker thread that refreshes the stored picture.
void hintergrund_thread(std::vector<std::string> server, std::filesystem::path datei,
                        HttpGetBegrenzt get);

}  // namespace quorva::hintergrund
