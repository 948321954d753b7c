/*
 * Answers downloads that start in a web view with a target path or a cancellation. A handler
 * registered on the platform receives each download, builds a proposal whose name is still free in
 * the folder, and passes it to the dialog. The dialog's outcome returns through a callback, which
 * sends the reply. The handler keeps the platform and the dialog by reference, so both must
 * outlive it.
 */
#include "webview/downloads.hpp"

#include <system_error>

namespace quorva::webview {

namespace {

// The longest prefix of `text` with at most n bytes that ends on a character boundary.
std::string_view kuerzen(std::string_view text, std::size_t n) {
  // Returning here also keeps text[n] in range below. That byte is the first one cut off: while it
  // is a UTF-8 continuation byte, the cut would split a character and moves back. "aä" has 3
  // bytes, so n = 2 gives "a".
  if (text.size() <= n) return text;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

bool belegt_im(const std::filesystem::path& ordner, const std::string& name) {
  std::error_code fehler;
  // A dangling link counts as taken too: the download would not be written through it.
  const auto status = std::filesystem::symlink_status(ordner / name, fehler);
  // A failed query counts as free, so the name is then proposed unchanged.
  return !fehler && status.type() != std::filesystem::file_type::not_found;
}

}  // namespace

std::string freier_name(std::string_view name, const std::function<bool(const std::string&)>& belegt) {
  if (!belegt(std::string(name))) return std::string(name);
  // An extension too long to keep beside the number is cut with the rest of the name.
  std::string anhang;
  if (const auto endung = download::endung_finden(name); endung && endung->size() + 1 < download::MAX_NAME_BYTES / 2) {
    anhang = "." + *endung;
  }
  const std::string_view stamm = name.substr(0, name.size() - anhang.size());
  for (int n = 1; n <= MAX_NUMMER; ++n) {
    const std::string nummer = " (" + std::to_string(n) + ")";
    // The number and extension are reserved first and the stem gets the rest. For a taken
    // "bericht.pdf" with extension "pdf", " (1)" and ".pdf" reserve 8 bytes, giving "bericht
    // (1).pdf". The min stops the unsigned subtraction from wrapping.
    const std::size_t platz = download::MAX_NAME_BYTES - std::min(download::MAX_NAME_BYTES, nummer.size() + anhang.size());
    std::string kandidat = std::string(kuerzen(stamm, platz)) + nummer + anhang;
    if (!belegt(kandidat)) return kandidat;
  }
  // With all numbers taken, the occupied name goes back as it came; an unconfirmed proposal still
  // carries no permission to replace the file.
  return std::string(name);
}

download::Speichervorschlag vorschlag_fuer(const std::optional<std::filesystem::path>& ordner,
                                           std::string_view vorgeschlagen) {
  auto vorschlag = download::vorschlag_bilden(ordner, vorgeschlagen);
  if (vorschlag.ordner) {
    const auto& o = *vorschlag.ordner;
    // Without a folder there is nothing to check against, and the name stays as proposed.
    vorschlag.dateiname = freier_name(vorschlag.dateiname, [&](const std::string& n) { return belegt_im(o, n); });
  }
  return vorschlag;
}

void speicherort_uebernehmen(const download::Speicherausgang& ausgang,
                             const download::Speichervorschlag& vorschlag, const plattform::Download& download,
                             const Protokollieren& protokoll) {
  const auto uebernahme = download::uebernahme_bestimmen(ausgang, vorschlag);
  if (uebernahme.protokoll && protokoll) protokoll(download::PROTOKOLL_KATEGORIE, *uebernahme.protokoll);
  if (uebernahme.abbrechen || !uebernahme.ziel) {
    download.antworten(plattform::DownloadAbbrechen{});
    return;
  }
  // Only the dialog asked the user before replacing a file; the proposed path never replaces one.
  const bool gewaehlt = std::holds_alternative<download::Gewaehlt>(ausgang);
  download.antworten(plattform::Downloadziel{*uebernahme.ziel, gewaehlt});
}

void download_beginnt(plattform::Plattform& plattform, download::Speicherdialog& dialog,
                      const Protokollieren& protokoll, plattform::Download download) {
  auto vorschlag = vorschlag_fuer(plattform.download_ordner(), download.dateiname);
  // Must be read before download is moved into the callback.
  const auto besitzer = plattform.fenster_der_webview(download.webview);
  // The callback owns its copies, so it does not depend on this function's locals.
  download::speicherort_waehlen(vorschlag, besitzer, dialog,
                                [vorschlag, download = std::move(download), protokoll](download::Speicherausgang a) {
                                  speicherort_uebernehmen(a, vorschlag, download, protokoll);
                                });
}

void downloads_fragen(plattform::Plattform& plattform, download::Speicherdialog& dialog, Protokollieren protokoll) {
  plattform.downloads_setzen([&plattform, &dialog, protokoll = std::move(protokoll)](plattform::Download d) {
    download_beginnt(plattform, dialog, protokoll, std::move(d));
  });
}

}  // namespace quorva::webview
