#pragma once
// The print commands: print requests and the print status of ERP pages (print bridge check),
// the printer list and test prints of the settings page (page gate).

#include "befehle/befehlsschicht.hpp"

namespace quorva::befehle {

// {"ok":true} or {"grund":..,"ok":false}; "nicht erlaubt" for a refused caller. Answers through
// the call itself, once the job has run on its printer. The job joins its printer's queue in its
// place's turn (the jobs of one window print in the order the window called). A job dropped
// because the shell ends gets no answer; it is logged under "druck" with its format, printer,
// title and the reason.
void druck_drucken(const Kontext& k, plattform::Aufruf aufruf, huelle::Druckerschlangen::Platz platz);
// Which printer each format and document kind would use now.
Antwort druck_status(const Kontext& k, const plattform::Aufruf& aufruf);
// The installed printers, read afresh, with the current assignment.
Antwort drucker_lesen(const Kontext& k, const plattform::Aufruf& aufruf);
// A test page of `format` on printer `name`.
Antwort probedruck(const Kontext& k, const plattform::Aufruf& aufruf);

}  // namespace quorva::befehle
