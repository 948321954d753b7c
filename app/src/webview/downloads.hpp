#pragma once
// The target of the webviews' downloads: each download asks the user in the save dialog, which
// proposes the suggested name, cleaned, in the user's download folder; the answer then decides
// where the download is written, or cancels it.

#include <functional>
#include <string>
#include <string_view>

#include "download/speicherdialog.hpp"
#include "plattform/plattform.hpp"

namespace quorva::webview {

// Writes one log line (category, message).
using Protokollieren = std::function<void(std::string_view kategorie, const std::string& nachricht)>;

// The highest number tried after a taken name ("name (999).ext").
inline constexpr int MAX_NUMMER = 999;

// `name` when it is free, else the first free "stem (n).ext" with n from 1 to MAX_NUMMER, the
// stem shortened where the name would grow past the file systems' limit. `name` itself when
// every one is taken. `belegt` tells whether a name is taken in the folder.
std::string freier_name(std::string_view name, const std::function<bool(const std::string&)>& belegt);

// The proposal for a suggested name: cleaned, in the folder (when there is one) under a name
// that is free there.
download::Speichervorschlag vorschlag_fuer(const std::optional<std::filesystem::path>& ordner,
                                           std::string_view vorgeschlagen);

// Applies the dialog's outcome to the download: a chosen path (confirmed by the dialog when it
// exists) becomes the target; cancelled cancels; an error is logged and the download goes to the
// proposed path without replacing anything there, or is cancelled when there is none.
void speicherort_uebernehmen(const download::Speicherausgang& ausgang,
                             const download::Speichervorschlag& vorschlag, const plattform::Download& download,
                             const Protokollieren& protokoll);

// The handler of one download (main thread): shows the dialog, modal to the webview's window
// when it has one, and applies its answer once it comes.
void download_beginnt(plattform::Plattform& plattform, download::Speicherdialog& dialog,
                      const Protokollieren& protokoll, plattform::Download download);

// Registers download_beginnt for every download of the platform. The dialog must outlive the
// platform's downloads.
void downloads_fragen(plattform::Plattform& plattform, download::Speicherdialog& dialog, Protokollieren protokoll);

}  // namespace quorva::webview
