#include "netz/http.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <mutex>

#include "installation/user_agent.hpp"
#include "netz/http_intern.hpp"
#include "url/url.hpp"

namespace quorva::netz {

namespace {

using Uhr = std::chrono::steady_clock;

void curl_vorbereiten() {
  static std::once_flag einmal;
  std::call_once(einmal, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The time-out in whole milliseconds, capped at 2^31 - 1; 0 for none.
long millisekunden(std::chrono::nanoseconds dauer) {
  if (dauer <= std::chrono::nanoseconds::zero()) return 0;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(dauer).count();
  constexpr long long oben = std::numeric_limits<std::int32_t>::max();
  return static_cast<long>(std::min<long long>(ms, oben));
}

// Token characters of an HTTP method (RFC 9110).
bool ist_methode(std::string_view m) {
  if (m.empty()) return false;
  return std::all_of(m.begin(), m.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= '0' && u <= '9') return true;
    if ((u | 0x20) >= 'a' && (u | 0x20) <= 'z') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

// A header line as libcurl takes it: "Name: value" with a non-empty name, no CR, LF or NUL.
bool ist_kopfzeile(std::string_view zeile) {
  if (zeile.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
  const auto doppelpunkt = zeile.find(':');
  if (doppelpunkt == std::string_view::npos || doppelpunkt == 0) return false;
  return ist_methode(zeile.substr(0, doppelpunkt));
}

bool hat_kopf(const std::vector<std::string>& zeilen, std::string_view name) {
  return std::any_of(zeilen.begin(), zeilen.end(), [&](const std::string& z) {
    if (z.size() <= name.size() || z[name.size()] != ':') return false;
    return std::equal(name.begin(), name.end(), z.begin(), [](char a, char b) {
      return (static_cast<unsigned char>(a) | 0x20) == (static_cast<unsigned char>(b) | 0x20);
    });
  });
}

// The address as it is handed to libcurl: scheme, host, port and object name, without user
// name, password and fragment, so that credentials in a URL are never sent.
std::optional<std::string> ziel_url(std::string_view text) {
  const auto u = url::parsen(text);
  if (!u) return std::nullopt;
  if (u->schema() != "http" && u->schema() != "https") return std::nullopt;
  if (!u->host() || u->host()->empty()) return std::nullopt;
  const std::uint16_t port = u->port().value_or(u->schema() == "https" ? 443 : 80);
  std::string ziel = u->schema() + "://" + *u->host() + ":" + std::to_string(port) + u->pfad();
  if (u->query()) ziel += "?" + *u->query();
  return ziel;
}

// The desktop's proxies for an address, best first, as GIO's default resolver answers them:
// GNOME's settings (under a desktop that names GNOME), else libproxy (the environment's
// variables and the desktop configurations it has plug-ins for), PAC files included. Checked
// here: with XDG_CURRENT_DESKTOP=GNOME the resolver is GProxyResolverGnome and follows
// org.gnome.system.proxy (also when written by gsettings in another process, through dconf on
// a private session bus or the keyfile backend); without it, GLibproxyResolver follows
// http_proxy. Empty when the resolver fails: the request then goes direct, as a desktop
// without proxy settings does.
std::vector<std::string> desktop_proxies(const std::string& adresse) {
  GError* fehler = nullptr;
  gchar** liste = g_proxy_resolver_lookup(g_proxy_resolver_get_default(), adresse.c_str(), nullptr, &fehler);
  if (fehler) g_error_free(fehler);
  std::vector<std::string> aus;
  for (gchar** p = liste; p && *p; ++p) aus.emplace_back(*p);
  g_strfreev(liste);
  return aus;
}

struct EasyLoeschen {
  void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
struct MultiLoeschen {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct ListeLoeschen {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// State of one running request, shared with libcurl's callbacks.
struct Lauf {
  Lauf(const KopfRueckruf& k, const StueckRueckruf& s) : kopf(k), stueck(s) {}
  const KopfRueckruf& kopf;
  const StueckRueckruf& stueck;
  CURL* griff = nullptr;
  std::chrono::nanoseconds frist{};
  std::optional<HttpFehler> gestoppt;  // a callback or a time limit ended the request
  bool kopf_gemeldet = false;
  bool ohne_koerper = false;
  bool im_koerper = false;
  bool gesendet = false;
  std::uint16_t status = 0;
  Uhr::time_point letzte_aktivitaet = Uhr::now();
  Uhr::time_point koerper_start{};
};

int vor_dem_senden(void* daten, char*, char*, int, int) {
  auto& lauf = *static_cast<Lauf*>(daten);
  lauf.gesendet = true;
  lauf.letzte_aktivitaet = Uhr::now();
  return CURL_PREREQFUNC_OK;
}

std::size_t kopf_zeile(char* zeichen, std::size_t, std::size_t anzahl, void* daten) {
  auto& lauf = *static_cast<Lauf*>(daten);
  lauf.letzte_aktivitaet = Uhr::now();
  const std::string_view zeile(zeichen, anzahl);
  if (lauf.kopf_gemeldet || (zeile != "\r\n" && zeile != "\n")) return anzahl;

  long code = 0;
  if (curl_easy_getinfo(lauf.griff, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) {
    lauf.gestoppt = HttpFehler::netz;
    return 0;
  }
  if (code >= 100 && code < 200) return anzahl;  // an interim answer; the final one follows
  lauf.kopf_gemeldet = true;
  lauf.status = (code < 0 || code > 65535) ? 0 : static_cast<std::uint16_t>(code);
  curl_off_t laenge = -1;
  if (curl_easy_getinfo(lauf.griff, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &laenge) != CURLE_OK) {
    laenge = -1;
  }
  const auto wahl = lauf.kopf(lauf.status, laenge >= 0,
                              laenge >= 0 ? static_cast<std::uint64_t>(laenge) : 0);
  if (!wahl.ok()) {
    lauf.gestoppt = wahl.fehler();
    return 0;
  }
  if (wahl.wert() == Kopfwahl::ohne_koerper) {
    lauf.ohne_koerper = true;
    return 0;
  }
  lauf.im_koerper = true;
  lauf.koerper_start = Uhr::now();
  return anzahl;
}

std::size_t koerper_stueck(char* zeichen, std::size_t, std::size_t anzahl, void* daten) {
  auto& lauf = *static_cast<Lauf*>(daten);
  const auto jetzt = Uhr::now();
  lauf.letzte_aktivitaet = jetzt;
  if (!lauf.im_koerper) {
    lauf.gestoppt = HttpFehler::netz;
    return 0;
  }
  if (jetzt - lauf.koerper_start > lauf.frist) {
    lauf.gestoppt = HttpFehler::zeitlimit;
    return 0;
  }
  for (std::size_t pos = 0; pos < anzahl; pos += STUECK_GROESSE) {
    const std::span<const char> stueck(zeichen + pos, std::min(STUECK_GROESSE, anzahl - pos));
    if (auto halt = lauf.stueck(stueck)) {
      lauf.gestoppt = *halt;
      return 0;
    }
  }
  return anzahl;
}

// The failure of a request that did not complete.
HttpFehler fehler_von(const Lauf& lauf, CURLcode code) {
  if (lauf.gestoppt) return *lauf.gestoppt;
  if (code == CURLE_OPERATION_TIMEDOUT) return HttpFehler::zeitlimit;
  return lauf.im_koerper ? HttpFehler::abbruch : HttpFehler::netz;
}

Ergebnis<std::uint16_t, HttpFehler> ausfuehren(const HttpAnfrage& anfrage, const KopfRueckruf& kopf,
                                               const StueckRueckruf& stueck,
                                               const std::filesystem::path* zertifikat) {
  const auto ziel = ziel_url(anfrage.url);
  if (!ziel) return fehlschlag(HttpFehler::netz);
  if (!ist_methode(anfrage.methode)) return fehlschlag(HttpFehler::netz);
  for (const auto& zeile : anfrage.kopfzeilen) {
    if (!ist_kopfzeile(zeile)) return fehlschlag(HttpFehler::netz);
  }

  curl_vorbereiten();
  std::unique_ptr<CURL, EasyLoeschen> griff(curl_easy_init());
  std::unique_ptr<CURLM, MultiLoeschen> multi(curl_multi_init());
  if (!griff || !multi) return fehlschlag(HttpFehler::netz);
  CURL* e = griff.get();

  // Header lines: ours first, then the caller's. libcurl's own Accept and, for a POST without
  // body, Content-Type are left out unless the caller gives them.
  std::unique_ptr<curl_slist, ListeLoeschen> kopfliste;
  auto anhaengen = [&](const char* zeile) {
    curl_slist* neu = curl_slist_append(kopfliste.get(), zeile);
    if (!neu) return false;
    (void)kopfliste.release();
    kopfliste.reset(neu);
    return true;
  };
  bool kopf_ok = anhaengen("Cache-Control: no-cache") && anhaengen("Accept-Encoding: identity");
  if (!hat_kopf(anfrage.kopfzeilen, "Accept")) kopf_ok = kopf_ok && anhaengen("Accept:");
  if (anfrage.methode == "POST" && !hat_kopf(anfrage.kopfzeilen, "Content-Type")) {
    kopf_ok = kopf_ok && anhaengen("Content-Type:");
  }
  for (const auto& zeile : anfrage.kopfzeilen) {
    // libcurl drops "Name:" without a value; "Name;" is its form for a line with an empty one.
    const auto doppelpunkt = zeile.find(':');
    const bool leer = zeile.find_first_not_of(" \t", doppelpunkt + 1) == std::string::npos;
    const std::string form = leer ? zeile.substr(0, doppelpunkt) + ";" : zeile;
    kopf_ok = kopf_ok && anhaengen(form.c_str());
  }
  if (!kopf_ok) return fehlschlag(HttpFehler::netz);

  // The proxy of this address from the desktop; an empty text keeps libcurl from reading the
  // environment's variables itself (the resolver has read them where the desktop wants it).
  const std::string proxy = intern::curl_proxy(desktop_proxies(*ziel));

  Lauf lauf{kopf, stueck};
  lauf.griff = e;
  lauf.frist = anfrage.frist;
  const long t = millisekunden(anfrage.zeitlimit);
  const std::string ua = http_user_agent();

  bool ok = true;
  auto setzen = [&](CURLcode c) { ok = ok && c == CURLE_OK; };
  setzen(curl_easy_setopt(e, CURLOPT_URL, ziel->c_str()));
  setzen(curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str()));
  setzen(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
  setzen(curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L));
  setzen(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
  setzen(curl_easy_setopt(e, CURLOPT_USERAGENT, ua.c_str()));
  setzen(curl_easy_setopt(e, CURLOPT_HTTPHEADER, kopfliste.get()));
  setzen(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L));
  setzen(curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<unsigned long>(CURLAUTH_NONE)));
  setzen(curl_easy_setopt(e, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED)));
  setzen(curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L));
  setzen(curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
  setzen(curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
  setzen(curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L));
  setzen(curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L));
  setzen(curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
  setzen(curl_easy_setopt(e, CURLOPT_BUFFERSIZE, static_cast<long>(STUECK_GROESSE)));
  setzen(curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, t));
  setzen(curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &vor_dem_senden));
  setzen(curl_easy_setopt(e, CURLOPT_PREREQDATA, &lauf));
  setzen(curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &kopf_zeile));
  setzen(curl_easy_setopt(e, CURLOPT_HEADERDATA, &lauf));
  setzen(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &koerper_stueck));
  setzen(curl_easy_setopt(e, CURLOPT_WRITEDATA, &lauf));
  if (zertifikat) {
    setzen(curl_easy_setopt(e, CURLOPT_CAINFO, zertifikat->c_str()));
    setzen(curl_easy_setopt(e, CURLOPT_CAPATH, nullptr));
  }
  if (anfrage.methode == "GET") {
    setzen(curl_easy_setopt(e, CURLOPT_HTTPGET, 1L));
  } else if (anfrage.methode == "HEAD") {
    setzen(curl_easy_setopt(e, CURLOPT_NOBODY, 1L));
  } else if (anfrage.methode == "POST") {
    setzen(curl_easy_setopt(e, CURLOPT_POSTFIELDS, ""));
    setzen(curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, 0L));
  } else {
    setzen(curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, anfrage.methode.c_str()));
  }
  if (!ok) return fehlschlag(HttpFehler::netz);
  if (curl_multi_add_handle(multi.get(), e) != CURLM_OK) return fehlschlag(HttpFehler::netz);

