#include "plattform/sprachen.hpp"

#include <glib.h>

#include <algorithm>

namespace quorva::plattform {

std::vector<std::string> sprachtags(std::span<const std::string> namen) {
  std::vector<std::string> tags;
  for (const auto& name : namen) {
    std::string tag = name.substr(0, name.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX") continue;
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
  }
  return tags;
}

std::vector<std::string> ui_sprachen() {
  std::vector<std::string> namen;
  for (const gchar* const* n = g_get_language_names(); n && *n; ++n) namen.emplace_back(*n);
  return sprachtags(namen);
}

}  // namespace quorva::plattform
