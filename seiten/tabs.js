// The tab bar of an ERP window. It keeps no state of its own: the shell pushes the whole bar
// state through window.quorvaTabsZeigen on every change, and every user action is a command to
// the shell. Every text is set as text or as an element property, never as markup.
(function () {
  'use strict';

  /* regeln: anfang */
  // The bar's decisions, free of the page: node runs them on their own.
  const REGELN = (function () {
    const SPRACHEN = ['de', 'en', 'es', 'fr', 'cs', 'pt', 'zh'];
    const SCHWELLE = 5;          // px of movement from the press point that start a drag
    const AUSSERHALB = 30;       // px above or below the bar beyond which a release detaches
    const LOESEN_WARTEN = 2000;  // ms a detaching tab stays marked without a new state
    const SCHMAL = 84;           // px: narrower tabs show only their icon
    const KONTRAST = 4.5;        // least contrast ratio of text colours
    const FARBE = /^#[0-9a-fA-F]{6}$/;
    // The ERP colour names of the state with their CSS variables.
    const ERP_VARIABLEN = [
      ['bg', '--erp-bg'], ['surface', '--erp-surface'], ['surface2', '--erp-surface-2'],
      ['surfaceHover', '--erp-surface-hover'], ['border', '--erp-border'],
      ['borderStrong', '--erp-border-strong'], ['text', '--erp-text'], ['text2', '--erp-text-2'],
      ['text3', '--erp-text-3'], ['accent', '--erp-accent'],
    ];
    const TRENNER = ' · ';

    function sprache(angefragt) {
      return SPRACHEN.includes(angefragt) ? angefragt : 'en';
    }

    function farbeGueltig(wert) {
      return typeof wert === 'string' && FARBE.test(wert);
    }

    // [r, g, b] of "#rrggbb", "rgb(...)", "rgba(...)" or "color(srgb r g b ...)"; null otherwise.
    function farbeLesen(text) {
      if (typeof text !== 'string') return null;
      const t = text.trim().toLowerCase();
      if (FARBE.test(t)) return [1, 3, 5].map((i) => parseInt(t.slice(i, i + 2), 16));
      let m = /^rgba?\(\s*([^)]*)\)$/.exec(t);
      if (m) {
        const teile = m[1].split(/[\s,/]+/).filter((s) => s !== '');
        if (teile.length < 3) return null;
        const werte = teile.slice(0, 3).map(Number);
        return werte.every(Number.isFinite) ? werte.map((v) => Math.min(255, Math.max(0, v))) : null;
      }
      m = /^color\(\s*srgb\s+([^)]*)\)$/.exec(t);
      if (m) {
        const teile = m[1].split(/[\s/]+/).filter((s) => s !== '');
        if (teile.length < 3) return null;
        const werte = teile.slice(0, 3).map(Number);
        return werte.every(Number.isFinite) ? werte.map((v) => Math.min(255, Math.max(0, v * 255))) : null;
      }
      return null;
    }

    // WCAG 2 relative luminance.
    function luminanz(rgb) {
      const [r, g, b] = rgb.map((v) => {
        const c = v / 255;
        return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    }

    // The contrast ratio of two colour texts; 0 when either cannot be read.
    function kontrast(a, b) {
      const x = farbeLesen(a);
      const y = farbeLesen(b);
      if (!x || !y) return 0;
      const la = luminanz(x);
      const lb = luminanz(y);
      return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
    }

    // The text colour on a header colour: the first valid of the proposals that reaches the
    // minimum contrast, else the one with the highest contrast.
    function kopfschrift(hintergrund, vorschlaege) {
      const kandidaten = vorschlaege.filter(farbeGueltig).concat(['#ffffff', '#000000']);
      for (const k of kandidaten) if (kontrast(k, hintergrund) >= KONTRAST) return k;
      let beste = kandidaten[0];
      for (const k of kandidaten) if (kontrast(k, hintergrund) > kontrast(beste, hintergrund)) beste = k;
      return beste;
    }

    // ERP titles are "page · system": the part before the last separator, unless it starts there.
    function anzeigetitel(titel) {
      const stelle = titel.lastIndexOf(TRENNER);
      return stelle > 0 ? titel.slice(0, stelle) : titel;
    }

    // Whether a pointer at (x, y), relative to the bar's top left, counts as outside the bar.
    function ausserhalb(x, y, breite, hoehe) {
      return y < -AUSSERHALB || y > hoehe + AUSSERHALB || x < 0 || x >= breite;
    }

    // The dragged tab's left edge kept between the first tab's left and the last tab's right.
    function gezogenLinks(rechtecke, start, dx) {
      const eigen = rechtecke[start];
      const min = rechtecke[0].links;
      const max = rechtecke[rechtecke.length - 1].rechts - (eigen.rechts - eigen.links);
      return Math.min(Math.max(eigen.links + dx, min), Math.max(min, max));
    }

    // The index the dragged tab would take with its left edge at links: the tabs before it whose
    // centre lies left of its left edge, and the tabs after it whose centre lies at or left of
    // its right edge.
    function zielindex(rechtecke, start, links) {
      const breite = rechtecke[start].rechts - rechtecke[start].links;
      const rechts = links + breite;
      let index = 0;
      rechtecke.forEach((r, i) => {
        const mitte = (r.links + r.rechts) / 2;
        if (i < start && mitte < links) index += 1;
        if (i > start && mitte <= rechts) index += 1;
      });
      return index;
    }

    // How far each tab shifts to open the gap at the target index.
    function verschiebungen(rechtecke, start, ziel) {
      const schritt = rechtecke.length > 1 ? rechtecke[1].links - rechtecke[0].links
        : rechtecke[start].rechts - rechtecke[start].links;
      return rechtecke.map((r, i) => {
        if (i === start) return 0;
        if (start < ziel && i > start && i <= ziel) return -schritt;
        if (ziel < start && i >= ziel && i < start) return schritt;
        return 0;
      });
    }

    // The shown order after a reorder the shell has not confirmed yet.
    function vorwegnehmen(tabs, vorweg) {
      if (!vorweg) return tabs;
      const von = tabs.findIndex((t) => t && t.id === vorweg.id);
      if (von < 0 || vorweg.index >= tabs.length) return tabs;
      const neu = tabs.slice();
      const [tab] = neu.splice(von, 1);
      neu.splice(vorweg.index, 0, tab);
      return neu;
    }

    return {
      SPRACHEN, SCHWELLE, AUSSERHALB, LOESEN_WARTEN, SCHMAL, KONTRAST, ERP_VARIABLEN,
      sprache, farbeGueltig, farbeLesen, kontrast, kopfschrift, anzeigetitel, ausserhalb,
      gezogenLinks, zielindex, verschiebungen, vorwegnehmen,
    };
  })();
  /* regeln: ende */

  const R = REGELN;
  const aufruf = typeof window.quorvaAufruf === 'function' ? window.quorvaAufruf : null;
  const wurzel = document.documentElement;
  const $ = (id) => document.getElementById(id);
  const leiste = $('leiste');
  const tabsEl = $('tabs');
  const neuKnopf = $('neu');
  const updateKnopf = $('update');
  const knoepfeEl = $('knoepfe');

  // Every command swallows a refusal or error: the next pushed state shows the truth.
  function rufen(befehl, argumente) {
    if (!aufruf) return Promise.resolve(null);
    return aufruf(befehl, argumente).catch(() => null);
  }

  // --- Page state ---------------------------------------------------------------------------
  let gestartet = false;
  let fruehZustand = null;     // pushed before the start was complete
  let gepusht = false;         // a push has arrived: the page's own question is too late
  let gezeigt = null;          // the state last drawn
  let zurueck = null;          // the newest state that arrived during a press
  let vorweg = null;           // {id, index} of a reorder not yet confirmed
  let loesend = null;          // id of a tab shown as detaching
  let loesenUhr = 0;
  let druck = null;            // the running press or drag

  // Until the start is complete a pushed state is only kept.
  window.quorvaTabsZeigen = function (zustand) {
    gepusht = true;
    if (!gestartet) {
      fruehZustand = zustand;
      return;
    }
    zeigen(zustand);
  };

  // --- Texts --------------------------------------------------------------------------------
  const sprache = R.sprache(new URLSearchParams(window.location.search).get('lang'));
  let texte = null;

  function t(schluessel, werte) {
    let text = schluessel;
    if (texte) {
      for (const s of [sprache, 'en', 'de']) {
        const tabelle = texte[s];
        if (tabelle && typeof tabelle[schluessel] === 'string') {
          text = tabelle[schluessel];
          break;
        }
      }
    }
    if (!werte) return text;
    return text.replace(/\{(\w+)\}/g, (ganz, name) =>
      Object.prototype.hasOwnProperty.call(werte, name) ? String(werte[name]) : ganz);
  }

  async function texteLaden() {
    try {
      const antwort = await fetch('texte.json');
      if (!antwort.ok) return null;
      const daten = await antwort.json();
      return daten && typeof daten === 'object' ? daten : null;
    } catch (e) {
      return null;
    }
  }

  // --- Icons, drawn element by element -------------------------------------------------------
  const SVG = 'http://www.w3.org/2000/svg';
  function symbol(groesse, pfade) {
    const svg = document.createElementNS(SVG, 'svg');
    svg.setAttribute('width', String(groesse));
    svg.setAttribute('height', String(groesse));
    svg.setAttribute('viewBox', '0 0 ' + groesse + ' ' + groesse);
    svg.setAttribute('aria-hidden', 'true');
    for (const [art, attribute] of pfade) {
      const el = document.createElementNS(SVG, art);
      for (const [name, wert] of Object.entries(attribute)) el.setAttribute(name, wert);
      el.setAttribute('fill', 'none');
      el.setAttribute('stroke', 'currentColor');
      el.setAttribute('stroke-width', '1.2');
      svg.appendChild(el);
    }
    return svg;
  }
  const plus = () => symbol(12, [['path', { d: 'M6 1v10M1 6h10' }]]);
  const kreuz = () => symbol(10, [['path', { d: 'M1 1l8 8M9 1l-8 8' }]]);
  const minimieren = () => symbol(10, [['path', { d: 'M0 5.5h10' }]]);
  const maximieren = () => symbol(10, [['rect', { x: '0.5', y: '0.5', width: '9', height: '9' }]]);
  const wiederherstellen = () => symbol(10, [
    ['rect', { x: '0.5', y: '2.5', width: '7', height: '7' }],
    ['path', { d: 'M2.5 2.5v-2h7v7h-2' }],
  ]);

  // --- Colours ------------------------------------------------------------------------------
  const stil = () => window.getComputedStyle(wurzel);
  const variable = (name) => stil().getPropertyValue(name).trim();

  function erpEntfernen() {
    for (const [, name] of R.ERP_VARIABLEN) wurzel.style.removeProperty(name);
    wurzel.classList.remove('erp', 'dunkel', 'kontrast');
  }

  function dunkleLeiste() {
    if (wurzel.classList.contains('erp')) return wurzel.classList.contains('dunkel');
    return window.matchMedia('(prefers-color-scheme: dark)').matches;
  }

  function farben(zustand) {
    erpEntfernen();
    wurzel.classList.remove('kopf');
    wurzel.style.removeProperty('--kopf-hintergrund');
    wurzel.style.removeProperty('--kopf-schrift');
    const erp = zustand.erp;
    if (erp && typeof erp === 'object') {
      let gesetzt = 0;
      for (const [schluessel, name] of R.ERP_VARIABLEN) {
        if (R.farbeGueltig(erp[schluessel])) {
          wurzel.style.setProperty(name, erp[schluessel]);
          gesetzt += 1;
        }
      }
      if (gesetzt > 0) {
        wurzel.classList.add('erp');
        if (erp.dunkel === true) wurzel.classList.add('dunkel');
      }
    }
    // The colours as drawn: text against the dark bar and against the surface.
    if (wurzel.classList.contains('erp')) {
      const dunkel = dunkleLeiste();
      const grund = window.getComputedStyle(leiste).backgroundColor;
      const text = variable('--erp-text');
      const ok = (!dunkel || R.kontrast(text, grund) >= R.KONTRAST) &&
        R.kontrast(text, variable('--erp-surface')) >= R.KONTRAST;
      if (!ok) {
        erpEntfernen();
      } else if (dunkel && R.kontrast(variable('--erp-text-2'), grund) < R.KONTRAST) {
        wurzel.classList.add('kontrast');
      }
    }
    const kopf = zustand.kopf;
    if (kopf && typeof kopf === 'object' && R.farbeGueltig(kopf.hintergrund)) {
      wurzel.style.setProperty('--kopf-hintergrund', kopf.hintergrund);
      wurzel.style.setProperty('--kopf-schrift', R.kopfschrift(kopf.hintergrund, [kopf.schrift, variable('--erp-text')]));
      wurzel.classList.add('kopf');
    }
  }

  // --- Drawing ------------------------------------------------------------------------------
  function tabElement(tab) {
    const titel = typeof tab.titel === 'string' ? tab.titel : '';
    const el = document.createElement('div');
    el.className = 'tab';
    el.setAttribute('role', 'tab');
    el.dataset.id = String(tab.id);
    if (tab.aktiv === true) el.classList.add('aktiv');
    if (tab.test === true) el.classList.add('test');
    if (tab.id === loesend) el.classList.add('loest-sich');
    el.setAttribute('aria-selected', tab.aktiv === true ? 'true' : 'false');
    el.tabIndex = tab.aktiv === true ? 0 : -1;
    el.title = titel === '' ? t('app.name') : titel;

    const koerper = document.createElement('div');
    koerper.className = 'koerper';
    const sym = document.createElement('span');
    sym.className = 'symbol';
    if (tab.laedt === true) {
      const dreher = document.createElement('span');
      dreher.className = 'laedt';
      dreher.setAttribute('role', 'img');
      dreher.setAttribute('aria-label', t('tabs.laedt'));
      sym.appendChild(dreher);
    } else {
      const bild = document.createElement('img');
      bild.src = 'logo.png';
      bild.alt = '';
      bild.width = 16;
      bild.height = 16;
      bild.draggable = false;
      sym.appendChild(bild);
    }
    const text = document.createElement('span');
    text.className = 'titel';
    text.textContent = titel === '' ? t('app.name') : R.anzeigetitel(titel);
    const zu = document.createElement('button');
    zu.type = 'button';
    zu.className = 'schliessen';
    zu.tabIndex = -1;
    zu.title = t('tabs.tab_schliessen');
    zu.setAttribute('aria-label', t('tabs.tab_schliessen'));
    zu.appendChild(kreuz());
    zu.addEventListener('click', (e) => {
      e.stopPropagation();
      rufen('quorva_tab_schliessen', { id: tab.id });
    });
    koerper.append(sym, text, zu);
    el.appendChild(koerper);
    return el;
  }

  function fensterknopf(aktion, beschriftung, bild, klasse) {
    const knopf = document.createElement('button');
    knopf.type = 'button';
    if (klasse) knopf.className = klasse;
    knopf.title = beschriftung;
    knopf.setAttribute('aria-label', beschriftung);
    knopf.appendChild(bild);
    knopf.addEventListener('click', () => rufen('quorva_fenster', { aktion: aktion }));
    return knopf;
  }

  function knoepfeZeichnen(zustand) {
    const k = zustand.knoepfe;
    knoepfeEl.replaceChildren();
    if (!k || typeof k !== 'object') {
      knoepfeEl.hidden = true;
      return;
    }
    const text = (name) => (typeof k[name] === 'string' ? k[name] : '');
    const maximiert = zustand.maximiert === true;
    knoepfeEl.append(
      fensterknopf('minimieren', text('minimieren'), minimieren()),
      maximiert ? fensterknopf('maximieren', text('wiederherstellen'), wiederherstellen())
        : fensterknopf('maximieren', text('maximieren'), maximieren()),
      fensterknopf('schliessen', text('schliessen'), kreuz(), 'zu'));
    knoepfeEl.hidden = false;
  }

  function schmalPruefen() {
    for (const el of tabsEl.children) el.classList.toggle('schmal', el.getBoundingClientRect().width < R.SCHMAL);
  }

  function zeichnen(zustand) {
    gezeigt = zustand;
    farben(zustand);
    const tabs = R.vorwegnehmen(zustand.tabs.filter((tab) => tab && typeof tab.id === 'number'), vorweg);
    tabsEl.replaceChildren(...tabs.map(tabElement));
    knoepfeZeichnen(zustand);
    if (typeof zustand.update === 'string') {
      updateKnopf.textContent = t('tabs.update');
      const titel = t('tabs.update_titel', { version: zustand.update });
      updateKnopf.title = titel;
      updateKnopf.setAttribute('aria-label', titel);
      updateKnopf.hidden = false;
    } else {
      updateKnopf.hidden = true;
    }
    schmalPruefen();
  }

  // A new state from the shell: held back during a press; otherwise it ends the anticipated
  // move and the detaching mark and is drawn.
  function zeigen(zustand) {
    if (!zustand || typeof zustand !== 'object' || !Array.isArray(zustand.tabs)) return;
    if (druck) {
      zurueck = zustand;
      return;
    }
    vorweg = null;
    loesenBeenden();
    zeichnen(zustand);
  }

  function loesenBeenden() {
    loesend = null;
    if (loesenUhr) window.clearTimeout(loesenUhr);
    loesenUhr = 0;
  }

  // --- Press, reorder and detach ---------------------------------------------------------------
  function tabVon(el) {
    const tab = el instanceof Element ? el.closest('.tab') : null;
    return tab && tabsEl.contains(tab) ? tab : null;
  }

  function lage(x, y) {
    const r = leiste.getBoundingClientRect();
    return R.ausserhalb(x - r.left, y - r.top, window.innerWidth, r.height);
  }

  function druckBeginnen(e) {
    if (druck || e.button !== 0 || !e.isPrimary) return;
    if (!(e.target instanceof Element) || e.target.closest('.schliessen')) return;
    const el = tabVon(e.target);
    if (!el) return;
    const id = Number(el.dataset.id);
    if (!el.classList.contains('aktiv')) {
      for (const anderer of tabsEl.children) {
        anderer.classList.toggle('aktiv', anderer === el);
        anderer.tabIndex = anderer === el ? 0 : -1;
      }
      rufen('quorva_tab_aktivieren', { id: id });
    }
    druck = {
      id: id, el: el, zeiger: e.pointerId, x: e.clientX, y: e.clientY, zieht: false, aussen: false,
      start: Array.prototype.indexOf.call(tabsEl.children, el), ziel: 0, rechtecke: null,
      letzte: null, bild: 0, offen: false,
    };
    druck.ziel = druck.start;
    try {
      el.setPointerCapture(e.pointerId);
    } catch (fehler) {
      // A capture that cannot be taken leaves the press without it.
    }
  }

  // Applies the pointer position to the dragged tab and its neighbours.
  function bewegen(x, y) {
    const d = druck;
    if (!d.zieht) {
      if (Math.hypot(x - d.x, y - d.y) < R.SCHWELLE) return;
      d.zieht = true;
      d.rechtecke = Array.from(tabsEl.children, (el) => {
        const r = el.getBoundingClientRect();
        return { links: r.left, rechts: r.right };
      });
      leiste.classList.add('zieht');
      d.el.classList.add('gezogen');
    }
    d.aussen = lage(x, y);
    const elemente = tabsEl.children;
    if (d.aussen) {
      d.ziel = d.start;
      d.el.classList.add('loest-sich');
      for (const el of elemente) el.style.transform = '';
      return;
    }
    d.el.classList.remove('loest-sich');
    const links = R.gezogenLinks(d.rechtecke, d.start, x - d.x);
    d.ziel = R.zielindex(d.rechtecke, d.start, links);
    const schiebe = R.verschiebungen(d.rechtecke, d.start, d.ziel);
    Array.prototype.forEach.call(elemente, (el, i) => {
      const dx = i === d.start ? links - d.rechtecke[d.start].links : schiebe[i];
      el.style.transform = dx ? 'translateX(' + dx + 'px)' : '';
    });
  }

  function zeigerBewegt(e) {
    if (!druck || e.pointerId !== druck.zeiger) return;
    if (druck.offen && (e.buttons & 1) === 0) {
      abbrechen();
      return;
    }
    druck.letzte = [e.clientX, e.clientY];
    if (druck.bild) return;
    druck.bild = window.requestAnimationFrame(() => {
      if (!druck) return;
      druck.bild = 0;
      if (druck.letzte) bewegen(druck.letzte[0], druck.letzte[1]);
    });
  }

  // Ends the press: what arrived meanwhile is drawn, or after a drag the state shown before.
  function druckEnden() {
    const d = druck;
    druck = null;
    if (d.bild) window.cancelAnimationFrame(d.bild);
    leiste.classList.remove('zieht');
    const zustand = zurueck;
    zurueck = null;
    if (zustand) {
      zeichnen(zustand);
    } else if (d.zieht && gezeigt) {
      zeichnen(gezeigt);
    }
  }

  function zeigerLos(e) {
    if (!druck || e.pointerId !== druck.zeiger) return;
    const d = druck;
    if (d.zieht) {
      bewegen(e.clientX, e.clientY);
      if (d.aussen) {
        loesenBeenden();
        loesend = d.id;
        rufen('quorva_tab_loesen', { id: d.id });
        loesenUhr = window.setTimeout(() => {
          loesenUhr = 0;
          loesend = null;
          if (!druck && gezeigt) zeichnen(gezeigt);
        }, R.LOESEN_WARTEN);
      } else if (d.ziel !== d.start) {
        vorweg = { id: d.id, index: d.ziel };
        rufen('quorva_tab_verschieben', { id: d.id, index: d.ziel });
      }
    }
    druckEnden();
  }

  function abbrechen() {
    if (druck) druckEnden();
  }

  // The page lost the focus or the pointer capture. Activating a tab moves the keyboard focus to
  // that tab's page, and the engine drops the capture with the focus, so the press goes on as
  // long as the pointer still reports the button held; a move without it ends the press.
  function unterbrochen() {
    if (druck) druck.offen = true;
  }

  tabsEl.addEventListener('pointerdown', (e) => {
    if (e.button === 1) {
      // The middle button closes; its press must not start the view's autoscroll.
      e.preventDefault();
      return;
    }
    druckBeginnen(e);
  });
  tabsEl.addEventListener('mousedown', (e) => {
    if (e.button === 1) e.preventDefault();
  });
  tabsEl.addEventListener('pointerup', (e) => {
    if (e.button !== 1 || druck) return;
    const el = tabVon(e.target);
    if (el) rufen('quorva_tab_schliessen', { id: Number(el.dataset.id) });
  });
  window.addEventListener('pointermove', zeigerBewegt);
  window.addEventListener('pointerup', zeigerLos);
  window.addEventListener('pointercancel', abbrechen);
  tabsEl.addEventListener('lostpointercapture', unterbrochen);
  window.addEventListener('blur', unterbrochen);
  window.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && druck) {
      e.preventDefault();
      abbrechen();
    }
  });
  tabsEl.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' && e.key !== ' ') return;
    const el = tabVon(e.target);
    if (!el) return;
    e.preventDefault();
    if (!el.classList.contains('aktiv')) rufen('quorva_tab_aktivieren', { id: Number(el.dataset.id) });
  });
  neuKnopf.addEventListener('click', () => rufen('quorva_tab_neu'));
  updateKnopf.addEventListener('click', () => rufen('quorva_fenster', { aktion: 'update' }));
  window.addEventListener('resize', schmalPruefen);

  // --- Start --------------------------------------------------------------------------------
  async function starten() {
    wurzel.lang = sprache === 'zh' ? 'zh-Hans' : sprache;
    texte = await texteLaden();
    leiste.setAttribute('aria-label', t('tabs.leiste'));
    neuKnopf.title = t('tabs.neuer_tab');
    neuKnopf.setAttribute('aria-label', t('tabs.neuer_tab'));
    neuKnopf.replaceChildren(plus());
    wurzel.classList.add('chrome');
    gestartet = true;
    if (fruehZustand) {
      const frueh = fruehZustand;
      fruehZustand = null;
      zeigen(frueh);
    }
    const antwort = await rufen('quorva_tabs_zustand');
    // A push that arrived meanwhile is newer than this answer.
    if (!gepusht) zeigen(antwort);
  }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', starten, { once: true });
  } else {
    starten();
  }
})();
