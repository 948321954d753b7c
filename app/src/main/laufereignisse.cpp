/*
 * Runs callbacks at most once across competing paths, and passes the loop's exit and a second
 * start on to the shell. A delayed slot travels from a sleeping thread through the posting handle
 * to the main thread, where ausfuehren empties it.
 */
#include "main/laufereignisse.hpp"

namespace quorva::main {

Einmalplatz::Einmalplatz(std::function<void()> rueckruf) : zelle_(std::make_shared<Zelle>()) {
  zelle_->rueckruf = std::move(rueckruf);
}

bool Einmalplatz::ausfuehren() const {
  std::function<void()> rueckruf;
  {
    std::lock_guard lock(zelle_->sperre);
    // Swapping with an empty function surely leaves the cell empty; a moved-from std::function
    // would have an unspecified state.
    rueckruf.swap(zelle_->rueckruf);
  }
  if (!rueckruf) return false;
  // With the lock released, the callback may run the same slot again without deadlock and just
  // gets false.
  rueckruf();
  return true;
}

void einmal_rueckruf(plattform::Plattform& plattform, Einmalplatz platz) {
  plattform.posten([platz = std::move(platz)] { platz.ausfuehren(); });
}

void einmal_rueckruf(const plattform::Posthandle& post, Einmalplatz platz) {
  post.posten([platz = std::move(platz)] { platz.ausfuehren(); });
}

// The wait cannot be cancelled: if another path ran the slot first, the later post finds it empty.
void nach_wartezeit(plattform::Plattform& plattform, Einmalplatz platz, std::chrono::nanoseconds dauer) {
  // The sleeper holds the posting handle, not the platform: it may wake after the platform is gone.
  std::thread([post = plattform.posthandle(), platz = std::move(platz), dauer]() mutable {
    std::this_thread::sleep_for(dauer);
    einmal_rueckruf(post, std::move(platz));
  }).detach();
}

void nach_drei_sekunden(plattform::Plattform& plattform, Einmalplatz platz) {
  nach_wartezeit(plattform, std::move(platz), std::chrono::seconds(3));
}

void Laufereignisse::startprotokoll_setzen(std::function<void()> schreiben) {
  std::lock_guard lock(sperre_);
  startprotokoll_ = std::move(schreiben);
}

void Laufereignisse::operator()(plattform::Laufereignis ereignis) const {
  if (ereignis != plattform::Laufereignis::ende) return;
  std::function<void()> schreiben;
  {
    std::lock_guard lock(sperre_);
    // The writer is copied, not taken out, so each further ende event would run it again.
    schreiben = startprotokoll_;
  }
  if (schreiben) schreiben();
}

void zweite_instanz(const std::vector<std::string>&, const std::string&,
                    const std::function<void()>& fenster_nach_vorn) {
  if (fenster_nach_vorn) fenster_nach_vorn();
}

}  // namespace quorva::main
