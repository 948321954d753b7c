#pragma once
// The shell's side of the IPC bridge: the dispatcher that turns an admitted call into a task
// on the command pool, and the frame every command body follows (arguments, caller check,
// work, one answer).

#include <memory>
#include <string>

#include "befehle/befehlspool.hpp"
#include "befehle/befehlstabelle.hpp"
#include "befehle/fensteraufgaben.hpp"
#include "gemeinsam/ergebnis.hpp"
#include "huelle/druckerschlangen.hpp"
#include "json/json_streng.hpp"

namespace quorva::befehle {

// A command's answer: a JSON value, or the error text that rejects the page's call.
using Antwort = Ergebnis<json::Wert, std::string>;

// A command body: reads its arguments, checks its caller, does its work.
using Befehlskoerper = Antwort (*)(const Kontext& k, const plattform::Aufruf& aufruf);

// A command body that answers through the call itself, possibly later from another thread:
// exactly once, or never when its work is dropped because the shell ends. `platz` is the call's
// place in the order of its window's print jobs, taken as the call came.
using Spaetkoerper = void (*)(const Kontext& k, plattform::Aufruf aufruf, huelle::Druckerschlangen::Platz platz);

// The body of a command, or none while the command is not offered by this shell (the bridge
// then tells the page that the command does not exist).
Befehlskoerper koerper(Befehl befehl);
// The body of a command that answers later (the print request), else none.
Spaetkoerper spaetkoerper(Befehl befehl);

// The text sent to the page: the value, or the error as a JSON string.
std::string antwort_text(const Antwort& antwort);

class Befehlsschicht {
 public:
  explicit Befehlsschicht(Kontext kontext);
  // Waits for the tasks still running. A task may be waiting for the main thread, so the layer
  // goes after the event loop has ended (questions are then answered with none) and before the
  // platform.
  ~Befehlsschicht();

  // Builds the layer and registers it as the bridge's command handler. The caller keeps the
  // layer until the event loop has ended.
  static std::shared_ptr<Befehlsschicht> einrichten(plattform::Plattform& plattform,
                                                    std::shared_ptr<huelle::Huelle> huelle,
                                                    std::shared_ptr<Fensteraufgaben> fenster,
                                                    hintergrund::HttpGetBegrenzt http_get = {},
                                                    std::shared_ptr<huelle::Druck> druck = {},
                                                    std::shared_ptr<Leistenaufgaben> leiste = {},
                                                    std::shared_ptr<update::UpdateDienst> update = {});

  // The command handler: for one of the offered commands starts its task and answers true;
  // false for any other name. Never waits for a command.
  bool befehl_verteilen(plattform::Aufruf aufruf);

  const Befehlspool& pool() const { return pool_; }

 private:
  std::shared_ptr<const Kontext> kontext_;
  Befehlspool pool_;
};

}  // namespace quorva::befehle
