#pragma once
// An in-memory ERP web for the background search: bodies by URL, with the caps applied as the
// HTTP client applies them, and a record of every request.

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hintergrund/suche.hpp"

namespace quorva::hintergrund::test {

struct Abruf {
  std::string url;
  std::chrono::nanoseconds zeitlimit;
  std::size_t grenze;
};

class Netz {
 public:
  void setzen(const std::string& url, std::string body) {
    std::lock_guard s(sperre_);
    seiten_[url] = std::move(body);
  }
  void entfernen(const std::string& url) {
    std::lock_guard s(sperre_);
    seiten_.erase(url);
  }
  void leeren() {
    std::lock_guard s(sperre_);
    seiten_.clear();
    abrufe_.clear();
  }
  std::vector<Abruf> abrufe() const {
    std::lock_guard s(sperre_);
    return abrufe_;
  }
  std::vector<std::string> urls() const {
    std::vector<std::string> u;
    for (const auto& a : abrufe()) u.push_back(a.url);
    return u;
  }
  HttpGetBegrenzt get() {
    return [this](std::string_view url, std::chrono::nanoseconds zeitlimit,
                  std::size_t grenze) -> std::optional<std::string> {
      std::lock_guard s(sperre_);
      abrufe_.push_back({std::string(url), zeitlimit, grenze});
      const auto it = seiten_.find(std::string(url));
      if (it == seiten_.end() || it->second.size() > grenze) return std::nullopt;
      return it->second;
    };
  }

 private:
  mutable std::mutex sperre_;
  std::map<std::string, std::string> seiten_;
  std::vector<Abruf> abrufe_;
};

inline const std::string PNG_A = std::string("\x89PNG\r\n\x1A\n", 8) + "bild-a";
inline const std::string PNG_B = std::string("\x89PNG\r\n\x1A\n", 8) + "bild-b";
inline const std::string JPEG = "\xFF\xD8\xFF\xE0jpeg";

// A server whose start page links a script that names the style with the rule.
inline void erp_server(Netz& netz, const std::string& s, const std::string& bild,
                       const std::string& bildname = "login-bg.png") {
  netz.setzen(s + "/", R"(<html><script type="module" src="/assets/index-abc.js"></script>)");
  netz.setzen(s + "/assets/index-abc.js", R"(import "./assets/login-x.css";)");
  netz.setzen(s + "/assets/login-x.css",
              ".login-page::before{background:url(\"/assets/" + bildname + "\") center/cover}");
  netz.setzen(s + "/assets/" + bildname, bild);
}

}  // namespace quorva::hintergrund::test
