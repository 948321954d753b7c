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
  // already there when the init scripts run, and Uint8Array.prototype.toBase64 exists; the
  // fallback below serves engines without it.
  const aufruf = typeof window.quorvaAufruf === 'function' ? window.quorvaAufruf : null;
  const Versprechen = Promise;
  const Bytes = Uint8Array;
  const Puffer = ArrayBuffer;
  const FehlerTyp = Error;
  const anwenden = Reflect.apply;
  const zeichen = String.fromCharCode;
  const kodieren = typeof window.btoa === 'function' ? window.btoa : null;
  const eingebaut = typeof Bytes.prototype.toBase64 === 'function' ? Bytes.prototype.toBase64 : null;
  const oeffnen = window.open;
  const aktivierung = window.navigator && window.navigator.userActivation;
  const aktivGetter = aktivierung
    ? Object.getOwnPropertyDescriptor(Object.getPrototypeOf(aktivierung), 'isActive')
    : undefined;
  const istGanzzahl = Number.isInteger;
  const ausschnitt = String.prototype.slice;
  const teilArray = Bytes.prototype.subarray;

  const GROESSTES_PDF = 52428800;
  const SCHEIBE = 0x8000;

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

  // One binary string for the whole array, built slice by slice and encoded once: encoding each
  // slice on its own would put padding inside the text.
  function base64(bytes) {
    if (eingebaut) return anwenden(eingebaut, bytes, []);
    let binaer = '';
    for (let i = 0; i < bytes.length; i += SCHEIBE) {
      binaer += anwenden(zeichen, null, anwenden(teilArray, bytes, [i, i + SCHEIBE]));
    }
    return kodieren(binaer);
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
      if (bytes && bytes.length > GROESSTES_PDF) return Versprechen.resolve({ ok: false, grund: 'zu_gross' });
      const job = {
        format: text(a.format, 20),
        pdf: bytes ? base64(bytes) : null,
        titel: text(a.titel, 1000),
        kopien: kopien(a),
        dokument: text(a.dokument, 40),
      };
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
