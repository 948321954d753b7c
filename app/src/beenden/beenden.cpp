#include "beenden/beenden.hpp"

#include <functional>
#include <mutex>
#include <thread>

#include "druck/ende.hpp"
#include "fenster/fenster.hpp"
#include "huelle/operationen.hpp"
#include "main/laufereignisse.hpp"
#include "sitzung/cookies.hpp"
#include "update/dienst.hpp"

namespace quorva::beenden {

static_assert(DRUCK_FRIST + druck::ABBRUCH_NACHFRIST <= RUECKFALL, "a cancelled print job ends within the fallback");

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

struct Beginnplatz {
  std::mutex sperre;
  std::function<void()> schritt;
};

Beginnplatz& beginnplatz() {
  static Beginnplatz* platz = new Beginnplatz();  // never destroyed, as above
  return *platz;
}

// The quit has begun: no print job starts any more, and the guard takes no more hand-overs.
void anfang(const fenster::Anwendung& app) {
  if (app.druck) {
    app.druck->endet.store(true);
    app.druck->schlangen.beenden();
  }
  std::function<void()> schritt;
  {
    auto& platz = beginnplatz();
    std::lock_guard lock(platz.sperre);
    schritt = std::move(platz.schritt);
  }
  if (schritt) schritt();
}

// Runs `weiter` on the main thread once no print job is in the helper any more: at once when
// none is, else once the jobs have finished, by `frist` at the latest, or have cancelled their
// spool jobs after it (a worker thread waits, then posts).
void nach_dem_drucken(const fenster::Anwendung& app, std::chrono::steady_clock::time_point frist,
                      std::function<void()> weiter) {
  if (!app.druck) return weiter();
  if (std::chrono::steady_clock::now() >= frist) app.druck->abbrechen.store(true);
  if (app.druck->schlangen.laufend() == 0) return weiter();
  std::thread([druck = app.druck, post = app.p().posthandle(), frist, weiter = std::move(weiter)] {
    (void)druck::drucken_beenden(*druck, frist);
    post.posten(weiter);
  }).detach();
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

void beginn_setzen(std::function<void()> schritt) {
  auto& platz = beginnplatz();
  std::lock_guard lock(platz.sperre);
  platz.schritt = std::move(schritt);
}

bool sofort_beenden() { return fenster::sitzungsende.load() || herunterfahren.load(); }

void sofort_ende(const fenster::Anwendung& app) {
  nach_dem_drucken(app, std::chrono::steady_clock::now(), [app] { app.p().beenden(); });
}

void beenden_ablauf(const fenster::Anwendung& app) {
  if (begonnen.exchange(true)) return;
  const auto beginn = std::chrono::steady_clock::now();
  anfang(app);
  if (const auto dienst = update_von(app)) dienst->beenden_begonnen();
  auto& p = app.p();
  if (sofort_beenden()) {
    sofort_ende(app);
    return;
  }
  for (const auto& label : p.alle_fenster()) p.fenster_verbergen(label);

  const main::Einmalplatz platz(
      [app, beginn] { nach_dem_drucken(app, beginn + DRUCK_FRIST, [app] { endaktion(app); }); });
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
      sofort_ende(app);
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
