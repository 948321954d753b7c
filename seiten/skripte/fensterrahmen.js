(function (texte) {
  'use strict';
  // The window-frame script of the tab webviews. It runs in every document of a tab, in the top
  // frame, before the page's own scripts: it draws the window buttons and the menu of new tabs and
  // windows, marks the page's header as the window's drag area, intercepts modified link clicks
  // and tells the shell about the page by opening "quorva-fenster:" addresses. It works under the
  // ERP's security policy (scripts and styles from the page's origin only): no style elements, no
  // style attributes, no inline handlers; every style lives in constructed sheets, changing values
  // are written through their rules.

  /* regeln: anfang */
  // Pure decisions of the script; the tests run this block on its own.
  const ERP_FELDER = [
    ['bg', '--bg'], ['surface', '--surface'], ['surface2', '--surface-2'],
    ['surfaceHover', '--surface-hover'], ['border', '--border'], ['borderStrong', '--border-strong'],
    ['text', '--text'], ['text2', '--text-2'], ['text3', '--text-3'], ['accent', '--accent'],
  ];
  const LOKALES_SCHEMA = 'quorva:';
  const INTERNE_HOSTS = ['lokal.quorva.invalid', 'ipc.quorva.invalid', 'asset.quorva.invalid'];
  const MASS = {
    hoehe: 60, knopf: 46, abstand: 12, karte: 36, kartenluecke: 8, kartenrand: 12,
    menuebreite: 232, pille: 24, pilleVorLayout: 96,
  };
  const ZAHL = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:e[+-]?\d+)?(%?)$/;

  function zahlLesen(text, prozentTeiler) {
    const m = ZAHL.exec(text);
    if (!m) return null;
    const wert = parseFloat(text);
    return m[1] ? wert / prozentTeiler : wert;
  }

  // The components of "r, g, b[, a]" or "r g b[ / a]"; null when the form does not fit.
  function komponenten(innen) {
    let teile;
    let alpha = null;
    if (innen.indexOf(',') >= 0) {
      teile = innen.split(',').map((t) => t.trim());
      if (teile.length === 4) alpha = teile.pop();
    } else {
      const schnitt = innen.split('/');
      if (schnitt.length > 2) return null;
      if (schnitt.length === 2) alpha = schnitt[1].trim();
      teile = schnitt[0].trim().split(/\s+/);
    }
    if (teile.length !== 3 || alpha === '') return null;
    return { teile, alpha };
  }

  function kanal(wert) {
    const n = Math.min(255, Math.max(0, Math.round(wert)));
    return (n < 16 ? '0' : '') + n.toString(16);
  }

  // A colour as [r, g, b, a] (components 0 to 255 unrounded, alpha 0 to 1): none or transparent
  // is (0, 0, 0, 0); rgb()/rgba() in comma or space syntax, and the srgb colour function with
  // components 0 to 1; null for anything else.
  function farbeLesen(text) {
    if (typeof text !== 'string') return null;
    const t = text.trim().toLowerCase();
    if (t === '' || t === 'transparent') return [0, 0, 0, 0];
    let m = /^rgba?\(([^()]*)\)$/.exec(t);
    let faktor = 1;
    if (!m) {
      m = /^color\(\s*srgb\s+([^()]*)\)$/.exec(t);
      faktor = 255;
    }
    if (!m) return null;
    const k = komponenten(m[1]);
    if (!k) return null;
    const werte = k.teile.map((teil) => (/%$/.test(teil) ? null : zahlLesen(teil, 1)));
    if (werte.some((w) => w === null || !isFinite(w))) return null;
    const a = k.alpha === null ? 1 : zahlLesen(k.alpha, 100);
    if (a === null || !isFinite(a)) return null;
    return werte.map((w) => w * faktor).concat([Math.min(1, Math.max(0, a))]);
  }

  // A computed colour as "#rrggbb" (alpha dropped), or null.
  function farbeHex(text) {
    const t = typeof text === 'string' ? text.trim().toLowerCase() : '';
    if (t === '' || t === 'transparent') return null;
    const f = farbeLesen(t);
    return f ? '#' + f.slice(0, 3).map(kanal).join('') : null;
  }

  // The alpha of a colour: 0 for none or transparent, the given alpha, else 1.
  function alpha(text) {
    const t = typeof text === 'string' ? text.trim().toLowerCase() : '';
    if (t === '' || t === 'transparent') return 0;
    const m = /^[a-z-]+\(([^()]*)\)$/.exec(t);
    if (!m) return 1;
    const k = komponenten(m[1].replace(/^\s*srgb\s+/, ''));
    if (!k || k.alpha === null) return 1;
    const a = zahlLesen(k.alpha, 100);
    return a === null ? 1 : a;
  }

  // The first colour named inside a background image (a gradient), or null.
  function bildfarbe(bild) {
    const m = /(rgba?\([^()]*\)|color\(\s*srgb[^()]*\))/i.exec(String(bild || ''));
    return m ? farbeHex(m[1]) : null;
  }

  // The last url(...) of a computed background image, or null.
  function letzteBildadresse(bild) {
    const muster = /url\(\s*(?:"([^"]*)"|'([^']*)'|([^)]*?))\s*\)/g;
    let letzte = null;
    let m;
    while ((m = muster.exec(String(bild || ''))) !== null) letzte = m[1] ?? m[2] ?? m[3];
    return letzte || null;
  }

  // What kind of page a document is, by its address parts.
  function seitenart(protokoll, host, pfad, suche) {
    const http = protokoll === 'http:' || protokoll === 'https:';
    const erp = http && INTERNE_HOSTS.indexOf(String(host).toLowerCase()) < 0;
    const lokal = !erp && (http || protokoll === LOKALES_SCHEMA);
    let erst = false;
    try {
      erst = new URLSearchParams(suche || '').get('modus') === 'erst';
    } catch (e) {
      erst = false;
    }
    const auswahl = lokal && /\/auswahl\.html$/.test(pfad);
    const start = auswahl || (lokal && /\/einstellungen\.html$/.test(pfad) && erst);
    return { erp, lokal, start, auswahl };
  }

  // How many frame buttons the strip shows and how wide it is.
  function streifenbreite(z) {
    const n = (z.tableiste ? 1 : 4) - (z.ohneNeu ? 1 : 0);
    let breite = 0;
    if (n > 0) {
      breite = z.karten ? MASS.kartenrand + MASS.karte * n + MASS.kartenluecke * (n - 1) : MASS.knopf * n;
    }
    if (z.update && !z.tableiste) breite += Math.ceil(z.pille > 0 ? z.pille : MASS.pilleVorLayout) + 8;
    return breite;
  }

  // The action of a link click: "tab", "fenster" or null (left to the page).
  function linkaktion(typ, knopf, strg, meta, umschalt, alt) {
    if (typ === 'click' && knopf === 0 && !alt) {
      if (strg || meta) return 'tab';
      if (umschalt) return 'fenster';
      return null;
    }
    if (typ === 'auxclick' && knopf === 1) return 'tab';
    return null;
  }

  // The absolute target of a link when a modified click may open it, else null.
  function linkziel(href, basis, ursprung) {
    let u;
    try {
      u = new URL(href, basis);
    } catch (e) {
      return null;
    }
    if (u.protocol !== 'http:' && u.protocol !== 'https:') return null;
    return u.origin === ursprung ? u.href : null;
  }

  function aktion(wort, paare) {
    if (!paare || paare.length === 0) return wort;
    return wort + '?' + paare.map((p) => p[0] + '=' + encodeURIComponent(p[1])).join('&');
  }

  function themaWort(wert) {
    return wert === 'light' || wert === 'dark' ? wert : 'system';
  }

  function skinWort(wert) {
    return typeof wert === 'string' && /^[a-z0-9-]{1,40}$/.test(wert) ? wert : '';
  }

  function themaAktion(t, s, erstes) {
    const paare = [['t', t], ['s', s]];
    if (erstes) paare.push(['laden', '1']);
    return aktion('thema', paare);
  }

  function kopfAktion(hintergrund, schrift) {
    return hintergrund && schrift ? aktion('kopf', [['h', hintergrund], ['s', schrift]]) : 'kopf';
  }

  // werte: [[name, "#rrggbb"], ...] in the order of ERP_FELDER.
  function farbenAktion(erp, dunkel, werte) {
    if (!erp || werte.length === 0) return 'farben';
    return aktion('farben', [['d', dunkel ? '1' : '0']].concat(werte));
  }

  // Whether the root's colour-scheme makes the page dark.
  function dunkelSchema(schema, bevorzugtDunkel) {
    const woerter = String(schema || '').toLowerCase().split(/\s+/);
    const dunkel = woerter.indexOf('dark') >= 0;
    const hell = woerter.indexOf('light') >= 0;
    if (dunkel && hell) return !!bevorzugtDunkel;
    return dunkel;
  }

  function istWebkitMotor(ua) {
    return ua.indexOf('AppleWebKit/') >= 0 && !/Chrom(?:e|ium)/.test(ua) && ua.indexOf('Edg/') < 0;
  }

  function versionWert(wert) {
    return typeof wert === 'string' && /^\d{1,9}\.\d{1,9}\.\d{1,9}$/.test(wert) ? wert : null;
  }

  // The remembered addresses of an e-mail event.
  function emailsAusEreignis(detail) {
    if (!Array.isArray(detail)) return [];
    return detail.filter((a) => typeof a === 'string' && a.length >= 1 && a.length <= 254).slice(0, 10);
  }

  // The address of a submitted login form, or null.
  function emailEingabe(wert) {
    const t = String(wert == null ? '' : wert).trim();
    return t.length >= 1 && t.length <= 254 && t.indexOf('@') >= 0 ? t : null;
  }

  function emailListe(neu, alt) {
    const klein = neu.toLowerCase();
    return [neu].concat(alt.filter((a) => a.toLowerCase() !== klein)).slice(0, 10);
  }

  // Applies a state event's detail to the state; returns the names of the members that changed.
  function zustandAnwenden(zustand, detail) {
    const geaendert = [];
    if (!detail || typeof detail !== 'object') return geaendert;
    const setzen = (name, wert) => {
      if (zustand[name] !== wert) {
        zustand[name] = wert;
        geaendert.push(name);
      }
    };
    if (typeof detail.maximiert === 'boolean') setzen('maximiert', detail.maximiert);
    if (typeof detail.tableiste === 'boolean') setzen('tableiste', detail.tableiste);
    if (detail.anderes === null || detail.anderes === 'test' || detail.anderes === 'produktiv') {
      setzen('anderes', detail.anderes);
    }
    if (typeof detail.angemeldetBleiben === 'boolean') setzen('angemeldetBleiben', detail.angemeldetBleiben);
    if (Object.prototype.hasOwnProperty.call(detail, 'update')) setzen('update', versionWert(detail.update));
    return geaendert;
  }

  function menueEintraege(anderes, t) {
    const liste = [
      { wahl: 'tab', text: t.neuerTab, kurz: t.strg + '+T' },
      { wahl: 'fenster', text: t.neuesFenster, kurz: t.strg + '+N' },
    ];
    if (anderes === 'test' || anderes === 'produktiv') {
      liste.push({ trenner: true });
      liste.push({ wahl: 'anderes', text: anderes === 'test' ? t.fensterTest : t.fensterProduktiv, kurz: '' });
    }
    return liste;
  }

  // A key in the open menu: the entry to focus (a number), "waehlen", "schliessen" or null.
  function menueTaste(taste, index, anzahl) {
    if (anzahl <= 0) return taste === 'Escape' || taste === 'Tab' ? 'schliessen' : null;
    switch (taste) {
      case 'ArrowDown': return index < 0 ? 0 : (index + 1) % anzahl;
      case 'ArrowUp': return index < 0 ? anzahl - 1 : (index - 1 + anzahl) % anzahl;
      case 'Home': return 0;
      case 'End': return anzahl - 1;
      case 'Enter': case ' ': return 'waehlen';
      case 'Escape': case 'Tab': return 'schliessen';
      default: return null;
    }
  }

  // From the page's own size only: window.outerWidth and outerHeight are asked of the shell
  // synchronously, and such a request left the page process's connection behind in the shell
  // once the page closed (measured on WebKitGTK 2.50.6). The shell's state replaces the guess.
  function maximiertSchaetzen(innen, frei) {
    return Math.abs(innen[0] - frei[0]) <= 2 && Math.abs(innen[1] - frei[1]) <= 2;
  }

  function bereitErlaubt(komplett, erp, karte, kopfleiste, seitLaden) {
    return komplett && (!erp || karte || kopfleiste || seitLaden >= 3000);
  }

  // ---- PDF preview: document kind, printer and the button's texts ----

  const DRUCK = {
    zurueckOk: 2500, zurueckFehler: 5000, titel: 100, grund: 40, drucker: 200,
  };

  // The first `n` characters (code points) of a text.
  function kuerzen(text, n) {
    return Array.from(String(text)).slice(0, n).join('');
  }

  // The rows [pattern, document kind or '', format] of the print table; anything else is skipped.
  function adressenLesen(wert) {
    if (!Array.isArray(wert)) return [];
    return wert.filter((z) => Array.isArray(z) && z.length === 3 && z.every((t) => typeof t === 'string'));
  }

  // What a PDF address prints as: the first row whose path pattern ("*" stands for one non-empty
  // segment) and optional query condition key=value (any value of that key) match; none for an
  // address of another origin.
  function dokumentAus(adresse, basis, ursprung, zeilen) {
    let u;
    try {
      u = new URL(adresse, basis);
    } catch (e) {
      return null;
    }
    if (u.origin !== ursprung) return null;
    const teile = u.pathname.split('/');
    for (const [muster, dokument, format] of zeilen) {
      const frage = muster.indexOf('?');
      const segmente = (frage < 0 ? muster : muster.slice(0, frage)).split('/');
      if (segmente.length !== teile.length) continue;
      if (!segmente.every((s, i) => (s === '*' ? teile[i] !== '' : s === teile[i]))) continue;
      if (frage >= 0) {
        const bedingung = muster.slice(frage + 1);
        const gleich = bedingung.indexOf('=');
        if (gleich < 0) continue;
        if (u.searchParams.getAll(bedingung.slice(0, gleich)).indexOf(bedingung.slice(gleich + 1)) < 0) continue;
      }
      return { adresse: u.origin + u.pathname + u.search, dokument: dokument || null, format };
    }
    return null;
  }

  // The printer of the print status for a document: the kind's entry when the kind is listed,
  // else the format's; none without a printer name.
  function druckerFuer(status, dokument, format) {
    const eigen = (o, k) => !!o && typeof o === 'object' && Object.prototype.hasOwnProperty.call(o, k);
    if (!status || typeof status !== 'object') return null;
    let eintrag = null;
    if (dokument && eigen(status.dokumente, dokument)) eintrag = status.dokumente[dokument];
    else if (eigen(status.formate, format)) eintrag = status.formate[format];
    const name = eintrag && typeof eintrag === 'object' ? eintrag.drucker : null;
    return typeof name === 'string' && name !== '' ? kuerzen(name, DRUCK.drucker) : null;
  }

  function druckerTitel(vorlage, drucker) {
    return String(vorlage || '').split('{drucker}').join(drucker);
  }

  function fehlerTitel(text, grund) {
    const g = typeof grund === 'string' && grund !== '' ? grund : 'druck';
    return String(text) + ' (' + kuerzen(g, DRUCK.grund) + ')';
  }

  // ---- scrollbars: the colour of the document scrollbar's strip ----

  const BILDLAUF = { breite: 12, nahe: 16, verbergen: 2000 };

  const SEITENWINKEL = {
    top: 0, right: 90, bottom: 180, left: 270, 'top right': 45, 'right top': 45, 'bottom right': 135,
    'right bottom': 135, 'bottom left': 225, 'left bottom': 225, 'top left': 315, 'left top': 315,
  };

  // The parts of a function's argument list, split at the commas outside brackets.
  function argumente(innen) {
    const teile = [];
    let tiefe = 0;
    let anfang = 0;
    for (let i = 0; i < innen.length; i += 1) {
      const c = innen[i];
      if (c === '(') tiefe += 1;
      else if (c === ')') tiefe -= 1;
      else if (c === ',' && tiefe === 0) {
        teile.push(innen.slice(anfang, i).trim());
        anfang = i + 1;
      }
    }
    teile.push(innen.slice(anfang).trim());
    return teile;
  }

  // The colour [r, g, b] of a linear-gradient background image at the point (x, y) of its box
  // {x, y, breite, hoehe}, or null when the image is no linear gradient with a readable stop.
  function verlaufFarbe(bild, x, y, kasten) {
    const text = String(bild || '').trim();
    if (!/^linear-gradient\(/i.test(text) || !text.endsWith(')')) return null;
    const teile = argumente(text.slice(text.indexOf('(') + 1, -1));
    let winkel = 180;
    const erstes = teile[0].toLowerCase();
    const grad = /^(-?(?:\d+(?:\.\d*)?|\.\d+))deg$/.exec(erstes);
    if (grad) {
      winkel = parseFloat(grad[1]);
      teile.shift();
    } else if (/^to\s/.test(erstes)) {
      const seite = erstes.slice(3).trim().replace(/\s+/g, ' ');
      if (Object.prototype.hasOwnProperty.call(SEITENWINKEL, seite)) winkel = SEITENWINKEL[seite];
      teile.shift();
    }
    const stopps = [];
    for (const teil of teile) {
      const m = /^((?:rgba?|color)\([^()]*\))(?:\s+(-?(?:\d+(?:\.\d*)?|\.\d+))%)?$/i.exec(teil);
      const f = m && farbeLesen(m[1]);
      if (f) stopps.push({ f, p: m[2] === undefined ? null : parseFloat(m[2]) / 100 });
    }
    if (stopps.length === 0) return null;
    stopps.forEach((st, i) => {
      if (st.p === null) st.p = stopps.length === 1 ? 0 : i / (stopps.length - 1);
    });
    const a = winkel * Math.PI / 180;
    const sin = Math.sin(a);
    const cos = Math.cos(a);
    const nenner = Math.abs(kasten.breite * sin) + Math.abs(kasten.hoehe * cos) || 1;
    const t = Math.min(1, Math.max(0,
      ((x - (kasten.x + kasten.breite / 2)) * sin - (y - (kasten.y + kasten.hoehe / 2)) * cos) / nenner + 0.5));
    let i = stopps.findIndex((st, k) => k + 1 < stopps.length && st.p <= t && t <= stopps[k + 1].p);
    const s1 = i >= 0 ? stopps[i] : stopps[0];
    const s2 = i >= 0 ? stopps[i + 1] : stopps[stopps.length - 1];
    const u = s2.p <= s1.p ? (t < s1.p ? 0 : 1) : Math.min(1, Math.max(0, (t - s1.p) / (s2.p - s1.p)));
    return [0, 1, 2].map((k) => s1.f[k] + (s2.f[k] - s1.f[k]) * u);
  }

  // Layers [r, g, b, a] from the top down, blended onto white (or the dark base) from the bottom
  // up, as an rgb() colour with rounded components.
  function mischen(schichten, dunkel) {
    let c = dunkel ? [18, 18, 18] : [255, 255, 255];
    for (let i = schichten.length - 1; i >= 0; i -= 1) {
      const [r, g, b, a] = schichten[i];
      c = [r * a + c[0] * (1 - a), g * a + c[1] * (1 - a), b * a + c[2] * (1 - a)];
    }
    return 'rgb(' + c.map((k) => Math.round(k)).join(', ') + ')';
  }

  // The strip behind the document scrollbar: the header's colour down to its height, then the
  // content's from c1 at that height to c2 at the bottom; transparent outside document mode.
  function streifenHintergrund(modus, kopf, hoehe, c1, c2) {
    if (!modus) return 'transparent';
    const unten = c1 + ' ' + hoehe + 'px, ' + c2 + ' 100%';
    if (kopf && hoehe > 0) return 'linear-gradient(' + kopf[0] + ' 0px, ' + kopf[1] + ' ' + hoehe + 'px, ' + unten + ')';
    return 'linear-gradient(' + unten + ')';
  }

  const REGELN = {
    ERP_FELDER, MASS, farbeHex, alpha, bildfarbe, letzteBildadresse, seitenart, streifenbreite,
    linkaktion, linkziel, aktion, themaWort, skinWort, themaAktion, kopfAktion, farbenAktion,
    dunkelSchema, istWebkitMotor, versionWert, emailsAusEreignis, emailEingabe, emailListe,
    zustandAnwenden, menueEintraege, menueTaste, maximiertSchaetzen, bereitErlaubt,
    DRUCK, kuerzen, adressenLesen, dokumentAus, druckerFuer, druckerTitel, fehlerTitel,
    BILDLAUF, farbeLesen, verlaufFarbe, mischen, streifenHintergrund,
  };
  /* regeln: ende */
  void REGELN;

  // ---- start -----------------------------------------------------------------------------------

  if (window.top !== window) return;
  const MARKE = Symbol.for('quorva-fensterrahmen');
  if (MARKE in window) return;
  Object.defineProperty(window, MARKE, { value: true, writable: false, configurable: false });
  const oeffnen = window.open;
  const T = Object.assign({
    neu: 'Neu', minimieren: 'Minimieren', maximieren: 'Maximieren', wiederherstellen: 'Wiederherstellen',
    schliessen: 'Schließen', neuerTab: 'Neuer Tab', neuesFenster: 'Neues Fenster', fensterTest: 'Testsystem',
    fensterProduktiv: 'Produktivsystem', strg: 'Strg', update: 'Update', updateTitel: '{version}',
    drucken: 'Drucken', druckenTitel: '{drucker}', druckt: 'Druckt …', gedruckt: 'Gedruckt',
    nichtGedruckt: 'Nicht gedruckt',
  }, texte && typeof texte === 'object' ? texte : {});
  const ADRESSEN = adressenLesen(T.adressen);
  if (!T.update) T.update = 'Update';

  function melden(text) {
    try {
      oeffnen.call(window, 'quorva-fenster:' + text);
    } catch (e) {
      // The shell refuses the window in any case; a throwing open changes nothing.
    }
  }

  // Checked in WebKitGTK 2.50 under `default-src 'self'`: constructed sheets (replaceSync, adopted
  // by the document and by a closed shadow root) and writes through their rules raise no policy
  // violation, while a style attribute set by a script is blocked and reported.
  let seitenblatt;
  let knopfblatt;
  let farbblatt;
  try {
    seitenblatt = new CSSStyleSheet();
    knopfblatt = new CSSStyleSheet();
    farbblatt = new CSSStyleSheet();
    farbblatt.replaceSync('.leiste{color:CanvasText}.menue{top:62px;right:0px}.sonde{color:transparent}:host{width:0px}');
    if (!('adoptedStyleSheets' in Document.prototype) || !('adoptedStyleSheets' in ShadowRoot.prototype)) return;
  } catch (e) {
    return;
  }
  const regel = {};
  for (const r of farbblatt.cssRules) {
    if (r.selectorText === '.leiste') regel.leiste = r;
    else if (r.selectorText === '.menue') regel.menue = r;
    else if (r.selectorText === '.sonde') regel.sonde = r;
    else regel.host = r;
  }

  const webkit = istWebkitMotor(String(navigator.userAgent || ''));
  const art = () => seitenart(location.protocol, location.hostname, location.pathname, location.search);

  const zustand = {
    tableiste: false, anderes: null, update: null, anmeldung: false, ohneNeu: false, karten: false,
    angemeldetBleiben: null, maximiert: null,
  };
  let emails = [];
  let angezeigtMaximiert = null;
  let letzterKopf = null;
  let letzteFarben = null;
  let letztesThema = null;
  let anmeldungGemeldet = false;
  let bereitGemeldet = false;
  let bereitLaeuft = false;
  let ladezeit = null;
  let symbolfarbe = '';
  let seitenblattText = null;
  let gestartet = false;

  function sicher(f, ersatz) {
    try {
      return f();
    } catch (e) {
      return ersatz;
    }
  }

  // ---- sheets ----------------------------------------------------------------------------------

  const KOPFSTEUERUNG = [
    'a', 'button', 'input', 'select', 'textarea', 'label', 'summary', 'details', 'iframe', 'frame',
    'object', 'embed', '[role]', '[tabindex]', '[contenteditable]', '.search-trigger', '.icon-btn',
    '.back-btn', '.user-btn', '.topbar-logo', '.topbar-user', '.tenant-switch', '.quick-create',
    '.user-menu', '.tenant-switch-menu', '.help-search-results', '.quick-create-menu', '.menu-backdrop',
  ];
  const EBENEN = [
    '.overlay', '.drawer-overlay', '.drawer', '.max-layer', '.help-lightbox', '.chart-menu-backdrop',
    '.chart-menu', '.tour-root', '.tour-root *', '[aria-modal="true"]', '.login-settings', '.login-settings *',
  ];

  function seitenblattBauen(breite) {
    // This engine drops `app-region`; the web-process extension reads the inherited custom
    // property beside it instead, so the nearest drag or no-drag rule above a press decides.
    const ziehen = 'app-region:drag;-webkit-app-region:drag;--quorva-ziehen:ja';
    const nicht = 'app-region:no-drag;-webkit-app-region:no-drag;--quorva-ziehen:nein';
    const einstellung = breite === 0 ? 12 : breite + (zustand.karten ? 8 : 12);
    let text = '.topbar{' + ziehen + ';padding-right:' + (breite + MASS.abstand) + 'px !important}' +
      '.topbar :is(' + KOPFSTEUERUNG.join(',') + '){' + nicht + '}' +
      EBENEN.join(',') + '{' + nicht + '}' +
      '.drawer-head{padding-right:' + (breite + 24) + 'px !important}' +
      '.max-head{padding-right:' + breite + 'px !important}' +
      '.overlay{padding-top:max(6vh,68px) !important}' +
      '.login-settings{right:' + einstellung + 'px !important}' +
      'html,body,.content-shell{overscroll-behavior:none}' +
      (webkit ? 'html{overscroll-behavior:auto}' : '') +
      'quorva-ziehflaeche{display:none}' +
      'quorva-ziehflaeche.aktiv{display:block;position:fixed;top:0;left:0;right:0;height:' + MASS.hoehe +
      'px;z-index:2147483646;' + ziehen + '}' +
      'quorva-fensterknoepfe{' + nicht + '}' +
      // The picker arrow of the field with the remembered addresses. WebKitGTK draws it as part of a
      // natively drawn field and takes no notice of the two pseudo-element rules (checked in the GUI
      // test of the login page); only `appearance: none` on the field itself hides it there, and the
      // list of suggestions still opens while the user types.
      'input[list="quorva-desktop-emails"]{appearance:none !important}' +
      'input[list="quorva-desktop-emails"]::-webkit-calendar-picker-indicator{display:none !important}' +
      'input[list="quorva-desktop-emails"]::-webkit-list-button{display:none !important}';
    if (zustand.angemeldetBleiben === false) {
      text += 'form.login-card:has(input[autocomplete="current-password"]) label:has(> input[type="checkbox"])' +
        '{display:none !important}';
    }
    return text;
  }

  function seitenblattSetzen(breite) {
    const text = seitenblattBauen(breite);
    if (text === seitenblattText) return;
    try {
      seitenblatt.replaceSync(text);
      seitenblattText = text;
    } catch (e) {
      // The previous sheet stays.
    }
  }

  // The scrollbar sheet: narrow bars whose thumb shows only on an element marked
  // data-quorva-bildlauf, and the document scrollbar. Its rules live in a cascade layer, so any
  // scrollbar rule of the page itself wins; the last three rules carry the changing values (the
  // track's top margin, the strip behind the bar, the redraw toggle).
  const bildlaufblatt = sicher(() => {
    const blatt = new CSSStyleSheet();
    const daumen = (anteil) => 'background-color:color-mix(in srgb,var(--text-3,#8a93a3) ' + anteil + '%,transparent)';
    blatt.replaceSync('@layer quorva-bildlauf{' +
      '::-webkit-scrollbar{width:12px;height:12px}' +
      '::-webkit-scrollbar-track,::-webkit-scrollbar-corner{background:transparent}' +
      '::-webkit-scrollbar-thumb{min-width:40px;min-height:40px;border:3px solid transparent;border-radius:99px;' +
      'background-clip:content-box;background-color:transparent}' +
      '[data-quorva-bildlauf]::-webkit-scrollbar-thumb{' + daumen(60) + '}' +
      '[data-quorva-bildlauf]::-webkit-scrollbar-thumb:hover,[data-quorva-bildlauf]::-webkit-scrollbar-thumb:active{' +
      daumen(90) + '}' +
      'html[data-quorva-dokument]:has(> body:not([style*="overflow"])){overflow-y:scroll;scrollbar-gutter:stable}' +
      'body::-webkit-scrollbar-track{margin-top:0px}' +
      'body::-webkit-scrollbar{background:transparent}' +
      'body{shape-image-threshold:0.001}}');
    return blatt;
  }, null);
  const bildlaufregel = sicher(() => {
    const r = bildlaufblatt.cssRules[0].cssRules;
    return { spur: r[r.length - 3], streifen: r[r.length - 2], neu: r[r.length - 1] };
  }, null);

  function blaetterAnnehmen() {
    const liste = sicher(() => document.adoptedStyleSheets, null);
    if (!liste) return;
    const fehlt = [seitenblatt, bildlaufblatt].filter((b) => b && liste.indexOf(b) < 0);
    if (fehlt.length > 0) sicher(() => { document.adoptedStyleSheets = liste.concat(fehlt); });
  }

  seitenblattSetzen(streifenbreite(zustand));
  blaetterAnnehmen();

  knopfblatt.replaceSync(
    ':host{all:initial;position:fixed;top:0;right:0;height:60px;z-index:2147483647;display:block;' +
    'app-region:no-drag;-webkit-app-region:no-drag}' +
    '@media print{:host{display:none !important}}' +
    '.leiste{display:flex;justify-content:flex-end;align-items:center;height:60px;font:12px system-ui,sans-serif}' +
    '.knopf{all:unset;box-sizing:border-box;width:46px;height:60px;display:flex;align-items:center;' +
    'justify-content:center;background:transparent;color:inherit;cursor:default}' +
    '.knopf:hover{background:color-mix(in srgb,currentColor 10%,transparent)}' +
    '.knopf:active{background:color-mix(in srgb,currentColor 18%,transparent)}' +
    '.knopf.zu:hover{background:#c42b1c;color:#fff}' +
    '.knopf.zu:active{background:rgb(196 43 28 / 0.9);color:#fff}' +
    '.knopf svg{width:10px;height:10px;fill:none;stroke:currentColor;stroke-width:1px;overflow:visible}' +
    '.knopf.neu svg{width:14px;height:14px}' +
    '.knopf.max .wieder,.leiste.maximiert .knopf.max .voll{display:none}' +
    '.leiste.maximiert .knopf.max .wieder{display:inline}' +
    '.leiste.tableiste .min,.leiste.tableiste .max,.leiste.tableiste .zu,.leiste.tableiste .update,' +
    '.leiste.ohne-neu .neu,.update.aus{display:none}' +
    '.update{all:unset;order:-1;height:24px;padding:0 10px;margin-right:8px;border-radius:12px;' +
    'background:var(--accent,var(--akzent,#2a78d6));color:#fff;font:600 12px system-ui,sans-serif;' +
    'display:flex;align-items:center;white-space:nowrap;cursor:default}' +
    '.leiste.karten{margin:12px 12px 0 0;gap:8px;height:36px}' +
    '.leiste.karten .knopf{width:36px;height:36px;border-radius:9px;' +
    'border:1px solid var(--border,var(--rand,#d0d7de));background:var(--surface,var(--karte,#fff));' +
    'color:var(--text,#1f2328);box-shadow:0 1px 2px rgb(0 0 0 / 0.08)}' +
    '.leiste.karten .knopf:hover{border-color:var(--accent,var(--akzent,#2a78d6));color:var(--accent,var(--akzent,#2a78d6))}' +
    '.leiste.karten .knopf svg{width:12px;height:12px}.leiste.karten .knopf.neu svg{width:15px;height:15px}' +
    '.menue{position:fixed;inset:auto;margin:0;padding:4px;min-width:232px;box-sizing:border-box;' +
    'font:13px var(--font,system-ui,sans-serif);color:var(--text,#1f2328);background:var(--surface,#fff);' +
    'border:1px solid var(--border,#d0d7de);border-radius:var(--radius-sm,6px);' +
    'box-shadow:var(--shadow-lg,0 8px 24px rgb(0 0 0 / 0.18));z-index:2147483647}' +
    '.menue.zu-menue{display:none}' +
    '.eintrag{display:flex;justify-content:space-between;gap:24px;padding:6px 10px;border-radius:4px;outline:none;cursor:default}' +
    '.eintrag:focus{background:var(--surface-hover,#f0f2f5)}' +
    '.eintrag .kurz{color:var(--text-3,#6e7781)}' +
    '.trenner{height:1px;margin:4px 0;background:var(--border,#d0d7de)}' +
    '.sonde{position:absolute;width:0;height:0;overflow:hidden}' +
    '@media (prefers-color-scheme:dark){.menue{color:var(--text,#e6edf3);background:var(--surface,#161b22);' +
    'border-color:var(--border,#30363d)}.eintrag:focus{background:var(--surface-hover,#21262d)}' +
    '.leiste.karten .knopf{background:var(--surface,var(--karte,#161b22));color:var(--text,#e6edf3);' +
    'border-color:var(--border,var(--rand,#30363d))}}');

  // ---- elements --------------------------------------------------------------------------------

  const SVG = 'http://www.w3.org/2000/svg';
  function svg(ansicht, teile, klasse) {
    const s = document.createElementNS(SVG, 'svg');
    s.setAttribute('viewBox', ansicht);
    s.setAttribute('aria-hidden', 'true');
    if (klasse) s.setAttribute('class', klasse);
    for (const [name, attribute] of teile) {
      const e = document.createElementNS(SVG, name);
      for (const k of Object.keys(attribute)) e.setAttribute(k, attribute[k]);
      s.appendChild(e);
    }
    return s;
  }
  const pfad = (d) => ['path', { d }];

  // WebKitGTK drops `app-region` while it parses CSS, so the sheet's drag regions do nothing there;
  // the web-process extension moves the window when a primary press inside an element with the
  // attribute data-quorva-ziehen (set by the update pass on the header and the drag strip) is
  // dragged, unless the press was on a control the sheet keeps out of the drag region.
  const flaeche = document.createElement('quorva-ziehflaeche');
  flaeche.setAttribute('data-quorva-ziehen', '');
  flaeche.setAttribute('aria-hidden', 'true');
  const wirt = document.createElement('quorva-fensterknoepfe');
  const schatten = wirt.attachShadow({ mode: 'closed' });
  schatten.adoptedStyleSheets = [knopfblatt, farbblatt];
  const leiste = document.createElement('div');
  leiste.className = 'leiste';
  const sonde = document.createElement('span');
  sonde.className = 'sonde';

  function knopf(klasse, titel, symbole, wenn) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'knopf ' + klasse;
    b.tabIndex = -1;
    b.title = titel;
    b.setAttribute('aria-label', titel);
    for (const s of symbole) b.appendChild(s);
    for (const name of ['pointerdown', 'pointerup', 'mouseup', 'auxclick']) {
      b.addEventListener(name, (e) => e.stopPropagation());
    }
    for (const name of ['mousedown', 'dblclick', 'contextmenu']) {
      b.addEventListener(name, (e) => { e.preventDefault(); e.stopPropagation(); });
    }
    b.addEventListener('click', (e) => { e.stopPropagation(); wenn(e); });
    leiste.appendChild(b);
    return b;
  }

  let warOffen = false;
  const neuKnopf = knopf('neu', T.neu, [svg('0 0 14 14', [
    pfad('M7.5 1.5h-5a1 1 0 0 0-1 1v9a1 1 0 0 0 1 1h9a1 1 0 0 0 1-1v-5'), pfad('M1.5 4.5h5'), pfad('M11 0v6M8 3h6'),
  ])], (e) => {
    if (warOffen || menueOffen) {
      menueSchliessen(false);
      return;
    }
    if (e.isTrusted && !zustand.anmeldung) menueOeffnen();
    titelZurueck();
  });
  neuKnopf.setAttribute('aria-haspopup', 'menu');
  neuKnopf.setAttribute('aria-expanded', 'false');
  // The button has no title while its menu is open, and none from the press on: see titelWeg.
  neuKnopf.addEventListener('pointerdown', () => {
    warOffen = menueOffen;
    titelWeg();
  });
  for (const name of ['pointerleave', 'pointercancel']) neuKnopf.addEventListener(name, () => titelZurueck());
  knopf('min', T.minimieren, [svg('0 0 10 10', [pfad('M0 5.5h10')])], () => melden('minimieren'));
  const maxKnopf = knopf('max', T.maximieren, [
    svg('0 0 10 10', [['rect', { x: '0.5', y: '0.5', width: '9', height: '9', rx: '1' }]], 'voll'),
    svg('0 0 10 10', [['rect', { x: '0.5', y: '2.5', width: '7', height: '7', rx: '1' }],
      pfad('M2.5 2.5v-1a1 1 0 0 1 1-1h5a1 1 0 0 1 1 1v5a1 1 0 0 1-1 1h-1')], 'wieder'),
  ], () => melden('maximieren'));
  knopf('zu', T.schliessen, [svg('0 0 10 10', [pfad('M.5.5l9 9m0-9l-9 9')])], () => melden('schliessen'));
  const pille = knopf('update aus', T.update, [], () => melden('update'));
  pille.textContent = T.update;
  pille.className = 'update aus';

  // ---- the new menu ----------------------------------------------------------------------------

  const menue = document.createElement('div');
  menue.className = 'menue zu-menue';
  menue.setAttribute('role', 'menu');
  menue.setAttribute('aria-label', T.neu);
  const mitPopover = sicher(() => Object.prototype.hasOwnProperty.call(HTMLElement.prototype, 'popover'), false);
  if (mitPopover) menue.popover = 'manual';
  let menueOffen = false;
  let neuTitel = T.neu;
  let eintraege = [];

  function menueBauen() {
    while (menue.firstChild) menue.removeChild(menue.firstChild);
    eintraege = [];
    for (const e of menueEintraege(zustand.anderes, T)) {
      const el = document.createElement('div');
      if (e.trenner) {
        el.className = 'trenner';
        el.setAttribute('role', 'separator');
        menue.appendChild(el);
        continue;
      }
      el.className = 'eintrag';
      el.setAttribute('role', 'menuitem');
      el.tabIndex = -1;
      const name = document.createElement('span');
      name.textContent = e.text;
      el.appendChild(name);
      if (e.kurz) {
        const kurz = document.createElement('span');
        kurz.className = 'kurz';
        kurz.textContent = e.kurz;
        el.appendChild(kurz);
      }
      el.addEventListener('mouseenter', () => el.focus());
      el.addEventListener('click', (ev) => {
        ev.stopPropagation();
        if (ev.isTrusted) waehlen(e.wahl);
      });
      for (const n of ['pointerdown', 'mousedown', 'mouseup', 'pointerup']) el.addEventListener(n, (ev) => ev.stopPropagation());
      el.dataset.wahl = e.wahl;
      eintraege.push(el);
      menue.appendChild(el);
    }
  }

  function menueOeffnen() {
    menueBauen();
    const r = neuKnopf.getBoundingClientRect();
    sicher(() => {
      regel.menue.style.setProperty('top', Math.round(r.bottom + 2) + 'px');
      regel.menue.style.setProperty('right', Math.max(4, Math.round(window.innerWidth - r.right)) + 'px');
    });
    menue.classList.remove('zu-menue');
    if (mitPopover) sicher(() => menue.showPopover());
    menueOffen = true;
    neuKnopf.setAttribute('aria-expanded', 'true');
    titelWeg();
    if (eintraege[0]) eintraege[0].focus();
  }

  // The button's title is the engine's own tooltip (a GTK tooltip window), which the engine reads
  // from the page only when the pointer moves (checked under Xvfb and openbox, GUI test
  // FensterrahmenTest.DieKurzinfoDesNeuKnopfsDecktSeinMenueNicht): a button without a title shows
  // none, but a small move on it after the click showed the title's tooltip again over the menu
  // while the button kept it, and a move while the button is held down (a hand that moves during
  // the click) reads the title that is still there: the engine then shows that tooltip after the
  // click and keeps it, over the open menu, until the pointer moves again. So the title goes as
  // the button is pressed and stays away while the menu is open (its accessible name stays in
  // aria-label); a press that opens no menu gives it back.
  function titelWeg() {
    if (!neuKnopf.hasAttribute('title')) return;
    neuTitel = neuKnopf.title;
    neuKnopf.removeAttribute('title');
  }

  function titelZurueck() {
    if (!menueOffen && !neuKnopf.hasAttribute('title')) neuKnopf.title = neuTitel;
  }

  function menueSchliessen(fokusZurueck) {
    if (!menueOffen) return;
    menueOffen = false;
    if (mitPopover) sicher(() => menue.hidePopover());
    menue.classList.add('zu-menue');
    neuKnopf.setAttribute('aria-expanded', 'false');
    neuKnopf.title = neuTitel;
    if (fokusZurueck) neuKnopf.focus();
  }

  function waehlen(wahl) {
    menueSchliessen(false);
    melden(aktion('neu', [['wahl', wahl]]));
  }

  menue.addEventListener('keydown', (e) => {
    if (!e.isTrusted) return;
    e.stopPropagation();
    const index = eintraege.indexOf(schatten.activeElement);
    const was = menueTaste(e.key, index, eintraege.length);
    if (was === null) return;
    e.preventDefault();
    if (was === 'waehlen') {
      if (index >= 0) waehlen(eintraege[index].dataset.wahl);
    } else if (was === 'schliessen') {
      menueSchliessen(true);
    } else {
      eintraege[was].focus();
    }
  });

  schatten.appendChild(leiste);
  schatten.appendChild(menue);
  schatten.appendChild(sonde);

  // ---- page helpers ----------------------------------------------------------------------------

  const eigene = (el) => el === flaeche || el === wirt;
  const stil = (el, pseudo) => sicher(() => getComputedStyle(el, pseudo || null), null);
  const gerendert = (el) => !!el && sicher(() => el.getClientRects().length > 0, false);

  function deckend(s) {
    if (!s) return false;
    return (s.backgroundImage && s.backgroundImage !== 'none') || alpha(s.backgroundColor) >= 0.5;
  }

  function elementeBei(x, y) {
    return sicher(() => document.elementsFromPoint(x, y), []).filter((el) => !eigene(el));
  }

  function fotoUnterKnoepfen() {
    for (const el of elementeBei(window.innerWidth - 60, 30)) {
      for (const pseudo of [null, '::before', '::after']) {
        const s = stil(el, pseudo);
        if (s && String(s.backgroundImage).indexOf('url(') >= 0) return true;
      }
      if (deckend(stil(el))) return false;
    }
    return false;
  }

  function kopfelement() {
    const kopf = document.querySelector('.topbar');
    if (gerendert(kopf)) return kopf;
    const zieh = document.querySelector('.ziehleiste');
    return gerendert(zieh) ? zieh : null;
  }

  function symbolfarbeSetzen(breite) {
    let farbe = '';
    for (const el of elementeBei(window.innerWidth - breite / 2, 30)) {
      const s = stil(el);
      if (el.matches('.topbar, .ziehleiste') || deckend(s)) {
        farbe = s ? s.color : '';
        break;
      }
    }
    if (!farbe) {
      const el = document.querySelector('.topbar') || document.querySelector('.ziehleiste') || document.body;
      const s = el && stil(el);
      farbe = s ? s.color : '';
    }
    if (!farbe || farbe === symbolfarbe) return;
    sicher(() => {
      regel.leiste.style.setProperty('color', farbe);
      if (regel.leiste.style.getPropertyValue('color')) symbolfarbe = farbe;
    });
  }

  // ---- reports ---------------------------------------------------------------------------------

  function anmeldungPruefen(a) {
    const jetzt = a.erp && !!document.querySelector('.login-page');
    if (jetzt && !zustand.anmeldung) menueSchliessen(false);
    zustand.anmeldung = jetzt;
    if (jetzt !== anmeldungGemeldet) {
      anmeldungGemeldet = jetzt;
      melden(aktion('anmeldung', [['an', jetzt ? '1' : '0']]));
    }
  }

  function themaMelden() {
    const speicher = sicher(() => window.localStorage, null);
    if (!speicher) return;
    const paar = sicher(() => [themaWort(speicher.getItem('erp-theme')), skinWort(speicher.getItem('erp-skin'))], null);
    if (!paar) return;
    const erstes = letztesThema === null;
    if (!erstes && paar[0] === letztesThema[0] && paar[1] === letztesThema[1]) return;
    letztesThema = paar;
    melden(themaAktion(paar[0], paar[1], erstes));
  }

  const gefuellteFelder = new WeakSet();
  const geleerteHaken = new WeakSet();
  function formularhilfen() {
    const passwort = document.querySelector('form.login-card input[autocomplete="current-password"]');
    const form = passwort && passwort.form;
    const feld = form && form.querySelector('input[type="email"][autocomplete="username"]');
    if (!feld) return;
    if (emails.length > 0) {
      let liste = document.getElementById('quorva-desktop-emails');
      if (!liste || liste.localName !== 'datalist') {
        liste = document.createElement('datalist');
        liste.id = 'quorva-desktop-emails';
      }
      if (document.body.lastElementChild !== liste && liste.parentNode !== document.body) document.body.appendChild(liste);
      const text = JSON.stringify(emails);
      if (liste.dataset.liste !== text) {
        while (liste.firstChild) liste.removeChild(liste.firstChild);
        for (const a of emails) {
          const o = document.createElement('option');
          o.value = a;
          liste.appendChild(o);
        }
        liste.dataset.liste = text;
      }
      if (feld.getAttribute('list') !== 'quorva-desktop-emails') feld.setAttribute('list', 'quorva-desktop-emails');
    } else if (feld.hasAttribute('list')) {
      feld.removeAttribute('list');
    }
    if (zustand.angemeldetBleiben !== false) return;
    const haken = form.querySelector('label > input[type="checkbox"]');
    if (haken && !geleerteHaken.has(haken)) {
      geleerteHaken.add(haken);
      if (haken.checked) haken.click();
    }
    if (!gefuellteFelder.has(feld) && emails.length > 0) {
      gefuellteFelder.add(feld);
      if (feld.value === '') {
        const setzer = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
        setzer.call(feld, emails[0]);
        feld.dispatchEvent(new Event('input', { bubbles: true }));
        const aktiv = document.activeElement;
        if (aktiv === feld || aktiv === document.body || aktiv === null) passwort.focus();
      }
    }
  }

  function kopfMelden() {
    const el = kopfelement();
    let text = 'kopf';
    if (el) {
      const s = stil(el);
      const schrift = s && farbeHex(s.color);
      let grund = null;
      for (let e = el; e && e.nodeType === 1 && !grund; e = e.parentElement) {
        const es = stil(e);
        if (!es) continue;
        if (alpha(es.backgroundColor) >= 0.5) grund = farbeHex(es.backgroundColor);
        else if (bildfarbe(es.backgroundImage)) grund = bildfarbe(es.backgroundImage);
        if (grund) break;
      }
      if (schrift && grund) text = kopfAktion(grund, schrift);
    }
    if (text !== letzterKopf) {
      letzterKopf = text;
      melden(text);
    }
  }

  function farbenMelden(a) {
    let text = 'farben';
    if (a.erp) {
      const wurzel = stil(document.documentElement);
      const werte = [];
      for (const [name, variable] of ERP_FELDER) {
        const wert = wurzel ? String(wurzel.getPropertyValue(variable)).trim() : '';
        if (!wert) continue;
        const hex = sicher(() => {
          regel.sonde.style.setProperty('color', 'transparent');
          regel.sonde.style.setProperty('color', wert);
          if (!regel.sonde.style.getPropertyValue('color')) return null;
          return farbeHex(getComputedStyle(sonde).color);
        }, null);
        if (hex) werte.push([name, hex]);
      }
      const dunkel = dunkelSchema(wurzel ? wurzel.colorScheme : '', sicher(() => matchMedia('(prefers-color-scheme: dark)').matches, false));
      text = farbenAktion(true, dunkel, werte);
    }
    if (text !== letzteFarben) {
      letzteFarben = text;
      melden(text);
    }
  }

  function bereitPruefen() {
    if (bereitGemeldet || bereitLaeuft || ladezeit === null) return;
    const a = art();
    if (!bereitErlaubt(document.readyState === 'complete', a.erp, !!document.querySelector('.login-card'),
      !!document.querySelector('.topbar'), Date.now() - ladezeit)) return;
    bereitLaeuft = true;
    let adresse = null;
    const anmeldeseite = document.querySelector('.login-page');
    const orte = [[anmeldeseite, '::before'], [anmeldeseite, null], [document.body, '::before'], [document.body, null]];
    for (const [el, pseudo] of orte) {
      if (!el || adresse) continue;
      const s = stil(el, pseudo);
      adresse = s ? letzteBildadresse(s.backgroundImage) : null;
    }
    const melde = () => {
      if (bereitGemeldet) return;
      bereitGemeldet = true;
      melden('bereit');
    };
    const nachBild = () => {
      let fertig = false;
      const einmal = () => { if (!fertig) { fertig = true; melde(); } };
      requestAnimationFrame(() => requestAnimationFrame(einmal));
      setTimeout(einmal, 400);
    };
    if (!adresse) {
      nachBild();
      return;
    }
    let weiter = false;
    const danach = () => { if (!weiter) { weiter = true; nachBild(); } };
    setTimeout(danach, 1500);
    try {
      const bild = new Image();
      bild.src = adresse;
      bild.decode().then(danach, danach);
    } catch (e) {
      danach();
    }
  }

  // ---- print buttons of the PDF preview ---------------------------------------------------------

  // The button's own sheet, adopted by each button's closed shadow root; none: no print buttons.
  const druckblatt = sicher(() => {
    const blatt = new CSSStyleSheet();
    blatt.replaceSync(
      ':host{all:initial;display:none;vertical-align:middle}:host(.bereit){display:inline-flex}' +
      '.druck{all:unset;box-sizing:border-box;display:inline-flex;align-items:center;gap:8px;height:36px;' +
      'padding:0 14px;border-radius:9px;border:1px solid var(--border,#d0d7de);background:var(--surface,#fff);' +
      'color:var(--text,#1f2328);box-shadow:var(--shadow-sm,0 1px 2px rgb(0 0 0 / 0.08));' +
      'font:550 14px var(--font,system-ui,sans-serif);white-space:nowrap;cursor:pointer}' +
      '.druck:hover{background:var(--surface-hover,#f0f2f5)}' +
      '.druck:focus-visible{outline:none;box-shadow:0 0 0 3px var(--ring,rgb(42 120 214 / 0.35))}' +
      '.druck.laeuft{cursor:progress;opacity:0.75}' +
      '.druck.ok{color:var(--good,#067647)}.druck.fehler{color:var(--bad,#c0392b)}' +
      '.druck svg{width:16px;height:16px;flex:none;fill:none;stroke:currentColor;stroke-width:2;' +
      'stroke-linecap:round;stroke-linejoin:round}' +
      '@media (max-width:639.98px){.druck .text{display:none}.druck{padding:0 9px}}' +
      '@media (prefers-color-scheme:dark){.druck{border-color:var(--border,#30363d);' +
      'background:var(--surface,#161b22);color:var(--text,#e6edf3)}' +
      '.druck:hover{background:var(--surface-hover,#21262d)}}');
    return blatt;
  }, null);

  // The PDF's bytes fetched with the page's credentials, handed to the print bridge.
  async function pdfDrucken(bruecke, dok, titel) {
    try {
      const antwort = await fetch(dok.adresse, { credentials: 'same-origin' });
      if (!antwort.ok) return { ok: false, grund: 'laden' };
      const auftrag = {
        format: dok.format, pdf: new Uint8Array(await antwort.arrayBuffer()), titel: kuerzen(titel, DRUCK.titel),
        kopien: 1,
      };
      if (dok.dokument) auftrag.dokument = dok.dokument;
      return await bruecke.drucken(auftrag);
    } catch (e) {
      return { ok: false, grund: 'druck' };
    }
  }

  function druckknopf(bruecke, dok, titel) {
    const wirt = document.createElement('quorva-druckknopf');
    const schatten = wirt.attachShadow({ mode: 'closed' });
    schatten.adoptedStyleSheets = [druckblatt];
    const knopf = document.createElement('button');
    knopf.type = 'button';
    knopf.className = 'druck';
    knopf.appendChild(svg('0 0 24 24', [pfad('M6 9V2h12v7'),
      pfad('M6 18H4a2 2 0 0 1-2-2v-5a2 2 0 0 1 2-2h16a2 2 0 0 1 2 2v5a2 2 0 0 1-2 2h-2'),
      ['rect', { x: '6', y: '14', width: '12', height: '8' }]]));
    const text = document.createElement('span');
    text.className = 'text';
    text.textContent = T.drucken;
    knopf.appendChild(text);
    schatten.appendChild(knopf);
    let drucker = null;
    let hinweis = '';
    let beschaeftigt = false;
    let uhr = null;
    const normal = () => {
      knopf.classList.remove('ok', 'fehler');
      text.textContent = T.drucken;
      knopf.title = hinweis;
    };
    Promise.resolve().then(() => bruecke.status()).then((status) => {
      drucker = druckerFuer(status, dok.dokument, dok.format);
      if (!drucker) return;
      hinweis = druckerTitel(T.druckenTitel, drucker);
      knopf.title = hinweis;
      knopf.setAttribute('aria-label', T.drucken + ' – ' + drucker);
      wirt.classList.add('bereit');
    }, () => {});
    knopf.addEventListener('click', (e) => {
      e.preventDefault();
      e.stopPropagation();
      if (!e.isTrusted || beschaeftigt || !drucker) return;
      clearTimeout(uhr);
      beschaeftigt = true;
      knopf.classList.remove('ok', 'fehler');
      knopf.classList.add('laeuft');
      text.textContent = T.druckt;
      pdfDrucken(bruecke, dok, titel).then((antwort) => {
        const ok = !!antwort && antwort.ok === true;
        beschaeftigt = false;
        knopf.classList.remove('laeuft');
        knopf.classList.add(ok ? 'ok' : 'fehler');
        text.textContent = ok ? T.gedruckt : T.nichtGedruckt;
        knopf.title = ok ? hinweis : fehlerTitel(T.nichtGedruckt, antwort && antwort.grund);
        uhr = setTimeout(normal, ok ? DRUCK.zurueckOk : DRUCK.zurueckFehler);
      });
    });
    return wirt;
  }

  // Per preview dialog: the PDF address last seen and the button made for it (or none).
  const vorschauen = new WeakMap();
  function druckknoepfe() {
    const bruecke = window.quorvaDruck;
    if (!druckblatt || !bruecke || typeof bruecke.status !== 'function' || typeof bruecke.drucken !== 'function') return;
    for (const dialog of document.querySelectorAll('.preview-modal')) {
      const kopf = dialog.querySelector('.preview-head');
      const rahmen = dialog.querySelector('.preview-body iframe');
      const src = rahmen && rahmen.getAttribute('src');
      if (!kopf || !src) continue;
      const adresse = src.split('#')[0];
      const alt = vorschauen.get(dialog);
      if (alt && alt.adresse === adresse && (!alt.wirt || alt.wirt.isConnected)) continue;
      if (alt && alt.wirt) alt.wirt.remove();
      const dok = dokumentAus(adresse, document.baseURI, location.origin, ADRESSEN);
      let wirt = null;
      if (dok) {
        const name = dialog.querySelector('.pdf-name');
        wirt = druckknopf(bruecke, dok, name ? name.textContent.trim() : '');
        const laden = kopf.querySelector('a.btn[href*="download=true"]');
        if (laden) laden.parentNode.insertBefore(wirt, laden);
        else kopf.appendChild(wirt);
      }
      vorschauen.set(dialog, { adresse, wirt });
    }
  }

  // ---- scrollbars --------------------------------------------------------------------------------

  const uhren = new Map();  // element -> its pending hide
  let nahe = new Set();     // bars near the pointer (html stands for the window's bars)
  const gehalten = new Set();
  let zeiger = null;
  let zeigerAngefragt = false;
  let kopfhoehe = 0;
  let letzterStreifen = null;
  let umschalter = 0.001;

  const balkenTraeger = (el) => (el === document.documentElement ? [el, document.body].filter(Boolean) : [el]);
  function zeigen(el) {
    clearTimeout(uhren.get(el));
    uhren.delete(el);
    for (const e of balkenTraeger(el)) if (!e.hasAttribute('data-quorva-bildlauf')) e.setAttribute('data-quorva-bildlauf', '');
  }
  function spaeterVerbergen(el) {
    clearTimeout(uhren.get(el));
    uhren.set(el, setTimeout(() => {
      uhren.delete(el);
      if (nahe.has(el) || gehalten.has(el)) return;
      for (const e of balkenTraeger(el)) e.removeAttribute('data-quorva-bildlauf');
    }, BILDLAUF.verbergen));
  }

  const rand = (s, seite) => parseFloat(s['border' + seite + 'Width']) || 0;

  // The bars within reach of the pointer at (x, y) over `ziel`: the window's, and those of the
  // elements from the target up.
  function baelkeBei(x, y, ziel) {
    const jetzt = new Set();
    const wurzel = document.documentElement;
    const kb = wurzel.clientWidth;
    const kh = wurzel.clientHeight;
    if (window.innerWidth > kb && wurzel.scrollHeight > kh && x >= kb - BILDLAUF.nahe && y >= kopfhoehe) jetzt.add(wurzel);
    if (window.innerHeight > kh && wurzel.scrollWidth > kb && y >= kh - BILDLAUF.nahe) jetzt.add(wurzel);
    for (let el = ziel instanceof Element ? ziel : null; el && el !== wurzel && el !== document.body; el = el.parentElement) {
      const s = stil(el);
      if (!s) continue;
      const r = el.getBoundingClientRect();
      const senkrecht = el.offsetWidth - el.clientWidth - rand(s, 'Left') - rand(s, 'Right');
      if (senkrecht > 0.5 && el.scrollHeight > el.clientHeight && y >= r.top && y <= r.bottom) {
        const rechts = r.right - rand(s, 'Right');
        if (x >= rechts - senkrecht - BILDLAUF.nahe && x <= rechts) jetzt.add(el);
      }
      const waagerecht = el.offsetHeight - el.clientHeight - rand(s, 'Top') - rand(s, 'Bottom');
      if (waagerecht > 0.5 && el.scrollWidth > el.clientWidth && x >= r.left && x <= r.right) {
        const unten = r.bottom - rand(s, 'Bottom');
        if (y >= unten - waagerecht - BILDLAUF.nahe && y <= unten) jetzt.add(el);
      }
    }
    return jetzt;
  }

  function naheBerechnen() {
    if (!zeiger) return;
    const jetzt = sicher(() => baelkeBei(zeiger.x, zeiger.y, zeiger.ziel), new Set());
    for (const el of jetzt) if (!nahe.has(el)) zeigen(el);
    for (const el of nahe) if (!jetzt.has(el)) spaeterVerbergen(el);
    nahe = jetzt;
  }
  function loslassen() {
    const alt = Array.from(gehalten);
    gehalten.clear();
    for (const el of alt) if (!nahe.has(el)) spaeterVerbergen(el);
  }
  function zeigerWeg() {
    loslassen();
    for (const el of nahe) spaeterVerbergen(el);
    nahe = new Set();
    zeiger = null;
  }

  // The colour shown at a point for an element: the layers there that contain it, from the top
  // down to the first opaque one (a gradient counts as opaque), blended onto the page's base.
  function rahmenfarbe(element, x, y) {
    const schichten = [];
    for (const el of sicher(() => document.elementsFromPoint(x, y), [])) {
      if (!el.contains(element)) continue;
      const s = stil(el);
      if (!s) continue;
      const r = s.backgroundAttachment === 'fixed'
        ? { x: 0, y: 0, breite: window.innerWidth, hoehe: window.innerHeight }
        : sicher(() => { const b = el.getBoundingClientRect(); return { x: b.left, y: b.top, breite: b.width, hoehe: b.height }; }, null);
      const verlauf = r && verlaufFarbe(s.backgroundImage, x, y, r);
      if (verlauf) {
        schichten.push(verlauf.concat([1]));
        break;
      }
      const f = farbeLesen(s.backgroundColor);
      if (f && f[3] > 0) {
        schichten.push(f);
        if (f[3] >= 0.995) break;
      }
    }
    return mischen(schichten, sicher(() => matchMedia('(prefers-color-scheme: dark)').matches, false));
  }

  // Document mode (an ERP page whose content area does not scroll itself), the header height
  // the window's bar starts below, and the strip behind that bar.
  function dokumentPruefen(a) {
    const wurzel = document.documentElement;
    const schale = a.erp ? document.querySelector('.content-shell') : null;
    const s = schale && stil(schale);
    const modus = !!s && ['auto', 'scroll', 'overlay'].indexOf(s.overflowY) < 0;
    if (wurzel.hasAttribute('data-quorva-dokument') !== modus) wurzel.toggleAttribute('data-quorva-dokument', modus);
    const kopf = document.querySelector(modus ? '.top-sticky' : '.topbar');
    const r = kopf && sicher(() => kopf.getBoundingClientRect(), null);
    const hoehe = r && r.height > 0 && r.top <= 1 && r.bottom > 0 ? Math.round(r.bottom) : 0;
    let streifen = 'transparent';
    if (modus) {
      const x = Math.max(0, window.innerWidth - BILDLAUF.breite - 2);
      const leiste = (kopf && kopf.querySelector('.topbar')) || kopf;
      const farben = leiste && hoehe > 0 ? [rahmenfarbe(leiste, x, 0), rahmenfarbe(leiste, x, hoehe - 1)] : null;
      streifen = streifenHintergrund(true, farben, hoehe, rahmenfarbe(schale, x, hoehe),
        rahmenfarbe(schale, x, Math.max(hoehe + 1, window.innerHeight - 1)));
    }
    if (!bildlaufregel || (hoehe === kopfhoehe && streifen === letzterStreifen)) return;
    kopfhoehe = hoehe;
    letzterStreifen = streifen;
    umschalter = umschalter === 0.001 ? 0.002 : 0.001;
    sicher(() => {
      bildlaufregel.spur.style.setProperty('margin-top', hoehe + 'px');
      bildlaufregel.streifen.style.setProperty('background', streifen);
      bildlaufregel.neu.style.setProperty('shape-image-threshold', String(umschalter));
    });
  }

  // ---- update pass -----------------------------------------------------------------------------

  let angefordert = false;
  function anfordern() {
    if (!gestartet || angefordert) return;
    angefordert = true;
    requestAnimationFrame(() => {
      angefordert = false;
      sicher(aktualisieren);
    });
  }

  function aktualisieren() {
    const body = document.body;
    if (!body) return;
    if (body.firstChild !== flaeche) body.insertBefore(flaeche, body.firstChild);
    if (body.lastChild !== wirt) body.appendChild(wirt);
    blaetterAnnehmen();
    const a = art();
    anmeldungPruefen(a);
    for (const el of document.querySelectorAll('.topbar, .ziehleiste')) {
      if (!el.hasAttribute('data-quorva-ziehen')) el.setAttribute('data-quorva-ziehen', '');
    }
    const ohneKopf = !gerendert(document.querySelector('.topbar')) && !gerendert(document.querySelector('.ziehleiste'));
    if (flaeche.classList.contains('aktiv') !== ohneKopf) flaeche.classList.toggle('aktiv', ohneKopf);
    zustand.ohneNeu = zustand.anmeldung || a.start;
    zustand.karten = zustand.anmeldung || a.auswahl || fotoUnterKnoepfen();
    leiste.classList.toggle('karten', zustand.karten);
    leiste.classList.toggle('ohne-neu', zustand.ohneNeu);
    leiste.classList.toggle('tableiste', zustand.tableiste);
    const zeigtPille = !!zustand.update && !zustand.tableiste;
    pille.classList.toggle('aus', !zeigtPille);
    if (zustand.update) {
      const titel = String(T.updateTitel || '').split('{version}').join(zustand.update);
      pille.title = titel;
      pille.setAttribute('aria-label', titel);
    }
    const breite = streifenbreite({
      tableiste: zustand.tableiste, ohneNeu: zustand.ohneNeu, karten: zustand.karten, update: zeigtPille,
      pille: zeigtPille ? pille.getBoundingClientRect().width : 0,
    });
    sicher(() => regel.host.style.setProperty('width', breite + 'px'));
    seitenblattSetzen(breite);
    sicher(() => dokumentPruefen(a));
    symbolfarbeSetzen(breite);
    if (zustand.anmeldung) formularhilfen();
    if (a.erp) themaMelden();
    druckknoepfe();
    bereitPruefen();
    const maximiert = zustand.maximiert !== null ? zustand.maximiert : maximiertSchaetzen(
      [window.innerWidth, window.innerHeight], [screen.availWidth, screen.availHeight]);
    if (maximiert !== angezeigtMaximiert) {
      angezeigtMaximiert = maximiert;
      leiste.classList.toggle('maximiert', maximiert);
      const titel = maximiert ? T.wiederherstellen : T.maximieren;
      maxKnopf.title = titel;
      maxKnopf.setAttribute('aria-label', titel);
    }
    if (zustand.tableiste) {
      kopfMelden();
      farbenMelden(a);
    }
  }

  // ---- listeners (installed before the page's scripts run) -------------------------------------

  window.addEventListener('quorva-fenster-zustand', (e) => {
    const geaendert = zustandAnwenden(zustand, e.detail);
    if (geaendert.indexOf('anderes') >= 0 && menueOffen) {
      menueBauen();
      if (eintraege[0]) eintraege[0].focus();
    }
    if (geaendert.indexOf('tableiste') >= 0) {
      menueSchliessen(false);
      letzterKopf = null;
      letzteFarben = null;
    }
    // A new update or maximised state changes what the strip shows, so it asks for a pass too.
    if (geaendert.length > 0 && !(geaendert.length === 1 && geaendert[0] === 'anderes')) anfordern();
  });
  window.addEventListener('quorva-fenster-emails', (e) => {
    emails = emailsAusEreignis(e.detail);
    anfordern();
  });

  function linkKlick(e) {
    const was = linkaktion(e.type, e.button, e.ctrlKey, e.metaKey, e.shiftKey, e.altKey);
    if (!was || (location.protocol !== 'http:' && location.protocol !== 'https:')) return;
    const weg = e.composedPath();
    let link = null;
    for (const el of weg) {
      if (el && el.nodeType === 1 && (el.localName === 'a' || el.localName === 'area')) {
        link = el;
        break;
      }
    }
    if (!link || !link.hasAttribute('href') || link.hasAttribute('download')) return;
    const ziel = linkziel(link.getAttribute('href'), document.baseURI, location.origin);
    if (!ziel) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (zustand.anmeldung) return;
    melden(aktion(was, [['ziel', ziel]]));
  }
  window.addEventListener('click', linkKlick, true);
  window.addEventListener('auxclick', linkKlick, true);

  window.addEventListener('submit', (e) => {
    if (!art().erp) return;
    const form = e.target;
    if (!form || !form.matches || !form.matches('form.login-card')) return;
    if (!form.querySelector('input[autocomplete="current-password"]')) return;
    const feld = form.querySelector('input[type="email"][autocomplete="username"]');
    const wert = feld && emailEingabe(feld.value);
    if (!wert) return;
    emails = emailListe(wert, emails);
    melden(aktion('email', [['wert', wert]]));
    anfordern();
  }, true);

  window.addEventListener('pointerdown', (e) => {
    if (menueOffen && e.composedPath().indexOf(wirt) < 0) menueSchliessen(false);
  }, true);
  for (const name of ['blur', 'resize', 'pagehide']) window.addEventListener(name, () => menueSchliessen(false));
  window.addEventListener('scroll', () => menueSchliessen(false), true);
  window.addEventListener('keydown', (e) => {
    if (menueOffen && e.key === 'Escape') menueSchliessen(true);
  }, true);

  document.addEventListener('scroll', (e) => {
    const t = e.target;
    const el = t instanceof Element && t !== document.documentElement && t !== document.body ? t : document.documentElement;
    zeigen(el);
    spaeterVerbergen(el);
  }, { capture: true, passive: true });
  window.addEventListener('pointermove', (e) => {
    if (e.pointerType === 'touch') return;
    if (gehalten.size > 0 && (e.buttons & 1) === 0) loslassen();
    zeiger = { x: e.clientX, y: e.clientY, ziel: e.target };
    if (zeigerAngefragt) return;
    zeigerAngefragt = true;
    requestAnimationFrame(() => {
      zeigerAngefragt = false;
      naheBerechnen();
    });
  }, { capture: true, passive: true });
  window.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'touch') return;
    for (const el of sicher(() => baelkeBei(e.clientX, e.clientY, e.target), new Set())) {
      gehalten.add(el);
      zeigen(el);
    }
  }, { capture: true, passive: true });
  window.addEventListener('pointerup', loslassen);
  window.addEventListener('pointercancel', loslassen);
  window.addEventListener('mouseout', (e) => {
    if (e.relatedTarget) return;
    const w = document.documentElement;
    const aufBalken = window.innerWidth > w.clientWidth && e.clientX >= w.clientWidth - BILDLAUF.nahe &&
      e.clientX <= window.innerWidth - 2 && e.clientY >= kopfhoehe && e.clientY <= window.innerHeight - 2;
    if (!aufBalken) zeigerWeg();
  }, true);
  window.addEventListener('blur', zeigerWeg);

  window.addEventListener('resize', anfordern);
  window.addEventListener('pageshow', (e) => {
    if (e.persisted) anmeldungGemeldet = false;
    anfordern();
  });
  window.addEventListener('animationend', anfordern, true);
  window.addEventListener('transitionend', (e) => {
    if (/color|background|transform|opacity/.test(String(e.propertyName))) anfordern();
  }, true);
  sicher(() => matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => {
    anfordern();
    setTimeout(anfordern, 350);
  }));
  window.addEventListener('load', () => {
    ladezeit = Date.now();
    const uhr = setInterval(() => {
      if (bereitGemeldet) clearInterval(uhr);
      else sicher(bereitPruefen);
    }, 150);
  });

  function starten() {
    if (!document.body) return;
    gestartet = true;
    sicher(aktualisieren);
    if (art().erp) sicher(() => window.localStorage.removeItem('quorva-desktop-email'));
    let nachlauf = null;
    new MutationObserver(() => {
      anfordern();
      clearTimeout(nachlauf);
      nachlauf = setTimeout(anfordern, 350);
    }).observe(document, {
      subtree: true, childList: true, attributes: true,
      attributeFilter: ['class', 'data-theme', 'data-skin', 'hidden', 'open', 'src'],
    });
    setInterval(() => {
      if (zustand.tableiste && document.visibilityState === 'visible') anfordern();
    }, 1500);
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', starten, { once: true });
  else starten();
})(__QUORVA_FENSTER_TEXTE__);