  // Drive the transfer ourselves, so that the time without data and the deadline of the body
  // are checked to the millisecond between libcurl's steps.
  std::optional<CURLcode> ende;
  for (;;) {
    int laufend = 0;
    if (curl_multi_perform(multi.get(), &laufend) != CURLM_OK) {
      lauf.gestoppt = lauf.gestoppt.value_or(lauf.im_koerper ? HttpFehler::abbruch : HttpFehler::netz);
    }
    int rest = 0;
    while (CURLMsg* nachricht = curl_multi_info_read(multi.get(), &rest)) {
      if (nachricht->msg == CURLMSG_DONE) ende = nachricht->data.result;
    }
    if (ende || lauf.gestoppt) break;

    const auto jetzt = Uhr::now();
    auto warten = std::chrono::milliseconds(1000);
    if (t > 0 && lauf.gesendet) {
      const auto bis = lauf.letzte_aktivitaet + std::chrono::milliseconds(t);
      if (jetzt > bis) {
        lauf.gestoppt = HttpFehler::zeitlimit;
        break;
      }
      warten = std::min(warten, std::chrono::ceil<std::chrono::milliseconds>(bis - jetzt));
    }
    if (lauf.im_koerper) {
      const auto bis = lauf.koerper_start + lauf.frist;
      if (jetzt > bis) {
        lauf.gestoppt = HttpFehler::zeitlimit;
        break;
      }
      warten = std::min(warten, std::chrono::ceil<std::chrono::milliseconds>(bis - jetzt));
    }
    const int ms = static_cast<int>(std::max<std::int64_t>(1, warten.count() + 1));
    if (curl_multi_poll(multi.get(), nullptr, 0, ms, nullptr) != CURLM_OK) {
      lauf.gestoppt = lauf.im_koerper ? HttpFehler::abbruch : HttpFehler::netz;
      break;
    }
  }
  curl_multi_remove_handle(multi.get(), e);

