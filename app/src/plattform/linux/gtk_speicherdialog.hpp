#pragma once
// The save dialog of downloads on GTK: a native file chooser in save mode, modal to the window
// of the webview, that asks before it replaces a file. Main thread only; the event loop goes on
// while it is open, and several may be open at once.

#include "download/speicherdialog.hpp"
#include "plattform/linux/linux_plattform.hpp"

namespace quorva::plattform {

class GtkSpeicherdialog : public download::Speicherdialog {
 public:
  // The platform gives the owner windows; it must outlive the open dialogs.
  explicit GtkSpeicherdialog(const LinuxPlattform& plattform) : plattform_(plattform) {}

  void zeigen(const download::Dialoganfrage& anfrage,
              std::function<void(download::Speicherausgang)> fertig) override;

 private:
  const LinuxPlattform& plattform_;
};

}  // namespace quorva::plattform
