/*
 * Sweeps the cookie store server by server through a chain of callbacks. naechster_server reads
 * one server's cookies and queues the taken ones, loeschen deletes them singly and hands back to
 * naechster_server, and once the servers run out the collected list goes to the caller. A shared
 * Sweep carries the progress from callback to callback. startcookies_entfernen puts this chain in
 * front of the first page and passes the result on to the logout.
 */
#include "sitzung/cookies.hpp"

#include <deque>
#include <memory>

#include "huelle/operationen.hpp"
#include "main/laufereignisse.hpp"
#include "systeme/systeme.hpp"

namespace quorva::sitzung {

namespace {

// Kept alive only by the callbacks that hold it, so it goes away with the last of them. The
// platform is a plain pointer and must outlive the whole sweep.
struct Sweep {
  plattform::Plattform* plattform = nullptr;
  std::deque<std::string> server;
  bool angemeldet_bleiben = true;
  std::vector<Sitzungscookie> genommen;
  std::function<void(std::vector<Sitzungscookie>)> fertig;
};

void naechster_server(const std::shared_ptr<Sweep>& s);

// The cookies of one server: every taken one is deleted, one after another; the next server
// follows once the last deletion has completed.
void loeschen(const std::shared_ptr<Sweep>& s, std::shared_ptr<std::deque<plattform::Cookie>> offen) {
  // Also reached at once when the read failed or nothing was taken, so such a server does not stop
  // the chain.
  if (offen->empty()) {
    naechster_server(s);
    return;
  }
  // Copied, because pop_front destroys the element before the deletion uses it.
  const plattform::Cookie c = offen->front();
  offen->pop_front();
  // The result is ignored on purpose of the chain: a failed deletion still leads to the next
  // cookie, and the cookie is already in the taken list.
  s->plattform->cookie_loeschen(c, [s, offen](plattform::PErgebnis<void>) { loeschen(s, offen); });
}

void naechster_server(const std::shared_ptr<Sweep>& s) {
  if (s->server.empty()) {
    // Moved out and cleared before the call, so a finished sweep cannot report twice and no longer
    // holds the caller's captures.
    auto fertig = std::move(s->fertig);
    s->fertig = nullptr;
    if (fertig) fertig(std::move(s->genommen));
    return;
  }
  const std::string server = std::move(s->server.front());
  s->server.pop_front();
  // Cookies are not separated by port. For two servers on one host, such as ports 8080 and 8081,
  // the first one's deletions finish before the second read, so a deleted cookie is recorded under
  // the first only.
  s->plattform->cookies_lesen(server + "/", [s, server](plattform::PErgebnis<std::vector<plattform::Cookie>> e) {
    auto offen = std::make_shared<std::deque<plattform::Cookie>>();
    if (e) {
      for (const auto& c : e.wert()) {
        if (!cookie_nehmen(c.name, c.sitzung, s->angemeldet_bleiben)) continue;
        s->genommen.push_back({server, c.name, c.wert});
        offen->push_back(c);
      }
    }
    loeschen(s, std::move(offen));
  });
}

}  // namespace

void sitzungscookies_lesen(plattform::Plattform& plattform, std::vector<std::string> server, bool angemeldet_bleiben,
                           std::function<void(std::vector<Sitzungscookie>)> fertig) {
  auto s = std::make_shared<Sweep>();
  s->plattform = &plattform;
  s->server.assign(server.begin(), server.end());
  s->angemeldet_bleiben = angemeldet_bleiben;
  s->fertig = std::move(fertig);
  naechster_server(s);
}

std::vector<std::string> server_liste(huelle::Huelle& huelle) {
  const auto [server, testserver, anbieten] = huelle::server_paar(huelle);
  return systeme::server_liste({server, testserver, anbieten});
}

void startcookies_entfernen(const fenster::Anwendung& app, const std::string& tab, std::function<void()> weiter) {
  auto& p = app.p();
  if (!p.webview_adresse(tab)) {
    weiter();
    return;
  }
  bool bleiben = true;
  {
    // The inner block ends the lock before the server list is built and the sweep starts, so
    // neither they nor `weiter` run with this lock held.
    auto z = app.huelle->zustand_sperren();
    bleiben = z->angemeldet_bleiben;
  }
  // Copied for the callbacks, which may run after this call has returned and therefore must not
  // refer to `app`.
  auto h = app.huelle;
  sitzungscookies_lesen(p, server_liste(*h), bleiben,
                        [platz = main::Einmalplatz(std::move(weiter)), h](std::vector<Sitzungscookie> genommen) {
                          main::start_fortsetzung(platz, std::move(genommen),
                                                  [h](const std::vector<Sitzungscookie>& c, auto zeit) {
                                                    // The cast cuts fractions off: 2,500 ms would become
                                                    // 2 s, and anything below one second 0.
                                                    abmelden_senden(*h, c, std::chrono::duration_cast<std::chrono::seconds>(zeit));
                                                  });
                        });
}

}  // namespace quorva::sitzung
