/*
 * Asks for the built-in pages by address against a small file table and checks the content type,
 * the security headers and the refusals. The requests go through one helper that hands over the
 * table, and a second helper picks single headers out of the answer. The policy text is compared
 * word for word, so a change to it has to be repeated here.
 */
#include "konfiguration/lokale_seiten.hpp"

#include <gtest/gtest.h>

using namespace quorva::konfiguration;

namespace {

const Seitendatei DATEIEN[] = {
    {"tabs.html", "<!doctype html>"},
    {"tabs.js", "1"},
    {"logo.png", std::string_view("\x89PNG\r\n\x1a\nrest", 12)},
    {"inter-latin.woff2", "wOF2...."},
    {"texte.json", "{}"},
    {"LICENSE-Inter.txt", "licence"},
    {"wortmarke-hell.svg", "<svg/>"},
    {"tabs.css", "a{}"},
};

// The function under test takes a list of tables, so the one table is wrapped as a span of length
// 1. The local span only has to live until the call returns; the entries themselves are static.
std::optional<Seitenantwort> fragen(std::string_view adresse) {
  const std::span<const Seitendatei> tabelle(DATEIEN);
  return seite_beantworten(adresse, std::span(&tabelle, 1));
}

// Compares names with exact case and returns the first match; nullopt means the header is missing,
// which the policy check below relies on.
std::optional<std::string> kopf(const Seitenantwort& a, std::string_view name) {
  for (const auto& [n, w] : a.kopfzeilen)
    if (n == name) return w;
  return std::nullopt;
}

TEST(LokaleSeiten, Richtlinie) {
  EXPECT_EQ(sicherheitsrichtlinie(),
            "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; font-src 'self'; "
            "connect-src 'self' ipc:; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
}

TEST(LokaleSeiten, InhaltstypUndKopfzeilenJederDatei) {
  struct Fall {
    std::string_view adresse, typ;
  };
  const Fall faelle[] = {
      {"quorva://lokal/tabs.html", "text/html"},
      {"quorva://lokal/tabs.html?lang=de#x", "text/html"},
      {"quorva://lokal/tabs.js", "text/javascript"},
      {"quorva://lokal/tabs.css", "text/css"},
      {"quorva://lokal/logo.png", "image/png"},
      {"quorva://lokal/inter-latin.woff2", "application/font-woff"},
      {"quorva://lokal/texte.json", "application/json"},
      {"quorva://lokal/LICENSE-Inter.txt", "text/plain"},
      {"quorva://lokal/wortmarke-hell.svg", "image/svg+xml"},
  };
  for (const auto& f : faelle) {
    const auto a = fragen(f.adresse);
    // Has to stop the test here, because the next lines dereference the answer.
    ASSERT_TRUE(a) << f.adresse;
    EXPECT_EQ(a->inhaltstyp, f.typ) << f.adresse;
    EXPECT_EQ(kopf(*a, "Cross-Origin-Resource-Policy"), "same-origin");
    EXPECT_EQ(kopf(*a, "Permissions-Policy"), "camera=(), microphone=(), geolocation=(), display-capture=()");
    EXPECT_EQ(kopf(*a, "X-Content-Type-Options"), "nosniff");
    // Only HTML answers carry the policy header; scripts, styles, images and fonts must come
    // without it.
    EXPECT_EQ(kopf(*a, "Content-Security-Policy").has_value(), f.typ == "text/html") << f.adresse;
  }
}

// There is no index page, no case folding and no merging of double slashes, and both scheme and
// host must match exactly.
TEST(LokaleSeiten, KeineSeite) {
  for (std::string_view adresse : {"quorva://lokal/", "quorva://lokal", "quorva://lokal/index.html",
                                   "quorva://anders/tabs.html", "https://lokal/tabs.html",
                                   "quorva://lokal/TABS.html", "quorva://lokal//tabs.html"})
    EXPECT_FALSE(fragen(adresse)) << adresse;
}

TEST(LokaleSeiten, Pfad) {
  EXPECT_EQ(lokaler_pfad("quorva://lokal/tabs.html?x=1"), "/tabs.html");
  // An address without a path yields "/", even when a query follows the host directly.
  EXPECT_EQ(lokaler_pfad("quorva://lokal?x"), "/");
  EXPECT_FALSE(lokaler_pfad("quorva://lokalx/tabs.html"));
}

}  // namespace
