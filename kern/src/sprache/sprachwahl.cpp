/*
 * Reduces each preferred tag to a lower-case language code and returns the first one the shell
 * offers.
 */
#include "sprache/sprachwahl.hpp"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "sprache/sprachen.hpp"

namespace quorva::sprache {
namespace {

std::string klein(const std::string& tag) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(tag);
  // The root locale keeps the result independent of the system language; Turkish rules would turn
  // "I" into a dotless i.
  text.toLower(icu::Locale::getRoot());
  std::string aus;
  text.toUTF8String(aus);
  return aus;
}

}  // namespace

std::string_view sprache_waehlen(std::span<const std::string> bevorzugt) {
  for (const std::string& tag : bevorzugt) {
    const std::string kleingeschrieben = klein(tag);
    std::string_view code = kleingeschrieben;
    if (code.starts_with("zh")) {
      code = "zh";
    } else {
      code = code.substr(0, code.find_first_of("-_"));
    }
    const auto treffer = std::find(SPRACHEN.begin(), SPRACHEN.end(), code);
    // Returns the array's own entry, since code views a local string that ends with this pass.
    if (treffer != SPRACHEN.end()) return *treffer;
  }
  return SPRACHEN[1];  // en
}

}  // namespace quorva::sprache
