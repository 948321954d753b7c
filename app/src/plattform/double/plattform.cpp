// The double's records, its call log and its lifetime check.
#include "plattform/double.hpp"
#include "plattform/double/intern.hpp"

namespace quorva::plattform {

PlattformDouble::PlattformDouble(konfiguration::Zugriffstabelle* zugriff)
    : zugriff_(zugriff), hauptthread_(std::this_thread::get_id()), postkasten_(std::make_shared<Postkasten>()) {
  postkasten_->hauptthread = hauptthread_;
}

PlattformDouble::~PlattformDouble() { schleife_beendet(); }

void PlattformDouble::fehlschlagen(const std::string& operation) {
  std::lock_guard lock(sperre_);
  fehlschlagend_.insert(operation);
}

void PlattformDouble::notieren(std::string eintrag) const {
  std::lock_guard lock(sperre_);
  protokoll_.push_back(std::move(eintrag));
}

bool PlattformDouble::scheitert(const std::string& operation) const {
  std::lock_guard lock(sperre_);
  return fehlschlagend_.contains(operation);
}

void PlattformDouble::verwaist(const std::string& eintrag) const { verwaist_.push_back(eintrag); }

std::vector<std::string> PlattformDouble::protokoll() const {
  std::lock_guard lock(sperre_);
  return protokoll_;
}

std::vector<std::string> PlattformDouble::verwaiste_aufrufe() const {
  std::lock_guard lock(sperre_);
  return verwaist_;
}

std::optional<PlattformDouble::Fensterdaten> PlattformDouble::fenster(const std::string& label) const {
  std::lock_guard lock(sperre_);
  auto it = fenster_.find(label);
  if (it == fenster_.end()) return std::nullopt;
  return it->second;
}

std::optional<PlattformDouble::Webviewdaten> PlattformDouble::webview(const std::string& label) const {
  std::lock_guard lock(sperre_);
  auto it = webviews_.find(label);
  if (it == webviews_.end()) return std::nullopt;
  return it->second;
}

}  // namespace quorva::plattform
