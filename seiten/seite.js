// The script of the shell's local pages (system choice, error page, settings): page start,
// texts, the command bridge and the footer; then the part of the page that the body's
// data-seite names. Every text is set as text, never as markup.
(function () {
  'use strict';

  const SPRACHEN = ['de', 'en', 'es', 'fr', 'cs', 'pt', 'zh'];
  const aufruf = typeof window.quorvaAufruf === 'function' ? window.quorvaAufruf : null;
  const parameter = new URLSearchParams(window.location.search);
  const $ = (id) => document.getElementById(id);

  // --- Command bridge ----------------------------------------------------------------------
  function rufen(befehl, argumente) {
    if (!aufruf) return Promise.reject(new Error('keine Brücke'));
    return aufruf(befehl, argumente);
  }
  const bruecke = {
    info: () => rufen('quorva_info'),
    retry: () => rufen('quorva_retry'),
    changeServer: () => rufen('quorva_change_server'),
    einstellungenLesen: () => rufen('quorva_einstellungen_lesen'),
    einstellungenSpeichern: (eingabe) => rufen('quorva_einstellungen_speichern', { einstellungen: eingabe }),
    abbrechen: () => rufen('quorva_abbrechen'),
    systemeLesen: () => rufen('quorva_systeme_lesen'),
    waehlen: (system) => rufen('quorva_waehlen', { system: system }),
    hintergrund: () => rufen('quorva_hintergrund'),
    druckerLesen: () => rufen('quorva_drucker_lesen'),
    probedruck: (format, name) => rufen('quorva_probedruck', { format: format, name: name }),
    updateStand: () => rufen('quorva_update_stand'),
    updatePruefen: () => rufen('quorva_update_pruefen'),
    updateInstallieren: () => rufen('quorva_update_installieren'),
  };

  // --- Texts -------------------------------------------------------------------------------
  const angefragt = parameter.get('lang');
  const sprache = SPRACHEN.includes(angefragt) ? angefragt : 'en';
  let texte = null;

  // The key's text in the page's language, then en, then de, then the key itself; {name}
  // placeholders with a given value are replaced, others stay.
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

  async function texte_laden() {
    try {
      const antwort = await fetch('texte.json');
      if (!antwort.ok) return null;
      const daten = await antwort.json();
      return daten && typeof daten === 'object' ? daten : null;
    } catch (e) {
      return null;
    }
  }

  function texte_setzen() {
    document.documentElement.lang = sprache === 'zh' ? 'zh-Hans' : sprache;
    for (const el of document.querySelectorAll('[data-t]')) el.textContent = t(el.dataset.t);
    for (const el of document.querySelectorAll('[data-t-placeholder]')) el.placeholder = t(el.dataset.tPlaceholder);
  }

  // --- Early look of the choice page, before the first paint --------------------------------
  const BILD = /^data:image\/(?:jpeg|png|webp);base64,[A-Za-z0-9+/]*={0,2}$/;

  // Resolved once the body shows: a hidden element takes no focus.
  let sichtbar = Promise.resolve();

  function frueh_wie_erp() {
    if (!aufruf || !document.body || document.body.dataset.seite !== 'auswahl') return;
    const wurzel = document.documentElement;
    const thema = parameter.get('thema');
    if (thema === 'light' || thema === 'dark') wurzel.dataset.thema = thema;
    wurzel.classList.add('wie-erp-laedt');
    let frist = 0;
    let gezeigt = () => {};
    sichtbar = new Promise((erfuellen) => { gezeigt = erfuellen; });
    const zeigen = () => {
      window.clearTimeout(frist);
      wurzel.classList.remove('wie-erp-laedt');
      gezeigt();
    };
    const stil = document.createElement('link');
    stil.rel = 'stylesheet';
    stil.href = 'auswahl-erp.css';
    stil.addEventListener('load', zeigen);
    stil.addEventListener('error', zeigen);
    frist = window.setTimeout(zeigen, 1000);
    document.head.appendChild(stil);
    document.body.classList.add('wie-erp');
    for (const bild of document.querySelectorAll('.wortmarke img[data-quelle]')) bild.src = bild.dataset.quelle;
    const wortmarke = document.querySelector('.wortmarke');
    if (wortmarke) wortmarke.hidden = false;
  }

  // --- System choice page ------------------------------------------------------------------
  function auswahl() {
    document.title = t('auswahl.seitentitel');
    const knoepfe = { produktiv: $('system-produktiv'), test: $('system-test') };
    const adressen = { produktiv: $('adresse-produktiv'), test: $('adresse-test') };
    bruecke.systemeLesen().then((systeme) => {
      for (const name of ['produktiv', 'test']) {
        const wert = systeme && typeof systeme[name] === 'string' ? systeme[name] : '';
        adressen[name].textContent = wert;
      }
    }, () => {});

    let waehlt = false;
    const markieren = (gewaehlt) => {
      document.body.classList.toggle('waehlt', gewaehlt !== null);
      for (const [name, knopf] of Object.entries(knoepfe)) {
        const dieser = name === gewaehlt;
        knopf.classList.toggle('gewaehlt', dieser);
        if (dieser) knopf.setAttribute('aria-busy', 'true');
        else knopf.removeAttribute('aria-busy');
        knopf.disabled = gewaehlt !== null;
      }
    };
    for (const [name, knopf] of Object.entries(knoepfe)) {
      knopf.addEventListener('click', () => {
        if (waehlt) return;
        waehlt = true;
        markieren(name);
        // Accepted: the shell replaces this page by the chosen system's login page.
        bruecke.waehlen(name).catch(() => {
          waehlt = false;
          markieren(null);
        });
      });
    }
    // Also once the early look shows the body, unless the user has moved the focus meanwhile.
    knoepfe.produktiv.focus();
    sichtbar.then(() => {
      if (!document.activeElement || document.activeElement === document.body) knoepfe.produktiv.focus();
    });

    bruecke.hintergrund().then((antwort) => {
      if (typeof antwort !== 'string' || !BILD.test(antwort)) return;
      // Checked in WebKitGTK: a property set through the CSSOM is no inline style attribute, so
      // the pages' style-src 'self' lets it through, and img-src data: lets the picture load.
      document.body.style.setProperty('--bild', 'url("' + antwort + '")');
      document.body.classList.add('mit-bild');
    }, () => {});
  }

  // --- Error page --------------------------------------------------------------------------
  function fehlerseite() {
    document.title = t('fehler.seitentitel');
    const art = parameter.get('kind') === 'tls' ? 'tls' : 'network';
    const code = parameter.get('code') || '';
    $('titel').textContent = t('fehler.' + art + '.titel');
    $('text').textContent = t('fehler.' + art + '.text', { server: parameter.get('server') || '' });
    const zeile = $('code');
    zeile.textContent = code ? t('fehler.code', { code: code }) : '';
    zeile.hidden = !code;
    $('erneut').addEventListener('click', () => { bruecke.retry().catch(() => {}); });
    $('aendern').addEventListener('click', () => { bruecke.changeServer().catch(() => {}); });
    $('erneut').focus();
  }

  // The page parts by data-seite. The settings page brings its part in einstellungen.js, loaded
  // before this script, and gets the texts and the command bridge from here.
  const SEITEN = { auswahl: auswahl };
  const einstellungsseite = window.quorvaEinstellungsseite;
  delete window.quorvaEinstellungsseite;
  if (typeof einstellungsseite === 'function')
    SEITEN.einstellungen = () => einstellungsseite({ t: t, bruecke: bruecke, $: $, parameter: parameter });

  async function starten() {
    texte = await texte_laden();
    if (texte) texte_setzen();
    const seite = SEITEN[document.body.dataset.seite] || fehlerseite;
    seite();
    const fuss = $('fuss');
    if (fuss) {
      bruecke.info().then((info) => {
        if (info && typeof info.version === 'string') fuss.textContent = t('fuss.version', { version: info.version });
      }, () => {});
    }
  }

  frueh_wie_erp();
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', starten, { once: true });
  else starten();
})();
