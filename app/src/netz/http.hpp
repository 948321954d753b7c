#pragma once
// The shell's one HTTP(S) engine: a synchronous request on libcurl that never follows
// redirects, keeps no cookies, never authenticates, asks for uncompressed bodies and hands the
// body in pieces to the caller. On top of it the three GET operations of the shell.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gemeinsam/ergebnis.hpp"

namespace quorva::netz {

// Failure kind of a request; callers use the names in their own reasons and logs.
enum class HttpFehler : std::uint8_t {
  netz = 0,       // bad URL or scheme, connection, TLS, header line, sending or receiving
  zeitlimit = 1,  // a time-out or the deadline of the body
  abbruch = 2,    // reading the body failed, or a callback stopped with this kind
  groesse = 3,    // a callback stopped with this kind (size limits)
};

// "netz", "zeitlimit", "abbruch" or "groesse".
std::string_view fehler_name(HttpFehler fehler);

// One request, built by the caller and only read by the engine.
struct HttpAnfrage {
  std::string methode = "GET";
  std::string url;
  // Complete header lines such as "Name: value", without line end.
  std::vector<std::string> kopfzeilen;
  // Bounds connecting (name resolution, TCP and TLS), the wait for the answer and every
  // stretch without received data.
  std::chrono::nanoseconds zeitlimit = std::chrono::seconds(30);
  // Bounds the whole reading of the body.
  std::chrono::nanoseconds frist = std::chrono::seconds(30);
};

// What to do once the status and length of the answer are known.
enum class Kopfwahl : std::uint8_t { lesen, ohne_koerper };

using KopfRueckruf =
    std::function<Ergebnis<Kopfwahl, HttpFehler>(std::uint16_t status, bool hat_laenge,
                                                 std::uint64_t laenge)>;
// Gets 1 to 65,536 bytes just read; none continues, a kind stops the request with it.
using StueckRueckruf = std::function<std::optional<HttpFehler>(std::span<const char> stueck)>;

// The largest piece handed to a StueckRueckruf.
inline constexpr std::size_t STUECK_GROESSE = 65536;

// The user agent of the engine: "Quorva Suite Desktop/1.0.0 (<Variant>)".
std::string http_user_agent();

// Runs the request. The result is the HTTP status of the completed request, whatever it is
// (a 3xx answer is returned, not followed), or the failure kind.
Ergebnis<std::uint16_t, HttpFehler> http_anfrage(const HttpAnfrage& anfrage,
                                                 const KopfRueckruf& kopf,
                                                 const StueckRueckruf& stueck);

// Callbacks of a request whose body is not wanted.
Ergebnis<Kopfwahl, HttpFehler> kopf_ohne_koerper(std::uint16_t status, bool hat_laenge,
                                                 std::uint64_t laenge);
std::optional<HttpFehler> stueck_weiter(std::span<const char> stueck);

struct HttpAntwort {
  std::uint16_t status = 0;
  std::string koerper;
};

// GET into memory (time-out and deadline 30 s). Only a 200 answer's body is read; a body
// larger than `grenze` gives its first grenze + 1 bytes with status 200, so that the caller
// sees it was too large.
Ergebnis<HttpAntwort, HttpFehler> http_get_speicher(std::string_view url, std::size_t grenze);

// GET into a file (time-out 30 s, deadline 1,800 s). Only a 200 answer creates the file
// (mode 0600); a known length other than `erwartet`, or a body running past it, fails with
// "groesse". A partly written file is left for the caller.
Ergebnis<std::uint16_t, HttpFehler> http_get_datei(std::string_view url,
                                                   const std::filesystem::path& ziel,
                                                   std::uint64_t erwartet);

// GET with the given time-out and a deadline of twice it: the body of a 200 answer of at most
// `grenze` bytes, none in every other case.
std::optional<std::string> http_get_begrenzt(std::string_view url,
                                             std::chrono::nanoseconds zeitlimit,
                                             std::size_t grenze);

}  // namespace quorva::netz
