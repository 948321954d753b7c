// The event loop of the Linux backend: the GLib main loop and the posting of closures to it.
#include <vector>

#include "plattform/linux/intern.hpp"

namespace quorva::plattform {

namespace {

using Postfach = LinuxPlattform::Postfach;

struct Postauftrag {
  std::function<void()> aufgabe;
  std::shared_ptr<Postfach> fach;
};

gboolean postauftrag_ausfuehren(gpointer daten) {
  auto* p = static_cast<Postauftrag*>(daten);
  std::function<void()> aufgabe;
  {
    std::lock_guard lock(p->fach->sperre);
    if (!p->fach->beendet) aufgabe = std::move(p->aufgabe);
    p->fach->offen.erase(&p->aufgabe);
  }
  if (aufgabe) aufgabe();
  return G_SOURCE_REMOVE;
}

void postauftrag_loeschen(gpointer daten) {
  auto* p = static_cast<Postauftrag*>(daten);
  {
    std::lock_guard lock(p->fach->sperre);
    p->fach->offen.erase(&p->aufgabe);
  }
  delete p;
}

}  // namespace

bool posten_an(const std::shared_ptr<Postfach>& fach, std::function<void()> aufgabe) {
  auto* auftrag = new Postauftrag{std::move(aufgabe), fach};
  {
    std::lock_guard lock(fach->sperre);
    if (fach->beendet) {
      auftrag->fach = nullptr;
    } else {
      fach->offen.insert(&auftrag->aufgabe);
    }
  }
  if (!auftrag->fach) {
    delete auftrag;  // dropped unrun, released outside the lock
    return false;
  }
  GSource* quelle = g_idle_source_new();
  g_source_set_priority(quelle, G_PRIORITY_DEFAULT);
  g_source_set_callback(quelle, postauftrag_ausfuehren, auftrag, postauftrag_loeschen);
  g_source_attach(quelle, nullptr);
  g_source_unref(quelle);
  return true;
}

bool Postfach::posten(std::function<void()> aufgabe) {
  // The handle's shared pointer is this post box itself.
  return posten_an(shared_from_this(), std::move(aufgabe));
}

void Postfach::schliessen() {
  std::vector<std::function<void()>> verworfen;
  {
    std::lock_guard lock(sperre);
    beendet = true;
    for (auto* aufgabe : offen) verworfen.push_back(std::move(*aufgabe));
    offen.clear();
  }
  // Destroyed outside the lock: a dropped closure may post again, which is then dropped too.
}

void LinuxPlattform::posten(std::function<void()> aufgabe) { posten_an(postfach_, std::move(aufgabe)); }

bool LinuxPlattform::ist_hauptthread() const { return std::this_thread::get_id() == hauptthread_; }

Posthandle LinuxPlattform::posthandle() const { return Posthandle(postfach_); }

void LinuxPlattform::laufen(std::function<void(Laufereignis)> ereignis) {
  if (!schleife_) schleife_ = g_main_loop_new(nullptr, FALSE);
  if (ereignis) posten([ereignis] { ereignis(Laufereignis::bereit); });
  g_main_loop_run(schleife_);
  postfach_->schliessen();
  if (ereignis) ereignis(Laufereignis::ende);
}

void LinuxPlattform::beenden() {
  if (schleife_) g_main_loop_quit(schleife_);
}

}  // namespace quorva::plattform
