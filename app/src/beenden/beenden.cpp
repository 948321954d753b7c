#include "beenden/beenden.hpp"

#include <mutex>
#include <thread>

#include "fenster/fenster.hpp"
#include "huelle/operationen.hpp"
#include "main/laufereignisse.hpp"
#include "sitzung/cookies.hpp"
#include "update/dienst.hpp"

namespace quorva::beenden {

std::atomic<bool> begonnen{false};
std::atomic<bool> herunterfahren{false};

namespace {

struct Updateplatz {
  std::mutex sperre;
  std::shared_ptr<update::UpdateDienst> dienst;
};

Updateplatz& updateplatz() {
  static Updateplatz* platz = new Updateplatz();  // never destroyed: the quit may run at exit
  return *platz;
}

std::shared_ptr<update::UpdateDienst> update_von(const fenster::Anwendung& app) {
  if (app.update) return app.update;
  auto& platz = updateplatz();
  std::lock_guard lock(platz.sperre);
  return platz.dienst;
}

// The final action: the installer start when an update is due, then the end of the loop,
// after which the program returns 0.
void endaktion(const fenster::Anwendung& app) {
  if (const auto dienst = update_von(app)) dienst->update_beim_beenden(sofort_beenden());
  app.p().beenden();
}

}  // namespace

void update_setzen(std::shared_ptr<update::UpdateDienst> dienst) {
  auto& platz = updateplatz();
  std::lock_guard lock(platz.sperre);
  platz.dienst = std::move(dienst);
}

bool sofort_beenden() { return fenster::sitzungsende.load() || herunterfahren.load(); }

void beenden_ablauf(const fenster::Anwendung& app) {
  if (begonnen.exchange(true)) return;
  if (const auto dienst = update_von(app)) dienst->beenden_begonnen();
  auto& p = app.p();
  if (sofort_beenden()) {
    p.beenden();
    return;
  }
  for (const auto& label : p.alle_fenster()) p.fenster_verbergen(label);

  const main::Einmalplatz platz([app] { endaktion(app); });
  const auto server = sitzung::server_liste(*app.huelle);
  if (server.empty()) {
    platz.ausfuehren();
    return;
  }
  bool bleiben = true;
  {
    auto z = app.huelle->zustand_sperren();
    bleiben = z->angemeldet_bleiben;
  }
  auto h = app.huelle;
  sitzung::sitzungscookies_lesen(p, server, bleiben, [app, platz, h](std::vector<sitzung::Sitzungscookie> genommen) {
    main::beenden_fortsetzung(app.p(), platz, std::move(genommen),
                              [h](const std::vector<sitzung::Sitzungscookie>& c, auto) {
                                sitzung::abmelden_senden(*h, c, ABMELDEN_ZEITLIMIT);
                              });
  });
  main::nach_wartezeit(p, platz, RUECKFALL);
}

void fenster_schliessen(const fenster::Anwendung& app, const std::string& label) {
  if (label == huelle::HAUPTFENSTER && app.p().fenster_existiert(label)) fenster::fensterplatz_speichern(app, label);
  std::size_t anzahl = 0;
  {
    auto z = app.huelle->zustand_sperren();
    anzahl = z->fenster.size();
  }
  if (anzahl >= 2) {
    app.p().fenster_schliessen(label);
    return;
  }
  beenden_ablauf(app);
}

void sitzungsende_verbinden(const fenster::Anwendung& app) {
  auto& p = app.p();
  // A quit that is already waiting for its logout ends at once too.
  const auto sofort = [app] {
    if (begonnen.load()) {
      app.p().beenden();
    } else {
      beenden_ablauf(app);
    }
  };
  p.sitzungsende_setzen([sofort] {
    fenster::sitzungsende.store(true);
    sofort();
  });
  p.herunterfahren_setzen([sofort](bool beginnt) {
    herunterfahren.store(beginnt);
    if (beginnt) sofort();
  });
}

}  // namespace quorva::beenden
