#!/usr/bin/env python3
"""Start until the first ERP page has painted, and peak memory, of the shell and of a bare
WebKitGTK window, both loading the same page from the fake ERP server on this X display.

The page reports its first painted frame: two animation frames after it began, it fetches
/gemalt.txt, and the server's request log says when that arrived. Each run starts the program
with a data and a run folder of its own (cold caches), samples the proportional set size (PSS)
of its whole process tree (the program and the WebKit processes it starts) every 20 ms until
a second after the first paint, and ends the tree. Beside the wall time stands the CPU time
(user + system) that the tree had used when the first paint was reported: on a loaded machine
the wall time stretches with the load, the CPU time much less.

  messen.py --huelle <quorva-huelle> --nackt <huelle_nackt> --server <erp_server.py> [--laeufe N]
"""

import argparse
import json
import os
import queue
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

SEITE = """<!doctype html>
<html><head><meta charset="utf-8"><title>ERP Anmeldung</title></head>
<body style="margin:0;font:16px sans-serif;background:#f4f6f8">
<h1 style="margin:40px">Anmeldung</h1>
<form style="margin:40px"><p><label>Benutzer <input name="benutzer"></label></p>
<p><label>Passwort <input name="passwort" type="password"></label></p>
<p><button type="button">Anmelden</button></p></form>
<script>
// The callback of the second frame runs once the first one has been painted.
requestAnimationFrame(() => requestAnimationFrame(() => {
  fetch('/gemalt.txt?seite_ms=' + Math.round(performance.now()), {cache: 'no-store'});
}));
</script>
</body></html>
"""

NACHLAUF_S = 1.0
HOECHSTENS_S = 60.0


def nachfahren(wurzel):
    """The process and all its descendants."""
    kinder = {}
    for eintrag in os.listdir("/proc"):
        if not eintrag.isdigit():
            continue
        try:
            with open(f"/proc/{eintrag}/stat", encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        # The name in brackets may hold blanks; the parent follows the state after it.
        felder = text[text.rfind(")") + 2:].split()
        kinder.setdefault(int(felder[1]), []).append(int(eintrag))
    baum, offen = [], [wurzel]
    while offen:
        pid = offen.pop()
        baum.append(pid)
        offen.extend(kinder.get(pid, []))
    return baum


TAKT = os.sysconf("SC_CLK_TCK")


def cpu_ms(pids):
    """User and system time of the processes and of their children they have waited for."""
    summe = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat", encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        felder = text[text.rfind(")") + 2:].split()
        # utime, stime, cutime, cstime: fields 14 to 17 of the line, 12 to 15 after the name.
        summe += sum(int(x) for x in felder[11:15])
    return summe * 1000.0 / TAKT


