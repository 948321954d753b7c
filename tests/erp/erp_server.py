#!/usr/bin/env python3
"""A small fake ERP server for the shell's tests.

Serves the files of a folder (the login page at "/", scripts, styles and pictures under
/assets/; a file can be given extra headers, a redirect or a delay by files beside it) and a set of test routes: redirects, statuses, bodies of a given size with or without
Content-Length, slow, stalled and endless bodies, an echo of the request, and the ERP's logout
(POST /api/auth/logout, which can be made to hang), and a login form's target (POST /anmelden,
which sets a session cookie). Listens on 127.0.0.1 only, over HTTP and
HTTPS; the HTTPS certificate is made with openssl at start and is trusted by nobody but the
tests that read its path.

Start: erp_server.py --ordner DIR
It prints, one line each, "http <port>", "https <port> <certificate file>",
"schweigen <port>" (a port that accepts connections and never says anything), then "bereit".
Every request is also written to standard error as one JSON line. SIGTERM ends it. While the
folder holds a file named "aus", every connection is closed without an answer (the server is down).
"""

import argparse
import json
import os
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

INHALTSTYPEN = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript",
    ".css": "text/css",
    ".png": "image/png",
    ".jpg": "image/jpeg",
    ".jpeg": "image/jpeg",
    ".webp": "image/webp",
}


def zahl(werte, name, standard):
    try:
        return int(werte.get(name, [str(standard)])[0])
    except ValueError:
        return standard


