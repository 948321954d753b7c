#pragma once
// The scripts the shell runs in the ERP pages of its tabs: the window state event, the event
// with the remembered e-mail addresses, and the theme script. Built as text, fresh on each call.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "anmeldung/anmeldung.hpp"
#include "dateien/dateien.hpp"

namespace quorva::fensterrahmen {

inline constexpr std::string_view ZUSTAND_EREIGNIS = "quorva-fenster-zustand";
inline constexpr std::string_view EMAILS_EREIGNIS = "quorva-fenster-emails";

enum class System { produktiv, test };

struct Fensterzustand {
  bool maximiert = false;
  bool tableiste = false;
  // The other system the frame script may offer for a new window; none when there is none.
  std::optional<System> anderes;
  bool angemeldetBleiben = false;
  // The version of a downloaded update ready to install.
  std::optional<std::string> update;
};

// Every value pushed into a page is written as a JSON string literal (RFC 8259, compact).
using dateien::json_text;

// window.dispatchEvent of quorva-fenster-zustand with the state as detail.
std::string zustand_skript(const Fensterzustand& zustand);

// quorva-fenster-emails with the addresses (in the given order) as detail, only in a document of
// the given origin.
std::string emails_skript(std::string_view ursprung, const std::vector<std::string>& emails);

// Makes a document of the given origin take over theme and skin (storage keys erp-theme and
// erp-skin, data-theme / data-skin on the root element, the storage, erp:theme and erp:skin
// events). With erzwingen the events fire even when the page already shows the values. A skin
// that is no skin name leaves the page's skin as it is.
std::string thema_skript(std::string_view ursprung, anmeldung::Thema thema,
                         const std::optional<std::string>& skin, bool erzwingen);

}  // namespace quorva::fensterrahmen
