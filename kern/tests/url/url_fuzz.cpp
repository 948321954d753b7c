// Fuzz target of the URL parser: no crash, and every serialisation parses to itself.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "url/url.hpp"

namespace {

using quorva::url::parsen;
using quorva::url::Url;

const Url& basis(int welche) {
  static const Url basen[] = {
      *parsen("https://user:pw@example.com:8080/a/b/c?q#f"),
      *parsen("file:///C:/dir/datei"),
      *parsen("sc://host/p/q"),
      *parsen("mailto:someone@example.com"),
  };
  return basen[welche];
}

void pruefen(const std::optional<Url>& url) {
  if (!url) return;
  const auto wieder = parsen(url->href());
  if (!wieder || wieder->href() != url->href()) {
    std::fprintf(stderr, "not a fixed point: <%s> -> <%s>\n", url->href().c_str(),
                 wieder ? wieder->href().c_str() : "(failure)");
    std::abort();
  }
  (void)url->ursprung();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
  const std::string_view text(reinterpret_cast<const char*>(daten), groesse);
  pruefen(parsen(text));
  for (int i = 0; i < 4; ++i) pruefen(parsen(text, &basis(i)));

  // The form codec gives back what it was given.
  const auto paare = quorva::url::form_dekodieren(text);
  const auto wieder = quorva::url::form_dekodieren(quorva::url::form_kodieren(paare));
  if (wieder != paare) {
    std::fprintf(stderr, "form codec does not round-trip\n");
    std::abort();
  }
  return 0;
}