def pss_kb(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup", encoding="utf-8") as f:
            for zeile in f:
                if zeile.startswith("Pss:"):
                    return int(zeile.split()[1])
    except (OSError, ValueError):
        pass
    return 0


class Server:
    def __init__(self, skript, ordner):
        self.prozess = subprocess.Popen([sys.executable, skript, "--ordner", ordner],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.port = None
        for zeile in self.prozess.stdout:
            teile = zeile.split()
            if teile and teile[0] == "http":
                self.port = int(teile[1])
            if teile == ["bereit"]:
                break
        if self.port is None:
            raise SystemExit("fake ERP server did not start")
        self.meldungen = queue.Queue()
        threading.Thread(target=self.lesen, daemon=True).start()

    def lesen(self):
        for zeile in self.prozess.stderr:
            try:
                eintrag = json.loads(zeile)
            except ValueError:
                continue
            self.meldungen.put((time.monotonic(), eintrag.get("pfad", "")))

    def leeren(self):
        while not self.meldungen.empty():
            self.meldungen.get_nowait()

    def gemalt_abwarten(self, bis):
        """Arrival time and the page's own time of the first paint report, or None."""
        while True:
            rest = bis - time.monotonic()
            if rest <= 0:
                return None
            try:
                zeit, pfad = self.meldungen.get(timeout=rest)
            except queue.Empty:
                return None
            if pfad.startswith("/gemalt.txt"):
                seite = pfad.partition("seite_ms=")[2]
                return zeit, int(seite) if seite.isdigit() else None

    def beenden(self):
        self.prozess.terminate()
        self.prozess.wait(timeout=10)


def lauf(befehl, umgebung, server):
    server.leeren()
    spitze = [0]
    fertig = threading.Event()
    anfang = time.monotonic()
    prozess = subprocess.Popen(befehl, env=umgebung, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)

    def abtasten():
        while not fertig.is_set():
            spitze[0] = max(spitze[0], sum(pss_kb(p) for p in nachfahren(prozess.pid)))
            fertig.wait(0.02)

    abtaster = threading.Thread(target=abtasten)
    abtaster.start()
    gemalt = server.gemalt_abwarten(anfang + HOECHSTENS_S)
    cpu = cpu_ms(nachfahren(prozess.pid))
    if gemalt is not None:
        time.sleep(NACHLAUF_S)
    fertig.set()
    abtaster.join()
    baum = nachfahren(prozess.pid)
    for pid in baum:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    prozess.wait(timeout=10)
    if gemalt is None:
        return None
    return (gemalt[0] - anfang) * 1000, gemalt[1], spitze[0] / 1024, cpu


def main():
    argumente = argparse.ArgumentParser()
    argumente.add_argument("--huelle", required=True)
    argumente.add_argument("--nackt", required=True)
    argumente.add_argument("--server", required=True)
    argumente.add_argument("--laeufe", type=int, default=5)
    a = argumente.parse_args()

    arbeit = tempfile.mkdtemp(prefix="quorva-huelle-bench.")
    try:
        web = os.path.join(arbeit, "web")
        os.makedirs(web)
        with open(os.path.join(web, "index.html"), "w", encoding="utf-8") as f:
            f.write(SEITE)
        with open(os.path.join(web, "gemalt.txt"), "w", encoding="utf-8") as f:
            f.write("ok\n")
        server = Server(a.server, web)
        # The settings hold a server as its origin, without a path.
        adresse = f"http://127.0.0.1:{server.port}"
        programme = {"bare window": [a.nackt, adresse], "shell": [a.huelle]}
        ergebnisse = {name: [] for name in programme}
        for i in range(a.laeufe):
            for name, befehl in programme.items():
                basis = os.path.join(arbeit, f"{name.replace(' ', '-')}-{i}")
                daten = os.path.join(basis, "daten")
                laufordner = os.path.join(basis, "lauf")
                os.makedirs(os.path.join(daten, "de.quorva.buero"))
                os.makedirs(laufordner, mode=0o700)
                with open(os.path.join(daten, "de.quorva.buero", "einstellungen.json"), "w",
                          encoding="utf-8") as f:
                    json.dump({"server": adresse}, f)
                umgebung = dict(os.environ, XDG_DATA_HOME=daten, XDG_RUNTIME_DIR=laufordner,
                                XDG_CACHE_HOME=os.path.join(basis, "cache"),
                                XDG_CONFIG_HOME=os.path.join(basis, "config"))
                ergebnis = lauf(befehl, umgebung, server)
                if ergebnis is None:
                    print(f"{name}: run {i + 1}: no first paint within {HOECHSTENS_S:.0f} s",
                          file=sys.stderr)
                else:
                    ergebnisse[name].append(ergebnis)
        server.beenden()
    finally:
        shutil.rmtree(arbeit, ignore_errors=True)

    print(f"{'program':<12} {'runs':>4} {'first paint ms':>14} {'min':>6} {'max':>6} "
          f"{'cpu ms':>7} {'in page ms':>10} {'peak PSS MB':>11}")
    mitte = {}
    for name, werte in ergebnisse.items():
        if not werte:
            print(f"{name:<12} {0:>4}   no first paint")
            continue
        starts = [w[0] for w in werte]
        seite = [w[1] for w in werte if w[1] is not None]
        speicher = [w[2] for w in werte]
        cpu = [w[3] for w in werte]
        mitte[name] = (statistics.median(starts), statistics.median(speicher),
                       statistics.median(cpu))
        print(f"{name:<12} {len(werte):>4} {mitte[name][0]:>14.0f} {min(starts):>6.0f} "
              f"{max(starts):>6.0f} {mitte[name][2]:>7.0f} "
              f"{statistics.median(seite) if seite else 0:>10.0f} {mitte[name][1]:>11.1f}")
    if len(mitte) == 2:
        zeit = mitte["shell"][0] / mitte["bare window"][0]
        speicher = mitte["shell"][1] / mitte["bare window"][1]
        cpu = mitte["shell"][2] / mitte["bare window"][2]
        print(f"{'shell/bare':<12} {'':>4} {zeit:>14.2f} {'':>6} {'':>6} {cpu:>7.2f} {'':>10} "
              f"{speicher:>11.2f}")
    print("first paint: program start until the page's report of its first painted frame reached "
          "the server (median); cpu: user + system time of the process tree until then (median); "
          "in page: the page's own time from its navigation start to that "
          "frame; peak PSS: the whole process tree, up to a second after the first paint")
    return 0 if len(mitte) == 2 else 1


if __name__ == "__main__":
    sys.exit(main())
