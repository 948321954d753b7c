// The double's system services: message boxes and the blocking pool are recorded, the download
// folder and the engine facts are what the test set.
#include "plattform/double.hpp"

namespace quorva::plattform {

std::optional<std::filesystem::path> PlattformDouble::download_ordner() const { return download_ordner_; }

void PlattformDouble::blockierend(std::function<void()> arbeit) {
  notieren("blockierend");
  {
    std::lock_guard lock(sperre_);
    if (halten_) {
      gehalten_.push_back(std::move(arbeit));
      return;
    }
  }
  if (pool_) {
    (void)pool_->einreihen(std::move(arbeit));
    return;
  }
  std::thread(std::move(arbeit)).detach();
}

void PlattformDouble::blockierend_halten() {
  std::lock_guard lock(sperre_);
  halten_ = true;
}

std::size_t PlattformDouble::blockierend_gehalten() const {
  std::lock_guard lock(sperre_);
  return gehalten_.size();
}

bool PlattformDouble::blockierend_freigeben(std::size_t nummer) {
  std::function<void()> arbeit;
  {
    std::lock_guard lock(sperre_);
    if (nummer >= gehalten_.size() || !gehalten_[nummer]) return false;
    arbeit = std::move(gehalten_[nummer]);
    gehalten_[nummer] = nullptr;
  }
  std::thread(std::move(arbeit)).detach();
  return true;
}

void PlattformDouble::meldung_zeigen(const std::optional<std::string>& besitzer, const std::string& titel,
                                     const std::string& text, bool fehler) {
  notieren("meldung_zeigen " + besitzer.value_or("-") + " " + titel + " | " + text + (fehler ? " | fehler" : " | info"));
}

void PlattformDouble::engine_setzen(std::string version, std::string user_agent) {
  std::lock_guard lock(sperre_);
  engine_version_ = std::move(version);
  user_agent_ = std::move(user_agent);
}

std::string PlattformDouble::engine_version() const {
  std::lock_guard lock(sperre_);
  return engine_version_;
}

std::string PlattformDouble::standard_user_agent() const {
  std::lock_guard lock(sperre_);
  return user_agent_;
}

}  // namespace quorva::plattform
