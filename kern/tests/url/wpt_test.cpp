// Every parsing case of the URL Standard's conformance data, and its host-to-ASCII cases.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include <unicode/uchar.h>

#include "gemeinsam/utf8.hpp"
#include "url/url.hpp"

namespace {

using nlohmann::json;
using quorva::url::parsen;
using quorva::url::Url;

// A lone surrogate escape becomes U+FFFD, as when a script string is handed to the URL parser.
std::string surrogate_ersetzen(const std::string& text) {
  const auto wert = [&](std::size_t i) -> long {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
    return std::strtol(text.substr(i + 2, 4).c_str(), nullptr, 16);
  };
  std::string aus;
  aus.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      aus.push_back(text[i]);
      continue;
    }
    const long w = text[i + 1] == 'u' ? wert(i) : -1;
    if (w >= 0xD800 && w <= 0xDBFF) {
      const long danach = wert(i + 6);
      if (danach >= 0xDC00 && danach <= 0xDFFF) {
        aus.append(text, i, 12);
        i += 11;
      } else {
        aus += "\\uFFFD";
        i += 5;
      }
    } else if (w >= 0xDC00 && w <= 0xDFFF) {
      aus += "\\uFFFD";
      i += 5;
    } else {
      aus.append(text, i, 2);
      ++i;
    }
  }
  return aus;
}

json laden(const std::string& name) {
  const std::string pfad = std::string(QUORVA_WPT_URL) + "/" + name;
  std::ifstream datei(pfad, std::ios::binary);
  if (!datei) {
    ADD_FAILURE() << "test data missing: " << pfad;
    return json::array();
  }
  std::stringstream inhalt;
  inhalt << datei.rdbuf();
  try {
    return json::parse(surrogate_ersetzen(inhalt.str()));
  } catch (const json::exception& f) {
    ADD_FAILURE() << "test data unreadable: " << pfad << ": " << f.what();
    return json::array();
  }
}

// The getters the conformance data names, built from the URL record.
std::string suche(const Url& u) { return u.query() && !u.query()->empty() ? "?" + *u.query() : ""; }
std::string raute(const Url& u) { return u.fragment() && !u.fragment()->empty() ? "#" + *u.fragment() : ""; }
std::string porttext(const Url& u) { return u.port() ? std::to_string(*u.port()) : ""; }
std::string hosttext(const Url& u) {
  std::string h = u.host().value_or("");
  if (u.port()) h += ":" + porttext(u);
  return h;
}

// A case needs another text encoding when it names one; the URL constructor's cases are UTF-8.
bool braucht_andere_kodierung(const json& fall) {
  return fall.contains("encoding") && fall["encoding"] != "UTF-8" && fall["encoding"] != "utf-8";
}

std::optional<Url> mit_basis(const json& fall) {
  const std::string eingabe = fall["input"].get<std::string>();
  if (fall.contains("base") && fall["base"].is_string()) {
    const auto basis = parsen(fall["base"].get<std::string>());
    if (!basis) return std::nullopt;
    return parsen(eingabe, &*basis);
  }
  return parsen(eingabe);
}

TEST(UrlKonformitaet, JederFallDerParserdaten) {
  const json daten = laden("urltestdata.json");
  int geprueft = 0, uebersprungen = 0;
  for (const json& fall : daten) {
    if (!fall.is_object()) continue;
    if (braucht_andere_kodierung(fall)) {
      ++uebersprungen;
      continue;
    }
    ++geprueft;
    const std::string eingabe = fall["input"].get<std::string>();
    const std::string basis = fall["base"].is_string() ? fall["base"].get<std::string>() : "(none)";
    SCOPED_TRACE("input <" + eingabe + "> base <" + basis + ">");
    const auto url = mit_basis(fall);
    if (fall.value("failure", false)) {
      EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
      continue;
    }
    if (!url) {
      ADD_FAILURE() << "not parsed";
      continue;
    }
    EXPECT_EQ(url->href(), fall["href"].get<std::string>());
    EXPECT_EQ(url->schema() + ":", fall["protocol"].get<std::string>());
    EXPECT_EQ(url->benutzername(), fall["username"].get<std::string>());
    EXPECT_EQ(url->passwort(), fall["password"].get<std::string>());
    EXPECT_EQ(hosttext(*url), fall["host"].get<std::string>());
    EXPECT_EQ(url->host().value_or(""), fall["hostname"].get<std::string>());
    EXPECT_EQ(porttext(*url), fall["port"].get<std::string>());
    EXPECT_EQ(url->pfad(), fall["pathname"].get<std::string>());
    EXPECT_EQ(suche(*url), fall["search"].get<std::string>());
    EXPECT_EQ(raute(*url), fall["hash"].get<std::string>());
    if (fall.contains("origin")) {
      EXPECT_EQ(url->ursprung(), fall["origin"].get<std::string>());
    }
    // The serialisation is a fixed point of the parser.
    const auto wieder = parsen(url->href());
    EXPECT_TRUE(wieder && wieder->href() == url->href()) << "serialisation does not parse to itself";
  }
  std::cout << "urltestdata.json: " << geprueft << " cases checked, " << uebersprungen
            << " skipped (text encoding other than UTF-8)\n";
  EXPECT_GT(geprueft, 800);
}

