#!/usr/bin/env python3
"""What the shell holds over many tab and window cycles: the real program against the fake ERP
server on this X display, driven with xdotool as a user does (Ctrl+T and Ctrl+W for a tab,
Ctrl+N and Ctrl+W for a window). After the cycles named in the table it prints the shell's
threads and open files, its resident memory, the proportional set size (PSS) of its whole
process tree and the number of its WebKit web processes. A shell that releases what a closed
tab held stays at the level it had after the first cycles.

  zyklen.py --huelle <quorva-huelle> --server <erp_server.py> [--tabs N] [--fenster N]
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from messen import Server, nachfahren, pss_kb  # noqa: E402

# Each tab's page has a title of its own, so that the window title tells which tab is shown.
SEITE = """<!doctype html>
<html><head><meta charset="utf-8"><title>ERP</title></head>
<body style="margin:0;font:16px sans-serif;background:#f4f6f8"><h1 style="margin:40px">ERP</h1>
<script>document.title = 'T' + Math.random().toString(36).slice(2, 10);</script>
</body></html>
"""


def xdotool(*argumente):
    return subprocess.run(["xdotool", *argumente], capture_output=True, text=True).stdout


def fenster_mit_titel(pid):
    """(window id, title) of the program's visible windows whose title a tab's page set."""
    aus = []
    for wid in xdotool("search", "--onlyvisible", "--pid", str(pid)).split():
        titel = xdotool("getwindowname", wid).strip()
        if titel.startswith("T") and len(titel) == 9:
            aus.append((wid, titel))
    return aus


def warte(bedingung, sekunden=30, was="the shell"):
    bis = time.monotonic() + sekunden
    while time.monotonic() < bis:
        wert = bedingung()
        if wert:
            return wert
        time.sleep(0.05)
    raise SystemExit(was + " did not come in time")


def stand(pid):
    def zaehlen(ordner):
        try:
            return len(os.listdir(ordner))
        except OSError:
            return 0

    rss = 0
    with open(f"/proc/{pid}/status", encoding="utf-8") as f:
        for zeile in f:
            if zeile.startswith("VmRSS:"):
                rss = int(zeile.split()[1])
    baum = nachfahren(pid)
    web = 0
    for p in baum:
        try:
            with open(f"/proc/{p}/comm", encoding="utf-8") as f:
                web += f.read().startswith("WebKitWebProces")
        except OSError:
            pass
    return (zaehlen(f"/proc/{pid}/task"), zaehlen(f"/proc/{pid}/fd"), rss / 1024,
            sum(pss_kb(p) for p in baum) / 1024, web)


def taste(wid, kombination):
    xdotool("windowfocus", "--sync", wid)
    xdotool("key", "--clearmodifiers", kombination)


def main():
    argumente = argparse.ArgumentParser()
    argumente.add_argument("--huelle", required=True)
    argumente.add_argument("--server", required=True)
    argumente.add_argument("--tabs", type=int, default=300)
    argumente.add_argument("--fenster", type=int, default=30)
    a = argumente.parse_args()

    arbeit = tempfile.mkdtemp(prefix="quorva-zyklen.")
    prozess = None
    try:
        web = os.path.join(arbeit, "web")
        os.makedirs(web)
        with open(os.path.join(web, "index.html"), "w", encoding="utf-8") as f:
            f.write(SEITE)
        server = Server(a.server, web)
        daten = os.path.join(arbeit, "daten", "de.quorva.buero")
        os.makedirs(daten)
        with open(os.path.join(daten, "einstellungen.json"), "w", encoding="utf-8") as f:
            f.write('{"server": "http://127.0.0.1:%d"}' % server.port)
        lauf = os.path.join(arbeit, "lauf")
        os.makedirs(lauf, mode=0o700)
        umgebung = dict(os.environ, XDG_DATA_HOME=os.path.join(arbeit, "daten"), XDG_RUNTIME_DIR=lauf)
        prozess = subprocess.Popen([a.huelle], env=umgebung, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        haupt, erster = warte(lambda: (fenster_mit_titel(prozess.pid) or [None])[0], 60)

        print(f"{'cycles':>14} {'threads':>8} {'files':>6} {'RSS MB':>8} {'PSS MB':>8} {'web proc':>9}")

        def zeile(name):
            t, d, rss, pss, w = stand(prozess.pid)
            print(f"{name:>14} {t:>8} {d:>6} {rss:>8.1f} {pss:>8.1f} {w:>9}", flush=True)

        zeile("start")
        for i in range(1, a.tabs + 1):
            taste(haupt, "ctrl+t")
            warte(lambda: any(w == haupt and t != erster for w, t in fenster_mit_titel(prozess.pid)),
                  was=f"tab {i}")
            taste(haupt, "ctrl+w")
            warte(lambda: (haupt, erster) in fenster_mit_titel(prozess.pid), was=f"the close of tab {i}")
            if i in (10, 50, 100, 200, 300) or i == a.tabs:
                zeile(f"{i} tabs")
        for i in range(1, a.fenster + 1):
            taste(haupt, "ctrl+n")
            neu = warte(lambda: next((w for w, _ in fenster_mit_titel(prozess.pid) if w != haupt), None),
                        was=f"window {i}")
            taste(neu, "ctrl+w")
            warte(lambda: all(w == haupt for w, _ in fenster_mit_titel(prozess.pid)), was=f"the close of window {i}")
            if i in (5, 10, 20, 30) or i == a.fenster:
                zeile(f"{i} windows")
        server.beenden()
    finally:
        if prozess:
            for pid in nachfahren(prozess.pid):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            prozess.wait(timeout=10)
        shutil.rmtree(arbeit, ignore_errors=True)


if __name__ == "__main__":
    main()
