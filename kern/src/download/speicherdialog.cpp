/*
 * Turns a proposal into a dialog request, and the dialog's answer into a target, a cancellation or
 * a log message. speicherort_waehlen checks a chosen path before the callback sees it, so
 * uebernahme_bestimmen takes the path as it is. Nothing is kept between calls except the flag that
 * the answer callback holds.
 */
#include "download/speicherdialog.hpp"

#include <memory>

namespace quorva::download {

Dialoganfrage dialoganfrage(const Speichervorschlag& vorschlag,
                            const std::optional<std::string>& besitzer) {
  Dialoganfrage anfrage;
  if (!vorschlag.dateiname.empty()) anfrage.dateiname = vorschlag.dateiname;
  anfrage.endung = vorschlag.endung;
  anfrage.ordner = vorschlag.ordner;
  anfrage.besitzer = besitzer;
  return anfrage;
}

void speicherort_waehlen(const Speichervorschlag& vorschlag,
                         const std::optional<std::string>& besitzer, Speicherdialog& dialog,
                         std::function<void(Speicherausgang)> uebernehmen) {
  // Copies of the callback share this flag; std::function copies its captures, so a plain bool
  // would let each copy answer once.
  auto offen = std::make_shared<bool>(true);
  dialog.zeigen(dialoganfrage(vorschlag, besitzer),
                [offen, uebernehmen = std::move(uebernehmen)](Speicherausgang ausgang) {
                  if (!*offen) return;
                  *offen = false;
                  if (const auto* gewaehlt = std::get_if<Gewaehlt>(&ausgang)) {
                    const auto& pfad = gewaehlt->pfad;
                    if (!pfad.is_absolute() || !pfad.has_filename() || pfad.filename() == "." ||
                        pfad.filename() == "..") {
                      // pfad refers into ausgang, so the text must be built before the assignment
                      // replaces the variant's content. "/tmp/" and "/tmp/.." both end up here.
                      ausgang = Dialogfehler{"ungültiger Pfad " + pfad.string()};
                    }
                  }
                  uebernehmen(std::move(ausgang));
                });
}

Uebernahme uebernahme_bestimmen(const Speicherausgang& ausgang, const Speichervorschlag& vorschlag) {
  Uebernahme u;
  if (const auto* gewaehlt = std::get_if<Gewaehlt>(&ausgang)) {
    u.ziel = gewaehlt->pfad;
  } else if (std::holds_alternative<Abgebrochen>(ausgang)) {
    u.abbrechen = true;
  } else {
    u.protokoll = "speichern-unter " + std::get<Dialogfehler>(ausgang).text;
    // Without a folder or a name, ziel stays empty and abbrechen false; only the message is set.
    if (vorschlag.ordner && !vorschlag.dateiname.empty()) {
      u.ziel = *vorschlag.ordner / vorschlag.dateiname;
    }
  }
  return u;
}

}  // namespace quorva::download