TEST(UrlKonformitaet, JederFallDerHostdaten) {
  const json daten = laden("toascii.json");
  int geprueft = 0, uebersprungen = 0;
  for (const json& fall : daten) {
    if (!fall.is_object()) continue;
    if (braucht_andere_kodierung(fall)) {
      ++uebersprungen;
      continue;
    }
    ++geprueft;
    const std::string eingabe = fall["input"].get<std::string>();
    SCOPED_TRACE("input <" + eingabe + ">");
    const auto url = parsen("https://" + eingabe + "/x");
    if (fall["output"].is_null()) {
      EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
      EXPECT_FALSE(quorva::url::domain_zu_ascii(eingabe).has_value());
      continue;
    }
    if (!url) {
      ADD_FAILURE() << "not parsed";
      continue;
    }
    EXPECT_EQ(url->host().value_or(""), fall["output"].get<std::string>());
    EXPECT_EQ(url->pfad(), "/x");
  }
  std::cout << "toascii.json: " << geprueft << " cases checked, " << uebersprungen
            << " skipped (text encoding other than UTF-8)\n";
  EXPECT_GT(geprueft, 80);
}

// UTS #46 conformance cases as the URL Standard reads them. A case is skipped only when it
// expects a result and holds a character that is unassigned in the ICU in use (a character
// newer than its Unicode version).
bool in_icu_unbekannt(const std::string& text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto z = quorva::utf8::lesen(text, pos);
    if (z && !u_isdefined(static_cast<UChar32>(*z))) return true;
  }
  return false;
}

TEST(UrlKonformitaet, JederFallDerIdnaDaten) {
  const json daten = laden("IdnaTestV2.json");
  int geprueft = 0, uebersprungen = 0;
  for (const json& fall : daten) {
    if (!fall.is_object()) continue;
    const std::string eingabe = fall["input"].get<std::string>();
    // An empty host would leave "https:///x", which names the host "x".
    if (eingabe.empty()) continue;
    if (!fall["output"].is_null() && in_icu_unbekannt(eingabe)) {
      ++uebersprungen;
      continue;
    }
    ++geprueft;
    SCOPED_TRACE("input <" + eingabe + ">");
    const auto url = parsen("https://" + eingabe + "/x");
    if (fall["output"].is_null()) {
      EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
    } else if (!url) {
      ADD_FAILURE() << "not parsed";
    } else {
      EXPECT_EQ(url->host().value_or(""), fall["output"].get<std::string>());
    }
  }
  std::cout << "IdnaTestV2.json: " << geprueft << " cases checked, " << uebersprungen
            << " skipped (characters newer than the ICU in use)\n";
  EXPECT_GT(geprueft, 2600);
}

TEST(UrlKonformitaet, JederFallDerProzentdaten) {
  const json daten = laden("percent-encoding.json");
  int geprueft = 0, uebersprungen = 0;
  for (const json& fall : daten) {
    if (!fall.is_object()) continue;
    if (!fall["output"].contains("utf-8")) {
      ++uebersprungen;
      continue;
    }
    ++geprueft;
    const std::string eingabe = fall["input"].get<std::string>();
    const auto url = parsen("https://doesnotmatter.invalid/?" + eingabe + "#" + eingabe);
    ASSERT_TRUE(url.has_value()) << eingabe;
    EXPECT_EQ(url->query().value_or(""), fall["output"]["utf-8"].get<std::string>()) << eingabe;
  }
  std::cout << "percent-encoding.json: " << geprueft << " cases checked, " << uebersprungen
            << " skipped (text encoding other than UTF-8)\n";
}

}  // namespace
