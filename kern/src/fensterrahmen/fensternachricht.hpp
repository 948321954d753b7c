#pragma once
// The action URLs of the window-frame script: `quorva-fenster:<aktion>[?<query>]`, opened by the
// script with window.open and read here into a message, or refused. Form only: which actions
// need a user gesture, which the login page may send and what each one does is the business of
// the new-window handler.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "anmeldung/anmeldung.hpp"
#include "url/url.hpp"

namespace quorva::fensterrahmen {

inline constexpr std::string_view FENSTERSCHEMA = "quorva-fenster";

// The action words, in the order of the Fensternachricht variants (the variant index is the
// action's number, 0 to 13).
inline constexpr std::array<std::string_view, 14> AKTIONEN{
    "minimieren", "maximieren", "schliessen", "neu",       "tab",     "fenster", "kopf",
    "farben",     "drucker",    "anmeldung",  "thema",     "email",   "bereit",  "update",
};

// The ERP colours the frame script reads from the page's root element (CSS variable) and
// reports under their name. The tab-bar state uses the same names.
struct ErpFeld {
  std::string_view name;
  std::string_view css_variable;
};

inline constexpr std::array<ErpFeld, 10> ERP_FELDER{{
    {"bg", "--bg"},
    {"surface", "--surface"},
    {"surface2", "--surface-2"},
    {"surfaceHover", "--surface-hover"},
    {"border", "--border"},
    {"borderStrong", "--border-strong"},
    {"text", "--text"},
    {"text2", "--text-2"},
    {"text3", "--text-3"},
    {"accent", "--accent"},
}};

enum class Fensterwahl { tab, fenster, anderes };

// A colour is "#" and six of 0-9, a-f, stored with its "#".
struct Kopffarben {
  std::string hintergrund;  // query key h
  std::string schrift;      // query key s
  bool operator==(const Kopffarben&) const = default;
};

struct ErpFarben {
  bool dunkel = false;
  // One optional colour per row of ERP_FELDER, in its order.
  std::array<std::optional<std::string>, ERP_FELDER.size()> farben;
  bool operator==(const ErpFarben&) const = default;
};

namespace nachricht {
struct Minimieren { bool operator==(const Minimieren&) const = default; };
struct Maximieren { bool operator==(const Maximieren&) const = default; };
struct Schliessen { bool operator==(const Schliessen&) const = default; };
struct Neu {
  Fensterwahl wahl;
  bool operator==(const Neu&) const = default;
};
struct Tab {
  url::Url ziel;
  bool operator==(const Tab&) const = default;
};
struct Fenster {
  url::Url ziel;
  bool operator==(const Fenster&) const = default;
};
struct Kopf {
  std::optional<Kopffarben> farben;
  bool operator==(const Kopf&) const = default;
};
struct Farben {
  std::optional<ErpFarben> farben;
  bool operator==(const Farben&) const = default;
};
struct Drucker { bool operator==(const Drucker&) const = default; };
struct Anmeldung {
  bool an;
  bool operator==(const Anmeldung&) const = default;
};
struct Thema {
  anmeldung::Thema t;
  std::optional<std::string> s;  // the skin name; none for no skin
  bool laden = false;
  bool operator==(const Thema&) const = default;
};
struct Email {
  std::string wert;  // as email_pruefen returns it
  bool operator==(const Email&) const = default;
};
struct Bereit { bool operator==(const Bereit&) const = default; };
struct Update { bool operator==(const Update&) const = default; };
}  // namespace nachricht

// One variant per action word, in the order of AKTIONEN.
using Fensternachricht =
    std::variant<nachricht::Minimieren, nachricht::Maximieren, nachricht::Schliessen,
                 nachricht::Neu, nachricht::Tab, nachricht::Fenster, nachricht::Kopf,
                 nachricht::Farben, nachricht::Drucker, nachricht::Anmeldung, nachricht::Thema,
                 nachricht::Email, nachricht::Bereit, nachricht::Update>;

static_assert(std::variant_size_v<Fensternachricht> == AKTIONEN.size());

// The action word of a message.
std::string_view aktion(const Fensternachricht& nachricht);

// Whether the URL's scheme is exactly quorva-fenster.
bool ist_fensterschema(const url::Url& adresse);

// The message of an action URL (parsed without a base URL), or none when it is not one.
std::optional<Fensternachricht> fensternachricht_lesen(const url::Url& adresse);

// The decoded pairs of the URL's query (application/x-www-form-urlencoded), in their order; an
// absent query has none.
std::vector<url::Paar> abfrage_paare(const url::Url& adresse);

// The values of exactly the given keys, each present once, in any order; in the order of the
// keys. None when a key is missing or repeated or another name is present.
std::optional<std::vector<std::string>> abfrage_werte(const url::Url& adresse,
                                                      std::initializer_list<std::string_view> schluessel);

// The message when the URL has no query (not even an empty one), else none.
std::optional<Fensternachricht> ohne_abfrage(const url::Url& adresse, Fensternachricht nachricht);

// The ERP colours of a farben message's query: d (0 or 1) once, each ERP_FELDER name at most
// once with a colour, nothing else.
std::optional<ErpFarben> erp_farben_lesen(const url::Url& adresse);

inline constexpr std::size_t MAX_SKIN = 40;

// Whether the text is a skin name: 1 to 40 of a-z, 0-9 and "-".
bool ist_skin(std::string_view skin);

// The text when it is a colour: "#" and exactly six of 0-9, a-f.
std::optional<std::string> farbe_pruefen(std::string_view text);

}  // namespace quorva::fensterrahmen
