#pragma once
// URL parsing and serialisation after the WHATWG URL Standard (UTF-8 only, no state override).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorva::url {

class Url;

// Parses input, relative to basis when given. None when the input is no valid URL.
std::optional<Url> parsen(std::string_view eingabe, const Url* basis = nullptr);

class Url {
 public:
  // The whole serialisation, fragment included.
  const std::string& href() const { return href_; }
  // The scheme without ":", lower case.
  const std::string& schema() const { return schema_; }
  const std::string& benutzername() const { return benutzername_; }
  const std::string& passwort() const { return passwort_; }
  // The serialised host (IPv6 in brackets); none when the URL has no host. May be empty.
  const std::optional<std::string>& host() const { return host_; }
  // None when absent or the scheme's default.
  std::optional<std::uint16_t> port() const { return port_; }
  // The serialised path: "/"-joined segments, or the opaque path.
  const std::string& pfad() const { return pfad_; }
  // Without the leading "?" / "#"; none when absent, empty when present but empty.
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }
  // The ASCII serialisation of the origin; "null" for an opaque origin.
  std::string ursprung() const;
  bool ist_speziell() const { return speziell_; }
  bool hat_opaken_pfad() const { return opak_; }

  bool operator==(const Url& andere) const { return href_ == andere.href_; }

 private:
  friend std::optional<Url> parsen(std::string_view, const Url*);
  friend class Parser;

  std::string href_;
  std::string schema_;
  std::string benutzername_;
  std::string passwort_;
  std::optional<std::string> host_;
  std::optional<std::uint16_t> port_;
  std::string pfad_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
  bool speziell_ = false;
  bool opak_ = false;
};

// Domain to ASCII: UTS #46 with CheckBidi, CheckJoiners and nontransitional processing; with
// streng also UseSTD3ASCIIRules, CheckHyphens and VerifyDnsLength. Without streng an ASCII
// domain is only lower-cased. Fails on an empty result or a forbidden domain code point.
std::optional<std::string> domain_zu_ascii(std::string_view domain, bool streng = false);

// The scheme's default port (ftp, http, https, ws, wss), none for every other scheme.
std::optional<std::uint16_t> standardport(std::string_view schema);
bool ist_spezielles_schema(std::string_view schema);

// application/x-www-form-urlencoded: serialises pairs ("+" for a space) and parses a text
// into pairs (empty pieces skipped, a piece without "=" is a name with an empty value).
using Paar = std::pair<std::string, std::string>;
std::string form_kodieren(const std::vector<Paar>& paare);
std::vector<Paar> form_dekodieren(std::string_view text);

// Percent-decoding of bytes: "%" and two hex digits become one byte, everything else stays.
std::string prozent_dekodieren(std::string_view text);

}  // namespace quorva::url