  if (lauf.ohne_koerper && !lauf.gestoppt) return lauf.status;
  if (ende && *ende == CURLE_OK && !lauf.gestoppt) {
    if (!lauf.kopf_gemeldet) return fehlschlag(HttpFehler::netz);
    return lauf.status;
  }
  return fehlschlag(fehler_von(lauf, ende.value_or(CURLE_OK)));
}

}  // namespace

std::string_view fehler_name(HttpFehler fehler) {
  switch (fehler) {
    case HttpFehler::netz: return "netz";
    case HttpFehler::zeitlimit: return "zeitlimit";
    case HttpFehler::abbruch: return "abbruch";
    case HttpFehler::groesse: return "groesse";
  }
  return "netz";
}

std::string http_user_agent() {
  const std::string_view wort = QUORVA_VARIANTE;
  return "Quorva Suite Desktop/1.0.0 (" +
         installation::variante_gross(wort).value_or(std::string(wort)) + ")";
}

Ergebnis<std::uint16_t, HttpFehler> http_anfrage(const HttpAnfrage& anfrage,
                                                 const KopfRueckruf& kopf,
                                                 const StueckRueckruf& stueck) {
  return ausfuehren(anfrage, kopf, stueck, nullptr);
}

namespace intern {
std::string curl_proxy(const std::vector<std::string>& proxies) {
  // GIO's proxy schemes and libcurl's names for them. GIO's "socks" tries SOCKS 5 first and
  // hands the host name to the proxy, as libcurl's "socks5h" does.
  static constexpr std::pair<std::string_view, std::string_view> ARTEN[] = {
      {"http://", "http://"},        {"https://", "https://"},     {"socks://", "socks5h://"},
      {"socks5://", "socks5h://"},   {"socks4a://", "socks4a://"}, {"socks4://", "socks4://"},
  };
  for (const std::string& p : proxies) {
    if (p == "direct://") return "";
    for (const auto& [gio, curl] : ARTEN) {
      if (p.size() > gio.size() && p.starts_with(gio)) return std::string(curl) + p.substr(gio.size());
    }
  }
  return "";
}

Ergebnis<std::uint16_t, HttpFehler> http_anfrage_mit_zertifikat(
    const HttpAnfrage& anfrage, const KopfRueckruf& kopf, const StueckRueckruf& stueck,
    const std::filesystem::path& zertifikat) {
  return ausfuehren(anfrage, kopf, stueck, &zertifikat);
}
}  // namespace intern

