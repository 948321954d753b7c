// The print bridge of ERP pages: window.quorvaDruck with status(), drucken(auftrag) and
// einstellungen(). Installed at document start in the top frame of http and https pages only.
// It checks nothing but the size and the shapes of the fields; the shell checks every call.
(function () {
  'use strict';
  if (window.top !== window.self) return;
  const schema = window.location.protocol;
  if (schema !== 'http:' && schema !== 'https:') return;
  // The host names that stand for the shell itself (filled in by the shell): never the bridge.
  const INTERNE_HOSTS = __QUORVA_INTERNE_HOSTS__;
  if (INTERNE_HOSTS.indexOf(String(window.location.hostname).toLowerCase()) >= 0) return;
  if (Object.prototype.hasOwnProperty.call(window, 'quorvaDruck')) return;

  // Taken now, before any page script can replace them. Checked in WebKitGTK 2.50: the shell's
  // invoke function (defined by the web-process extension when the window object is made) is
  // already there when the init scripts run.
  const aufruf = typeof window.quorvaAufruf === 'function' ? window.quorvaAufruf : null;
  const Versprechen = Promise;
  const Bytes = Uint8Array;
  const Paare = Uint16Array;
  const Puffer = ArrayBuffer;
  const FehlerTyp = Error;
  const anwenden = Reflect.apply;
  const Json = JSON;
  const schreiben = JSON.stringify;
  const kodierer = new TextEncoder();
  const utf8 = TextEncoder.prototype.encode;
  const oeffnen = window.open;
  const aktivierung = window.navigator && window.navigator.userActivation;
  const aktivGetter = aktivierung
    ? Object.getOwnPropertyDescriptor(Object.getPrototypeOf(aktivierung), 'isActive')
    : undefined;
  const istGanzzahl = Number.isInteger;
  const ausschnitt = String.prototype.slice;
  const zeichenCode = String.prototype.charCodeAt;
  const setzen = Bytes.prototype.set;
  const laengeVon = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Bytes.prototype), 'length').get;

  const GROESSTES_PDF = 52428800;
  const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  // The request's text up to its PDF's Base64, of an even length, so that the Base64 after it
  // is written two letters at a time.
  const VORN = '{"auftrag": {"pdf":"';
  // Two Base64 letters for each 12 bits, as the two bytes of one element in this machine's order.
  const ZWEI = new Paare(4096);
  const kleinesEnde = new Bytes(new Paare([1]).buffer)[0] === 1;
  for (let x = 0; x < 4096; x++) {
    const a = anwenden(zeichenCode, ALPHABET, [x >> 6]);
    const b = anwenden(zeichenCode, ALPHABET, [x & 63]);
    ZWEI[x] = kleinesEnde ? a | (b << 8) : (a << 8) | b;
  }

  function brueckeFehlt() {
    return Versprechen.reject(new FehlerTyp('keine Brücke'));
  }

  function senden(befehl, argumente) {
    if (!aufruf) return brueckeFehlt();
    return anwenden(aufruf, window, [befehl, argumente]);
  }

  function text(wert, laenge) {
    return typeof wert === 'string' ? anwenden(ausschnitt, wert, [0, laenge]) : null;
  }

  // The Base64 of `bytes` (n of them) into `ziel`, a view of `puffer`, from `ab` (even) on.
  // Measured in WebKitGTK 2.50 with 50 MiB: 0.18-0.22 s; Uint8Array's own toBase64 takes about
  // 0.1 s, but turning its string into UTF-8 bytes for the shell then takes 0.4-0.6 s more.
  function base64(bytes, n, puffer, ziel, ab) {
    const voll = n - (n % 3);
    const paare = new Paare(puffer, ab, (voll / 3) * 2);
    let j = 0;
    for (let i = 0; i < voll; i += 3) {
      const v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
      paare[j++] = ZWEI[v >> 12];
      paare[j++] = ZWEI[v & 4095];
    }
    let k = ab + (voll / 3) * 4;
    if (n > voll) {
      const v = (bytes[voll] << 16) | (n - voll > 1 ? bytes[voll + 1] << 8 : 0);
      ziel[k++] = anwenden(zeichenCode, ALPHABET, [v >> 18]);
      ziel[k++] = anwenden(zeichenCode, ALPHABET, [(v >> 12) & 63]);
      ziel[k++] = n - voll > 1 ? anwenden(zeichenCode, ALPHABET, [(v >> 6) & 63]) : 61;
      ziel[k] = 61;
    }
  }

  // The request's argument text in UTF-8, its PDF written as Base64 straight into the bytes (its
  // letters need no escapes): the bridge never makes a string of its tens of megabytes.
  function anfrage(job, bytes) {
    const n = anwenden(laengeVon, bytes, []);
    const rest = anwenden(schreiben, Json, [job]);
    const vorn = anwenden(utf8, kodierer, [VORN]);
    const hinten = anwenden(utf8, kodierer, ['",' + anwenden(ausschnitt, rest, [1]) + '}']);
    const a = anwenden(laengeVon, vorn, []);
    const b64 = ((n + 2 - ((n + 2) % 3)) / 3) * 4;
    const puffer = new Puffer(a + b64 + anwenden(laengeVon, hinten, []));
    const ziel = new Bytes(puffer);
    anwenden(setzen, ziel, [vorn, 0]);
    base64(bytes, n, puffer, ziel, a);
    anwenden(setzen, ziel, [hinten, a + b64]);
    return ziel;
  }

  function kopien(a) {
    if (!('kopien' in a) || a.kopien === undefined) return null;
    return istGanzzahl(a.kopien) ? a.kopien : -1;
  }

  function drucken(auftrag) {
    try {
      const a = (typeof auftrag === 'object' || typeof auftrag === 'function') && auftrag !== null ? auftrag : {};
      const roh = a.pdf;
      let bytes = null;
      if (roh instanceof Bytes) bytes = roh;
      else if (roh instanceof Puffer) bytes = new Bytes(roh);
      if (bytes && anwenden(laengeVon, bytes, []) > GROESSTES_PDF) return Versprechen.resolve({ ok: false, grund: 'zu_gross' });
      const job = {
        format: text(a.format, 20),
        titel: text(a.titel, 1000),
        kopien: kopien(a),
        dokument: text(a.dokument, 40),
      };
      if (bytes) return senden('quorva_druck_drucken', anfrage(job, bytes));
      job.pdf = null;
      return senden('quorva_druck_drucken', { auftrag: job });
    } catch (e) {
      return Versprechen.reject(e);
    }
  }

  function status() {
    try {
      return senden('quorva_druck_status');
    } catch (e) {
      return Versprechen.reject(e);
    }
  }

  // Only right after a click or key press; the shell opens the printer settings then.
  function einstellungen() {
    try {
      const aktiv = aktivGetter && aktivGetter.get ? anwenden(aktivGetter.get, aktivierung, []) : false;
      if (!aktiv) return Versprechen.resolve(false);
      anwenden(oeffnen, window, ['quorva-fenster:drucker']);
      return Versprechen.resolve(true);
    } catch (e) {
      return Versprechen.resolve(false);
    }
  }

  const bruecke = Object.freeze({ status: status, drucken: drucken, einstellungen: einstellungen });
  Object.defineProperty(window, 'quorvaDruck', {
    value: bruecke,
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
