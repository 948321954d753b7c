#pragma once
// The save dialog of a download: what it is asked, what it answers, and what the download then
// does with the answer.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "download/vorschlag.hpp"

namespace quorva::download {

// What the dialog shows: the proposed name (none: an empty name field), the default extension,
// the folder it opens in, and the window it is modal to. It always asks before it overwrites a
// file, and returns only existing folders' paths.
struct Dialoganfrage {
  std::optional<std::string> dateiname;
  std::optional<std::string> endung;
  std::optional<std::filesystem::path> ordner;
  std::optional<std::string> besitzer;

  bool operator==(const Dialoganfrage&) const = default;
};

struct Gewaehlt {
  std::filesystem::path pfad;
  bool operator==(const Gewaehlt&) const = default;
};
struct Abgebrochen {
  bool operator==(const Abgebrochen&) const = default;
};
struct Dialogfehler {
  std::string text;
  bool operator==(const Dialogfehler&) const = default;
};
using Speicherausgang = std::variant<Gewaehlt, Abgebrochen, Dialogfehler>;

// The dialog itself, on the main thread. `fertig` is called once with the answer, later or at
// once.
class Speicherdialog {
 public:
  virtual ~Speicherdialog() = default;
  virtual void zeigen(const Dialoganfrage& anfrage, std::function<void(Speicherausgang)> fertig) = 0;
};

// The request for a proposal.
Dialoganfrage dialoganfrage(const Speichervorschlag& vorschlag,
                            const std::optional<std::string>& besitzer);

// Asks the dialog for the target of a download and hands the outcome to `uebernehmen`, exactly
// once. A chosen path that is not absolute or names no file becomes an error.
void speicherort_waehlen(const Speichervorschlag& vorschlag,
                         const std::optional<std::string>& besitzer, Speicherdialog& dialog,
                         std::function<void(Speicherausgang)> uebernehmen);

// What the download does with the outcome: a chosen path becomes its target; cancelled cancels
// it; an error is logged (category "fehler", "speichern-unter <text>") and the download goes to
// the proposed path.
struct Uebernahme {
  std::optional<std::filesystem::path> ziel;
  bool abbrechen = false;
  // The log line's message; its category is PROTOKOLL_KATEGORIE.
  std::optional<std::string> protokoll;

  bool operator==(const Uebernahme&) const = default;
};
inline constexpr std::string_view PROTOKOLL_KATEGORIE = "fehler";

Uebernahme uebernahme_bestimmen(const Speicherausgang& ausgang, const Speichervorschlag& vorschlag);

}  // namespace quorva::download