Ergebnis<Kopfwahl, HttpFehler> kopf_ohne_koerper(std::uint16_t, bool, std::uint64_t) {
  return Kopfwahl::ohne_koerper;
}

std::optional<HttpFehler> stueck_weiter(std::span<const char>) { return std::nullopt; }

Ergebnis<HttpAntwort, HttpFehler> http_get_speicher(std::string_view url, std::size_t grenze) {
  HttpAnfrage anfrage;
  anfrage.url = std::string(url);
  anfrage.zeitlimit = std::chrono::seconds(30);
  anfrage.frist = std::chrono::seconds(30);
  const std::size_t limit = grenze + 1;
  std::string puffer;

  auto kopf_nur_200 = [](std::uint16_t status, bool, std::uint64_t)
      -> Ergebnis<Kopfwahl, HttpFehler> {
    return status == 200 ? Kopfwahl::lesen : Kopfwahl::ohne_koerper;
  };
  auto stueck_in_puffer = [&](std::span<const char> stueck) -> std::optional<HttpFehler> {
    const std::size_t platz = limit - puffer.size();
    puffer.append(stueck.data(), std::min(platz, stueck.size()));
    if (puffer.size() >= limit) return HttpFehler::groesse;
    return std::nullopt;
  };

  auto ergebnis = http_anfrage(anfrage, kopf_nur_200, stueck_in_puffer);
  if (!ergebnis.ok()) {
    if (ergebnis.fehler() == HttpFehler::groesse) return HttpAntwort{200, std::move(puffer)};
    return fehlschlag(ergebnis.fehler());
  }
  return HttpAntwort{ergebnis.wert(), std::move(puffer)};
}

