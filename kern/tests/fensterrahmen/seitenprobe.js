// Runs the shell's page scripts in a small stand-in for a browser page and reports what they did.
// Usage: node seitenprobe.js <cases.json> <results.json>
// A case: {skript, origin, href, storage: {key: value}, dataset: {key: value}, ohneSpeicher}.
// A result: {fehler, ereignisse, storage, dataset, gekapert, neueGlobale}.
'use strict';
const fs = require('fs');
const vm = require('vm');

function lauf(fall) {
  const ereignisse = [];
  const gekapert = [];
  const speicher = new Map(Object.entries(fall.storage || {}));
  const dataset = Object.assign({}, fall.dataset || {});
  const localStorage = {
    getItem: (k) => (speicher.has(k) ? speicher.get(k) : null),
    setItem: (k, v) => { speicher.set(String(k), String(v)); },
    removeItem: (k) => { speicher.delete(String(k)); },
  };
  class Event {
    constructor(type) { this.type = String(type); }
  }
  class CustomEvent extends Event {
    constructor(type, init) { super(type); this.detail = init ? init.detail : null; }
  }
  class StorageEvent extends Event {
    constructor(type, init) { super(type); Object.assign(this, init); }
  }
  const window = {
    dispatchEvent(e) {
      const eintrag = { type: e.type };
      if ('detail' in e) eintrag.detail = e.detail;
      if (e instanceof StorageEvent) {
        eintrag.key = e.key;
        eintrag.oldValue = e.oldValue;
        eintrag.newValue = e.newValue;
        eintrag.url = e.url;
        eintrag.eigenerSpeicher = e.storageArea === localStorage;
      }
      ereignisse.push(eintrag);
      return true;
    },
  };
  Object.defineProperty(window, 'localStorage', {
    get() {
      if (fall.ohneSpeicher) throw new Error('SecurityError');
      return localStorage;
    },
  });
  const kontext = {
    window,
    document: { documentElement: { dataset } },
    location: { origin: fall.origin, href: fall.href },
    Event,
    CustomEvent,
    StorageEvent,
    // Canaries: hostile values try to call these.
    pwned: () => gekapert.push('pwned'),
    alert: () => gekapert.push('alert'),
  };
  window.window = window;
  vm.createContext(kontext);
  const vorher = new Set(Object.getOwnPropertyNames(kontext));
  let fehler = null;
  try {
    new vm.Script(fall.skript).runInContext(kontext, { timeout: 1000 });
  } catch (e) {
    fehler = String(e && e.message ? e.message : e);
  }
  const neueGlobale = Object.getOwnPropertyNames(kontext).filter((n) => !vorher.has(n));
  return {
    fehler,
    ereignisse,
    storage: Object.fromEntries(speicher),
    dataset,
    gekapert: gekapert.length > 0,
    neueGlobale,
  };
}

const faelle = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
fs.writeFileSync(process.argv[3], JSON.stringify(faelle.map(lauf)));