class Bearbeiter(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FakeERP/1"

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass

    def protokollieren(self, koerper):
        eintrag = {
            "methode": self.command,
            "pfad": self.path,
            "kopf": [[k, v] for k, v in self.headers.items()],
            "koerper": koerper.decode("latin-1"),
        }
        sys.stderr.write(json.dumps(eintrag) + "\n")
        sys.stderr.flush()

    def antworten(self, status, koerper, typ="application/octet-stream", laenge=True, kopf=()):
        self.send_response(status)
        self.send_header("Content-Type", typ)
        for name, wert in kopf:
            self.send_header(name, wert)
        if laenge:
            self.send_header("Content-Length", str(len(koerper)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(koerper)

    def ohne_laenge_beginnen(self, status=200):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True

    def do_GET(self):
        self.bearbeiten()

    def do_POST(self):
        self.bearbeiten()

    def do_HEAD(self):
        self.bearbeiten()

    def bearbeiten(self):
        laenge = int(self.headers.get("Content-Length", "0") or "0")
        koerper = self.rfile.read(laenge) if laenge > 0 else b""
        self.protokollieren(koerper)
        teile = urlsplit(self.path)
        werte = parse_qs(teile.query)
        pfad = teile.path
        # While the folder holds a file "aus" the server is down: every connection is closed
        # without an answer.
        if os.path.exists(os.path.join(self.server.ordner, "aus")):
            self.close_connection = True
            return
        try:
            route = ROUTEN.get(pfad)
            if route:
                route(self, werte, koerper)
            else:
                self.datei(pfad)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    # --- routes ------------------------------------------------------------------------
    def echo(self, werte, koerper):
        antwort = {
            "methode": self.command,
            "pfad": self.path,
            "kopf": [[k, v] for k, v in self.headers.items()],
            "koerper": koerper.decode("latin-1"),
        }
        self.antworten(200, json.dumps(antwort).encode(), "application/json")

    def umleitung(self, werte, koerper):
        ziel = werte.get("ziel", ["/echo"])[0]
        code = zahl(werte, "code", 302)
        self.antworten(code, b"weiter", "text/plain", kopf=[("Location", ziel)])

    def status(self, werte, koerper):
        code = zahl(werte, "code", 404)
        n = zahl(werte, "n", 0)
        self.antworten(code, b"s" * n, "text/plain")

    def laenge(self, werte, koerper):
        # n bytes with Content-Length, or a Content-Length of "angabe" with n bytes sent.
        n = zahl(werte, "n", 0)
        angabe = zahl(werte, "angabe", n)
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(angabe))
        if angabe != n:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(b"x" * n)

    def ohne_laenge(self, werte, koerper):
        n = zahl(werte, "n", 0)
        self.ohne_laenge_beginnen()
        self.wfile.write(b"x" * n)

    def langsam(self, werte, koerper):
        # "anzahl" pieces of "stueck" bytes, "pause" ms apart, without Content-Length.
        stueck = zahl(werte, "stueck", 10)
        anzahl = zahl(werte, "anzahl", 100)
        pause = zahl(werte, "pause", 200) / 1000.0
        self.ohne_laenge_beginnen()
        for _ in range(anzahl):
            self.wfile.write(b"l" * stueck)
            self.wfile.flush()
            time.sleep(pause)

    def stockend(self, werte, koerper):
        # "n" bytes, then silence for "pause" ms before the end.
        n = zahl(werte, "n", 100)
        pause = zahl(werte, "pause", 30000) / 1000.0
        self.ohne_laenge_beginnen()
        self.wfile.write(b"s" * n)
        self.wfile.flush()
        time.sleep(pause)

    def kopflos(self, werte, koerper):
        # Says nothing for "pause" ms, then answers.
        time.sleep(zahl(werte, "pause", 30000) / 1000.0)
        self.antworten(200, b"spaet", "text/plain")

    def endlos(self, werte, koerper):
        self.ohne_laenge_beginnen()
        block = b"e" * 65536
        while True:
            self.wfile.write(block)

    def abmelden(self, werte, koerper):
        # The ERP's logout: 204, or no answer for 30 s while the folder holds a file
        # "abmelden-haengt". The request itself is logged like every other.
        if os.path.exists(os.path.join(self.server.ordner, "abmelden-haengt")):
            time.sleep(30)
            self.close_connection = True
            return
        self.antworten(204, b"", "text/plain")

    def anmelden(self, werte, koerper):
        # The ERP's login form: a POST with an e-mail address and a password sets the session
        # cookie erp_session (a browser-session cookie) and sends the browser back to "/".
        felder = parse_qs(koerper.decode("latin-1"))
        if self.command != "POST" or not felder.get("email") or not felder.get("password"):
            self.antworten(400, b"anmeldung fehlt", "text/plain")
            return
        sitzung = os.urandom(8).hex()
        self.antworten(303, b"", "text/plain",
                       kopf=(("Set-Cookie", "erp_session=" + sitzung + "; Path=/; HttpOnly"), ("Location", "/")))

    def angemeldet(self):
        return any(teil.strip().startswith("erp_session=")
                   for teil in self.headers.get("Cookie", "").split(";"))

    def datei(self, pfad):
        if pfad == "/":
            pfad = "/index.html"
        ordner = self.server.ordner
        ziel = os.path.realpath(os.path.join(ordner, pfad.lstrip("/")))
        # A file "<name>.angemeldet" beside it is served instead (as the type of <name>) to a
        # request with the session cookie of the login form.
        endung = os.path.splitext(ziel)[1].lower()
        if ziel.startswith(ordner + os.sep) and self.angemeldet() and os.path.isfile(ziel + ".angemeldet"):
            ziel = ziel + ".angemeldet"
        # A file "<name>.umleitung" beside it redirects the request to the address it holds.
        umleitung = ziel + ".umleitung"
        if ziel.startswith(ordner + os.sep) and os.path.isfile(umleitung):
            with open(umleitung, encoding="utf-8") as f:
                self.antworten(302, b"", "text/plain", kopf=(("Location", f.read().strip()),))
            return
        if not ziel.startswith(ordner + os.sep) or not os.path.isfile(ziel):
            self.antworten(404, b"nicht gefunden", "text/plain")
            return
        with open(ziel, "rb") as f:
            inhalt = f.read()
        typ = INHALTSTYPEN.get(endung, "application/octet-stream")
        typdatei = ziel + ".typ"
        if os.path.isfile(typdatei):
            with open(typdatei, encoding="utf-8") as f:
                typ = f.read().strip()
        # A file "<name>.kopf" beside it adds response headers, one "Name: value" a line.
        kopf = []
        kopfdatei = ziel + ".kopf"
        if os.path.isfile(kopfdatei):
            with open(kopfdatei, encoding="utf-8") as f:
                for zeile in f.read().splitlines():
                    name, _, wert = zeile.partition(":")
                    if name.strip():
                        kopf.append((name.strip(), wert.strip()))
        # A file "<name>.verzoegerung" beside it holds up to three numbers: how many ms the
        # server says nothing at all, how many ms it then waits between its headers (sent at
        # once, with the first bytes of the body when a third number gives how many) and the
        # rest of the body.
        vorher = danach = anfang = 0
        verzoegerung = ziel + ".verzoegerung"
        if os.path.isfile(verzoegerung):
            with open(verzoegerung, encoding="utf-8") as f:
                werte = (f.read().split() + ["0", "0", "0"])[:3]
            vorher, danach, anfang = int(werte[0]), int(werte[1]), int(werte[2])
        time.sleep(vorher / 1000.0)
        if danach <= 0:
            self.antworten(200, inhalt, typ, kopf=kopf)
            return
        self.antworten(200, inhalt[:anfang], typ, kopf=list(kopf) + [("Content-Length", str(len(inhalt)))],
                       laenge=False)
        self.wfile.flush()
        time.sleep(danach / 1000.0)
        self.wfile.write(inhalt[anfang:])


ROUTEN = {
    "/echo": Bearbeiter.echo,
    "/umleitung": Bearbeiter.umleitung,
    "/status": Bearbeiter.status,
    "/laenge": Bearbeiter.laenge,
    "/ohne-laenge": Bearbeiter.ohne_laenge,
    "/langsam": Bearbeiter.langsam,
    "/stockend": Bearbeiter.stockend,
    "/kopflos": Bearbeiter.kopflos,
    "/endlos": Bearbeiter.endlos,
    "/api/auth/logout": Bearbeiter.abmelden,
    "/anmelden": Bearbeiter.anmelden,
}


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, ordner, kontext=None):
        super().__init__(("127.0.0.1", 0), Bearbeiter)
        self.ordner = ordner
        self.kontext = kontext

    def get_request(self):
        verbindung, adresse = super().get_request()
        if self.kontext is not None:
            verbindung = self.kontext.wrap_socket(verbindung, server_side=True,
                                                  do_handshake_on_connect=False)
        return verbindung, adresse

    def finish_request(self, request, client_address):
        if self.kontext is not None:
            try:
                request.settimeout(30)
                request.do_handshake()
            except (ssl.SSLError, OSError):
                return
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        pass


def zertifikat_machen(ordner):
    schluessel = os.path.join(ordner, "schluessel.pem")
    zertifikat = os.path.join(ordner, "zertifikat.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
         "-nodes", "-keyout", schluessel, "-out", zertifikat, "-days", "2",
         "-subj", "/CN=127.0.0.1",
         "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return schluessel, zertifikat


def schweigen(lauscher):
    offen = []
    while True:
        verbindung, _ = lauscher.accept()
        offen.append(verbindung)


def main():
    argumente = argparse.ArgumentParser()
    argumente.add_argument("--ordner", required=True)
    optionen = argumente.parse_args()
    ordner = os.path.realpath(optionen.ordner)

    tls_ordner = tempfile.mkdtemp(prefix="erp-tls-")

    # SIGTERM and SIGINT are blocked in every thread and taken by the main thread alone: sent to
    # the process, a signal may reach a server thread, and Python's handler would then wait for
    # the main thread's sleep to end.
    ende = {signal.SIGTERM, signal.SIGINT}
    signal.pthread_sigmask(signal.SIG_BLOCK, ende)
    schluessel, zertifikat = zertifikat_machen(tls_ordner)
    kontext = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    kontext.load_cert_chain(zertifikat, schluessel)

    klar = Server(ordner)
    sicher = Server(ordner, kontext)
    lauscher = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    lauscher.bind(("127.0.0.1", 0))
    lauscher.listen(16)

    for s in (klar, sicher):
        threading.Thread(target=s.serve_forever, daemon=True).start()
    threading.Thread(target=schweigen, args=(lauscher,), daemon=True).start()

    print("http", klar.server_address[1])
    print("https", sicher.server_address[1], zertifikat)
    print("schweigen", lauscher.getsockname()[1])
    print("bereit", flush=True)
    signal.sigwait(ende)
    shutil.rmtree(tls_ordner, ignore_errors=True)
    os._exit(0)


if __name__ == "__main__":
    main()