namespace {
// The target file of a download; closed when it goes.
class Zieldatei {
 public:
  ~Zieldatei() { schliessen(); }
  bool oeffnen(const std::filesystem::path& pfad) {
    schliessen();
    fd_ = ::open(pfad.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd_ < 0) return false;
    // A file left from before keeps its mode on truncation; the download is private all the same.
    if (::fchmod(fd_, 0600) != 0) {
      schliessen();
      return false;
    }
    return true;
  }
  bool offen() const { return fd_ >= 0; }
  bool schreiben(std::span<const char> bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + pos, bytes.size() - pos);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      pos += static_cast<std::size_t>(n);
    }
    return true;
  }
  void sichern() {
    if (fd_ >= 0) (void)::fsync(fd_);
  }
  void schliessen() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};
}  // namespace

Ergebnis<std::uint16_t, HttpFehler> http_get_datei(std::string_view url,
                                                   const std::filesystem::path& ziel,
                                                   std::uint64_t erwartet) {
  HttpAnfrage anfrage;
  anfrage.url = std::string(url);
  anfrage.zeitlimit = std::chrono::seconds(30);
  anfrage.frist = std::chrono::seconds(1800);
  Zieldatei datei;
  std::uint64_t summe = 0;

  auto download_kopf = [&](std::uint16_t status, bool hat_laenge, std::uint64_t laenge)
      -> Ergebnis<Kopfwahl, HttpFehler> {
    if (status != 200) return Kopfwahl::ohne_koerper;
    if (hat_laenge && laenge != erwartet) return fehlschlag(HttpFehler::groesse);
    if (!datei.oeffnen(ziel)) return fehlschlag(HttpFehler::abbruch);
    return Kopfwahl::lesen;
  };
  auto download_stueck = [&](std::span<const char> stueck) -> std::optional<HttpFehler> {
    summe += stueck.size();
    if (summe > erwartet) return HttpFehler::groesse;
    if (!datei.offen()) return HttpFehler::abbruch;
    if (!datei.schreiben(stueck)) return HttpFehler::abbruch;
    return std::nullopt;
  };

  auto ergebnis = http_anfrage(anfrage, download_kopf, download_stueck);
  if (ergebnis.ok()) datei.sichern();
  datei.schliessen();
  return ergebnis;
}

std::optional<std::string> http_get_begrenzt(std::string_view url,
                                             std::chrono::nanoseconds zeitlimit,
                                             std::size_t grenze) {
  HttpAnfrage anfrage;
  anfrage.url = std::string(url);
  anfrage.zeitlimit = zeitlimit;
  constexpr auto oben = std::chrono::nanoseconds::max() / 2;
  anfrage.frist = zeitlimit > oben ? std::chrono::nanoseconds::max() : zeitlimit * 2;
  std::string puffer;
  bool gelesen = false;

  auto kopf_200_bis_grenze = [&](std::uint16_t status, bool hat_laenge, std::uint64_t laenge)
      -> Ergebnis<Kopfwahl, HttpFehler> {
    gelesen = status == 200 && !(hat_laenge && laenge > grenze);
    return gelesen ? Kopfwahl::lesen : Kopfwahl::ohne_koerper;
  };
  auto stueck_bis_grenze = [&](std::span<const char> stueck) -> std::optional<HttpFehler> {
    if (puffer.size() + stueck.size() > grenze) return HttpFehler::groesse;
    puffer.append(stueck.data(), stueck.size());
    return std::nullopt;
  };

  const auto ergebnis = http_anfrage(anfrage, kopf_200_bis_grenze, stueck_bis_grenze);
  if (!ergebnis.ok() || ergebnis.wert() != 200 || !gelesen) return std::nullopt;
  return puffer;
}

}  // namespace quorva::netz
