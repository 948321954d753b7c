// The double's downloads: a test starts one; the handler's answer is kept for the test.
#include "plattform/double.hpp"

namespace quorva::plattform {

void PlattformDouble::downloads_setzen(std::function<void(Download)> handler) { downloads_ = std::move(handler); }

void PlattformDouble::downloads_abfangen(const std::string& webview_label) {
  notieren("downloads_abfangen " + webview_label);
  download_webviews_.insert(webview_label);
}

std::shared_ptr<std::optional<Downloadantwort>> PlattformDouble::download_starten(const std::string& webview_label,
                                                                                 const std::string& dateiname) {
  notieren("download_starten " + webview_label + " " + dateiname);
  auto antwort = std::make_shared<std::optional<Downloadantwort>>();
  if (!downloads_ || !download_webviews_.contains(webview_label)) return antwort;
  // The answer's state: the first answer counts; dropped unanswered, the download is cancelled.
  struct Zustand {
    std::shared_ptr<std::optional<Downloadantwort>> antwort;
    std::mutex mutex;
    ~Zustand() {
      if (!*antwort) *antwort = DownloadAbbrechen{};
    }
  };
  auto zustand = std::make_shared<Zustand>();
  zustand->antwort = antwort;
  downloads_(Download{webview_label, dateiname, [zustand](Downloadantwort a) {
                        std::lock_guard lock(zustand->mutex);
                        if (!*zustand->antwort) *zustand->antwort = std::move(a);
                      }});
  return antwort;
}

}  // namespace quorva::plattform
