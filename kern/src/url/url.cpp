#include "url/url.hpp"

#include <cstddef>
#include <vector>

#include "url/host.hpp"
#include "url/kodierung.hpp"

namespace quorva::url {

using kodierung::ascii_alpha;
using kodierung::ascii_ziffer;
using kodierung::Satz;

namespace {

constexpr int ENDE = -1;

bool ist_windows_laufwerk(std::string_view s) {
  return s.size() == 2 && ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

bool ist_normales_windows_laufwerk(std::string_view s) { return ist_windows_laufwerk(s) && s[1] == ':'; }

bool beginnt_mit_windows_laufwerk(std::string_view s) {
  if (s.size() < 2 || !ist_windows_laufwerk(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool gleich_ohne_fall(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (kodierung::klein(a[i]) != kodierung::klein(b[i])) return false;
  }
  return true;
}

bool ist_punkt(std::string_view s) { return s == "." || gleich_ohne_fall(s, "%2e"); }

bool ist_doppelpunkt(std::string_view s) {
  return s == ".." || gleich_ohne_fall(s, ".%2e") || gleich_ohne_fall(s, "%2e.") || gleich_ohne_fall(s, "%2e%2e");
}

enum class Zustand {
  schema_anfang,
  schema,
  ohne_schema,
  spezial_relativ_oder_autoritaet,
  pfad_oder_autoritaet,
  relativ,
  relativ_schraeg,
  spezial_autoritaet_schraege,
  spezial_autoritaet_schraege_ueberspringen,
  autoritaet,
  host,
  port,
  datei,
  datei_schraeg,
  datei_host,
  pfad_anfang,
  pfad,
  opaker_pfad,
  query,
  fragment,
};

// The URL record while it is being parsed.
struct Satzdaten {
  std::string schema;
  std::string benutzername;
  std::string passwort;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  bool opak = false;
  std::string opaker_pfad;
  std::vector<std::string> pfad;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool ist_speziell = false;

  bool speziell() const { return ist_speziell; }
  void schema_setzen(std::string neu) {
    schema = std::move(neu);
    ist_speziell = ist_spezielles_schema(schema);
  }

  void pfad_kuerzen() {
    if (schema == "file" && pfad.size() == 1 && ist_normales_windows_laufwerk(pfad[0])) return;
    if (!pfad.empty()) pfad.pop_back();
  }
};

std::vector<std::string> segmente(const std::string& pfad) {
  std::vector<std::string> aus;
  if (pfad.empty()) return aus;
  std::size_t anfang = 1;
  while (true) {
    const std::size_t ende = pfad.find('/', anfang);
    if (ende == std::string::npos) {
      aus.emplace_back(pfad.substr(anfang));
      return aus;
    }
    aus.emplace_back(pfad.substr(anfang, ende - anfang));
    anfang = ende + 1;
  }
}

}  // namespace

class Parser {
 public:
  Parser(std::string eingabe, const Url* basis) : e_(std::move(eingabe)), basis_(basis) {}

  std::optional<Url> lauf();

 private:
  int c(std::ptrdiff_t i) const {
    return (i >= 0 && static_cast<std::size_t>(i) < e_.size()) ? static_cast<unsigned char>(e_[static_cast<std::size_t>(i)])
                                                                : ENDE;
  }
  // The text after the current position.
  std::string_view rest(std::ptrdiff_t p) const {
    const auto anfang = static_cast<std::size_t>(p + 1);
    return anfang <= e_.size() ? std::string_view(e_).substr(anfang) : std::string_view();
  }
  std::string_view ab(std::ptrdiff_t p) const {
    const auto anfang = static_cast<std::size_t>(p);
    return anfang <= e_.size() ? std::string_view(e_).substr(anfang) : std::string_view();
  }
  void basis_pfad_uebernehmen() {
    u_.opak = basis_->opak_;
    if (basis_->opak_) {
      u_.opaker_pfad = basis_->pfad_;
    } else {
      u_.pfad = segmente(basis_->pfad_);
    }
  }
  Url fertig();

  std::string e_;
  const Url* basis_;
  Satzdaten u_;
};

std::optional<Url> Parser::lauf() {
  Zustand z = Zustand::schema_anfang;
  std::string puffer;
  puffer.reserve(e_.size());
  bool at_gesehen = false, in_klammern = false, passwort_gesehen = false;

  for (std::ptrdiff_t p = 0;; ++p) {
    const int ch = c(p);
    switch (z) {
      case Zustand::schema_anfang:
        if (ascii_alpha(ch)) {
          puffer.push_back(kodierung::klein(static_cast<char>(ch)));
          z = Zustand::schema;
        } else {
          z = Zustand::ohne_schema;
          --p;
        }
        break;

      case Zustand::schema:
        if (ascii_alpha(ch) || ascii_ziffer(ch) || ch == '+' || ch == '-' || ch == '.') {
          puffer.push_back(kodierung::klein(static_cast<char>(ch)));
        } else if (ch == ':') {
          u_.schema_setzen(std::move(puffer));
          puffer.clear();
          if (u_.schema == "file") {
            z = Zustand::datei;
          } else if (u_.speziell() && basis_ != nullptr && basis_->schema_ == u_.schema) {
            z = Zustand::spezial_relativ_oder_autoritaet;
          } else if (u_.speziell()) {
            z = Zustand::spezial_autoritaet_schraege;
          } else if (c(p + 1) == '/') {
            z = Zustand::pfad_oder_autoritaet;
            ++p;
          } else {
            u_.opak = true;
            z = Zustand::opaker_pfad;
          }
        } else {
          puffer.clear();
          z = Zustand::ohne_schema;
          p = -1;
        }
        break;

      case Zustand::ohne_schema:
        if (basis_ == nullptr || (basis_->opak_ && ch != '#')) return std::nullopt;
        if (basis_->opak_ && ch == '#') {
          u_.schema_setzen(basis_->schema_);
          basis_pfad_uebernehmen();
          u_.query = basis_->query_;
          u_.fragment = "";
          z = Zustand::fragment;
        } else if (basis_->schema_ != "file") {
          z = Zustand::relativ;
          --p;
        } else {
          z = Zustand::datei;
          --p;
        }
        break;

      case Zustand::spezial_relativ_oder_autoritaet:
        if (ch == '/' && c(p + 1) == '/') {
          z = Zustand::spezial_autoritaet_schraege_ueberspringen;
          ++p;
        } else {
          z = Zustand::relativ;
          --p;
        }
        break;

      case Zustand::pfad_oder_autoritaet:
        if (ch == '/') {
          z = Zustand::autoritaet;
        } else {
          z = Zustand::pfad;
          --p;
        }
        break;

      case Zustand::relativ:
        u_.schema_setzen(basis_->schema_);
        if (ch == '/' || (u_.speziell() && ch == '\\')) {
          z = Zustand::relativ_schraeg;
        } else {
          u_.benutzername = basis_->benutzername_;
          u_.passwort = basis_->passwort_;
          u_.host = basis_->host_;
          u_.port = basis_->port_;
          basis_pfad_uebernehmen();
          u_.query = basis_->query_;
          if (ch == '?') {
            u_.query = "";
            z = Zustand::query;
          } else if (ch == '#') {
            u_.fragment = "";
            z = Zustand::fragment;
          } else if (ch != ENDE) {
            u_.query.reset();
            u_.pfad_kuerzen();
            z = Zustand::pfad;
            --p;
          }
        }
        break;

      case Zustand::relativ_schraeg:
        if (u_.speziell() && (ch == '/' || ch == '\\')) {
          z = Zustand::spezial_autoritaet_schraege_ueberspringen;
        } else if (ch == '/') {
          z = Zustand::autoritaet;
        } else {
          u_.benutzername = basis_->benutzername_;
          u_.passwort = basis_->passwort_;
          u_.host = basis_->host_;
          u_.port = basis_->port_;
          z = Zustand::pfad;
          --p;
        }
        break;

      case Zustand::spezial_autoritaet_schraege:
        if (ch == '/' && c(p + 1) == '/') {
          z = Zustand::spezial_autoritaet_schraege_ueberspringen;
          ++p;
        } else {
          z = Zustand::spezial_autoritaet_schraege_ueberspringen;
          --p;
        }
        break;

      case Zustand::spezial_autoritaet_schraege_ueberspringen:
        if (ch != '/' && ch != '\\') {
          z = Zustand::autoritaet;
          --p;
        }
        break;

      case Zustand::autoritaet:
        if (ch == '@') {
          if (at_gesehen) puffer.insert(0, "%40");
          at_gesehen = true;
          for (char b : puffer) {
            if (b == ':' && !passwort_gesehen) {
              passwort_gesehen = true;
              continue;
            }
            kodierung::anhaengen(passwort_gesehen ? u_.passwort : u_.benutzername, static_cast<unsigned char>(b),
                                 Satz::userinfo);
          }
          puffer.clear();
        } else if (ch == ENDE || ch == '/' || ch == '?' || ch == '#' || (u_.speziell() && ch == '\\')) {
          if (at_gesehen && puffer.empty()) return std::nullopt;
          p -= static_cast<std::ptrdiff_t>(puffer.size()) + 1;
          puffer.clear();
          z = Zustand::host;
        } else {
          puffer.push_back(static_cast<char>(ch));
        }
        break;

      case Zustand::host:
        if (ch == ':' && !in_klammern) {
          if (puffer.empty()) return std::nullopt;
          auto h = host::parsen(puffer, !u_.speziell());
          if (!h) return std::nullopt;
          u_.host = std::move(h);
          puffer.clear();
          z = Zustand::port;
        } else if (ch == ENDE || ch == '/' || ch == '?' || ch == '#' || (u_.speziell() && ch == '\\')) {
          --p;
          if (u_.speziell() && puffer.empty()) return std::nullopt;
          auto h = host::parsen(puffer, !u_.speziell());
          if (!h) return std::nullopt;
          u_.host = std::move(h);
          puffer.clear();
          z = Zustand::pfad_anfang;
        } else {
          if (ch == '[') in_klammern = true;
          if (ch == ']') in_klammern = false;
          puffer.push_back(static_cast<char>(ch));
        }
        break;

      case Zustand::port:
        if (ascii_ziffer(ch)) {
          puffer.push_back(static_cast<char>(ch));
        } else if (ch == ENDE || ch == '/' || ch == '?' || ch == '#' || (u_.speziell() && ch == '\\')) {
          if (!puffer.empty()) {
            std::uint32_t port = 0;
            for (char d : puffer) {
              port = port * 10 + static_cast<std::uint32_t>(d - '0');
              if (port > 65535) return std::nullopt;
            }
            const auto standard = standardport(u_.schema);
            if (standard && *standard == port) {
              u_.port.reset();
            } else {
              u_.port = static_cast<std::uint16_t>(port);
            }
            puffer.clear();
          }
          z = Zustand::pfad_anfang;
          --p;
        } else {
          return std::nullopt;
        }
        break;

      case Zustand::datei:
        if (u_.schema != "file") u_.schema_setzen("file");
        u_.host = "";
        if (ch == '/' || ch == '\\') {
          z = Zustand::datei_schraeg;
        } else if (basis_ != nullptr && basis_->schema_ == "file") {
          u_.host = basis_->host_;
          basis_pfad_uebernehmen();
          u_.query = basis_->query_;
          if (ch == '?') {
            u_.query = "";
            z = Zustand::query;
          } else if (ch == '#') {
            u_.fragment = "";
            z = Zustand::fragment;
          } else if (ch != ENDE) {
            u_.query.reset();
            if (!beginnt_mit_windows_laufwerk(ab(p))) {
              u_.pfad_kuerzen();
            } else {
              u_.pfad.clear();
            }
            z = Zustand::pfad;
            --p;
          }
        } else {
          z = Zustand::pfad;
          --p;
        }
        break;

      case Zustand::datei_schraeg:
        if (ch == '/' || ch == '\\') {
          z = Zustand::datei_host;
        } else {
          if (basis_ != nullptr && basis_->schema_ == "file") {
            u_.host = basis_->host_;
            if (!beginnt_mit_windows_laufwerk(ab(p)) && !basis_->opak_) {
              const auto basis_segmente = segmente(basis_->pfad_);
              if (!basis_segmente.empty() && ist_normales_windows_laufwerk(basis_segmente[0])) {
                u_.pfad.push_back(basis_segmente[0]);
              }
            }
          }
          z = Zustand::pfad;
          --p;
        }
        break;

      case Zustand::datei_host:
        if (ch == ENDE || ch == '/' || ch == '\\' || ch == '?' || ch == '#') {
          --p;
          if (ist_windows_laufwerk(puffer)) {
            // The buffer is kept: it becomes the first path segment.
            z = Zustand::pfad;
          } else if (puffer.empty()) {
            u_.host = "";
            z = Zustand::pfad_anfang;
          } else {
            auto h = host::parsen(puffer, !u_.speziell());
            if (!h) return std::nullopt;
            if (*h == "localhost") h = "";
            u_.host = std::move(h);
            puffer.clear();
            z = Zustand::pfad_anfang;
          }
        } else {
          puffer.push_back(static_cast<char>(ch));
        }
        break;

      case Zustand::pfad_anfang:
        if (u_.speziell()) {
          z = Zustand::pfad;
          if (ch != '/' && ch != '\\') --p;
        } else if (ch == '?') {
          u_.query = "";
          z = Zustand::query;
        } else if (ch == '#') {
          u_.fragment = "";
          z = Zustand::fragment;
        } else if (ch != ENDE) {
          z = Zustand::pfad;
          if (ch != '/') --p;
        }
        break;

      case Zustand::pfad: {
        const bool schraeg = ch == '/' || (u_.speziell() && ch == '\\');
        if (ch == ENDE || schraeg || ch == '?' || ch == '#') {
          if (ist_doppelpunkt(puffer)) {
            u_.pfad_kuerzen();
            if (!schraeg) u_.pfad.emplace_back();
          } else if (ist_punkt(puffer) && !schraeg) {
            u_.pfad.emplace_back();
          } else if (!ist_punkt(puffer)) {
            if (u_.schema == "file" && u_.pfad.empty() && ist_windows_laufwerk(puffer)) puffer[1] = ':';
            u_.pfad.push_back(std::move(puffer));
          }
          puffer.clear();
          if (ch == '?') {
            u_.query = "";
            z = Zustand::query;
          } else if (ch == '#') {
            u_.fragment = "";
            z = Zustand::fragment;
          }
        } else {
          kodierung::anhaengen(puffer, static_cast<unsigned char>(ch), Satz::pfad);
        }
        break;
      }

      case Zustand::opaker_pfad:
        if (ch == '?') {
          u_.query = "";
          z = Zustand::query;
        } else if (ch == '#') {
          u_.fragment = "";
          z = Zustand::fragment;
        } else if (ch == ' ') {
          const int naechstes = c(p + 1);
          u_.opaker_pfad += (naechstes == '?' || naechstes == '#') ? "%20" : " ";
        } else if (ch != ENDE) {
          kodierung::anhaengen(u_.opaker_pfad, static_cast<unsigned char>(ch), Satz::c0);
        }
        break;

      case Zustand::query:
        if (ch == '#') {
          u_.fragment = "";
          z = Zustand::fragment;
        } else if (ch != ENDE) {
          kodierung::anhaengen(*u_.query, static_cast<unsigned char>(ch),
                               u_.speziell() ? Satz::spezialquery : Satz::query);
        }
        break;

      case Zustand::fragment:
        if (ch != ENDE) kodierung::anhaengen(*u_.fragment, static_cast<unsigned char>(ch), Satz::fragment);
        break;
    }
    if (p >= static_cast<std::ptrdiff_t>(e_.size())) break;
  }
  return fertig();
}

Url Parser::fertig() {
  Url url;
  url.schema_ = std::move(u_.schema);
  url.benutzername_ = std::move(u_.benutzername);
  url.passwort_ = std::move(u_.passwort);
  url.host_ = std::move(u_.host);
  url.port_ = u_.port;
  url.opak_ = u_.opak;
  url.speziell_ = ist_spezielles_schema(url.schema_);
  if (u_.opak) {
    url.pfad_ = std::move(u_.opaker_pfad);
  } else {
    for (const auto& s : u_.pfad) {
      url.pfad_.push_back('/');
      url.pfad_ += s;
    }
  }
  url.query_ = std::move(u_.query);
  url.fragment_ = std::move(u_.fragment);

  std::string& h = url.href_;
  h = url.schema_;
  h.push_back(':');
  if (url.host_) {
    h += "//";
    if (!url.benutzername_.empty() || !url.passwort_.empty()) {
      h += url.benutzername_;
      if (!url.passwort_.empty()) {
        h.push_back(':');
        h += url.passwort_;
      }
      h.push_back('@');
    }
    h += *url.host_;
    if (url.port_) {
      h.push_back(':');
      h += std::to_string(*url.port_);
    }
  } else if (!url.opak_ && u_.pfad.size() > 1 && u_.pfad[0].empty()) {
    // Keeps "//" at the start of a host-less path from reading as an authority.
    h += "/.";
  }
  h += url.pfad_;
  if (url.query_) {
    h.push_back('?');
    h += *url.query_;
  }
  if (url.fragment_) {
    h.push_back('#');
    h += *url.fragment_;
  }
  return url;
}

std::optional<Url> parsen(std::string_view eingabe, const Url* basis) {
  // Leading and trailing C0 controls and spaces go; tabs and newlines go everywhere.
  std::size_t anfang = 0, ende = eingabe.size();
  while (anfang < ende && static_cast<unsigned char>(eingabe[anfang]) <= 0x20) ++anfang;
  while (ende > anfang && static_cast<unsigned char>(eingabe[ende - 1]) <= 0x20) --ende;
  std::string text;
  text.reserve(ende - anfang);
  for (std::size_t i = anfang; i < ende; ++i) {
    const char c = eingabe[i];
    if (c != '\t' && c != '\n' && c != '\r') text.push_back(c);
  }
  Parser parser(kodierung::utf8_reparieren(std::move(text)), basis);
  return parser.lauf();
}

std::string Url::ursprung() const {
  if (schema_ == "blob") {
    const auto innen = parsen(pfad_);
    if (innen && (innen->schema_ == "http" || innen->schema_ == "https")) return innen->ursprung();
    return "null";
  }
  if (schema_ == "ftp" || schema_ == "http" || schema_ == "https" || schema_ == "ws" || schema_ == "wss") {
    std::string aus = schema_ + "://" + host_.value_or("");
    if (port_) aus += ":" + std::to_string(*port_);
    return aus;
  }
  return "null";
}

std::optional<std::uint16_t> standardport(std::string_view schema) {
  if (schema == "http" || schema == "ws") return 80;
  if (schema == "https" || schema == "wss") return 443;
  if (schema == "ftp") return 21;
  return std::nullopt;
}

bool ist_spezielles_schema(std::string_view schema) {
  return schema == "http" || schema == "https" || schema == "file" || schema == "ws" || schema == "wss" ||
         schema == "ftp";
}

}  // namespace quorva::url
