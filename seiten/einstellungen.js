// The settings page: its sections (systems, printers, updates), the save with its field marks,
// the printer rows with their test prints, and the update status. The shared page script
// (seite.js, loaded after this one) runs it with its texts and command bridge.
(function () {
  'use strict';

  const GRUENDE = ['empty', 'invalid', 'scheme', 'credentials', 'gleich'];
  const FORMATE = ['a4', 'etikett', 'versand'];
  const WIE_ETIKETT = 'wie_etikett';
  const PROBE_GRUENDE = ['kein_drucker', 'druck', 'zeitlimit', 'zu_viele', 'abgelehnt'];
  const DOKUMENTE = ['angebot', 'auftragsbestaetigung', 'proformarechnung', 'lieferschein', 'rechnung', 'mahnung',
    'kontoauszug', 'retourenschein', 'bestellung', 'anfrage', 'lieferabruf', 'kommissionierliste', 'packliste',
    'fertigungsauftrag'];
  const MAX_DRUCKER = 500;
  const DRUCKER_FRIST_MS = 10000;
  const STAND_TAKT_MS = 500;
  const GRUND_MAX = 200;
  const HTTP = /^\s*http:/i;

  const name_oder_null = (wert) => (typeof wert === 'string' && wert !== '' ? wert : null);

  // The printer data of the page from the answer of quorva_drucker_lesen; null when unusable.
  function drucker_daten(antwort) {
    if (!antwort || typeof antwort !== 'object' || !Array.isArray(antwort.drucker)) return null;
    const drucker = [];
    const gesehen = new Set();
    for (const eintrag of antwort.drucker.slice(0, MAX_DRUCKER)) {
      if (!eintrag || typeof eintrag.name !== 'string' || eintrag.name === '' || gesehen.has(eintrag.name)) continue;
      gesehen.add(eintrag.name);
      const beschreibung = typeof eintrag.beschreibung === 'string' ? eintrag.beschreibung.trim() : '';
      drucker.push({ name: eintrag.name, standard: eintrag.standard === true, beschreibung: beschreibung });
    }
    const g = antwort.gewaehlt && typeof antwort.gewaehlt === 'object' ? antwort.gewaehlt : {};
    const genannt = Array.isArray(antwort.dokumente) ? antwort.dokumente : [];
    const gd = g.dokumente && typeof g.dokumente === 'object' ? g.dokumente : {};
    const dokumente = DOKUMENTE.filter((art) => genannt.includes(art));
    const gewaehlt = {
      a4: name_oder_null(g.a4),
      etikett: name_oder_null(g.etikett),
      versand: Object.prototype.hasOwnProperty.call(g, 'versand') ? name_oder_null(g.versand) : WIE_ETIKETT,
      dokumente: {},
    };
    for (const art of dokumente) gewaehlt.dokumente[art] = name_oder_null(gd[art]);
    return { drucker: drucker, gewaehlt: gewaehlt, dokumente: dokumente };
  }

  window.quorvaEinstellungsseite = function (hilfe) {
    const { t, bruecke, $, parameter } = hilfe;
    const erst = parameter.get('modus') === 'erst';
    const felder = { produktiv: $('produktiv'), test: $('test') };
    const anbieten = $('anbieten');
    const speichern = $('speichern');
    let druckerdaten = null;
    let bleiben_gezeigt = false;

    document.title = t('einstellungen.seitentitel');
    if (erst) {
      $('titel').textContent = t('einrichtung.titel');
      $('text').textContent = t('einrichtung.text');
      speichern.textContent = t('einrichtung.verbinden');
      $('abbrechen').hidden = true;
    } else {
      $('titel').textContent = t('einstellungen.titel');
      $('text').textContent = t('einstellungen.text');
      speichern.textContent = t('einstellungen.speichern');
      $('abbrechen').textContent = t('einrichtung.abbrechen');
      $('abbrechen').hidden = false;
      $('abbrechen').addEventListener('click', () => { bruecke.abbrechen().catch(() => {}); });
    }
    $('reiter').setAttribute('aria-label', t('einstellungen.reiter'));

    // --- Fields ----------------------------------------------------------------------------
    function feld_markieren(name, text) {
      $('meldung-' + name).textContent = text;
      if (text) felder[name].setAttribute('aria-invalid', 'true');
      else felder[name].removeAttribute('aria-invalid');
    }
    function anbieten_pruefen() {
      const leer = felder.test.value.trim() === '';
      anbieten.disabled = leer;
      if (leer) anbieten.checked = false;
    }
    for (const name of Object.keys(felder)) {
      felder[name].addEventListener('input', () => {
        feld_markieren(name, '');
        $('meldung-speichern').textContent = '';
        $('hinweis-' + name).hidden = !HTTP.test(felder[name].value);
        if (name === 'test') anbieten_pruefen();
      });
    }

    // --- Sections --------------------------------------------------------------------------
    const BEREICHE = ['systeme', 'drucker', 'updates'];
    let vorhanden = ['systeme'];
    function zeigen(name) {
      if (!vorhanden.includes(name)) return;
      for (const b of BEREICHE) {
        const reiter = $('reiter-' + b);
        const bereich = $('bereich-' + b);
        const dieser = b === name;
        reiter.setAttribute('aria-selected', dieser ? 'true' : 'false');
        reiter.tabIndex = dieser ? 0 : -1;
        bereich.classList.toggle('verdeckt', !dieser);
        bereich.inert = !dieser;
      }
      if (name === 'updates') stand_holen();
    }
    function reiter_bauen(start) {
      document.body.classList.add('mit-reitern');
      $('reiter').hidden = false;
      for (const b of vorhanden) {
        $('reiter-' + b).hidden = false;
        $('bereich-' + b).hidden = false;
        $('reiter-' + b).addEventListener('click', () => zeigen(b));
      }
      $('reiter').addEventListener('keydown', (ev) => {
        const jetzt = vorhanden.indexOf(document.activeElement && document.activeElement.id.replace('reiter-', ''));
        let ziel = -1;
        if (ev.key === 'ArrowRight') ziel = (jetzt + 1) % vorhanden.length;
        else if (ev.key === 'ArrowLeft') ziel = (jetzt - 1 + vorhanden.length) % vorhanden.length;
        else if (ev.key === 'Home') ziel = 0;
        else if (ev.key === 'End') ziel = vorhanden.length - 1;
        if (ziel < 0 || jetzt < 0) return;
        ev.preventDefault();
        zeigen(vorhanden[ziel]);
        $('reiter-' + vorhanden[ziel]).focus();
      });
      zeigen(start);
    }

    // --- Printers --------------------------------------------------------------------------
    const formatname = (f) => t('einstellungen.drucker.' + f);
    const installiert = (name) => druckerdaten.drucker.some((d) => d.name === name);
    // A printer by the description the desktop shows for it; by its queue name where it has none,
    // and with its queue name where another printer has the same description (or that name).
    function anzeigename(name) {
      const d = druckerdaten.drucker.find((e) => e.name === name);
      if (!d || d.beschreibung === '' || d.beschreibung === d.name) return name;
      const mehrdeutig = druckerdaten.drucker.some((e) => e !== d &&
        (e.beschreibung === d.beschreibung || e.name === d.beschreibung));
      return mehrdeutig ? t('einstellungen.drucker.beschreibung_name', { beschreibung: d.beschreibung, name: d.name })
        : d.beschreibung;
    }
    const probe_laeuft = {};

    function option(wert, text) {
      const o = document.createElement('option');
      o.value = wert;
      o.textContent = text;
      return o;
    }
    // The installed printers, and a stored one that is missing, so that nothing is lost silently.
    function drucker_optionen(select, gespeichert) {
      select.append(option('', t('einstellungen.drucker.nicht_festgelegt')));
      for (const d of druckerdaten.drucker)
        select.append(option('=' + d.name, d.standard
          ? t('einstellungen.drucker.standard', { name: anzeigename(d.name) }) : anzeigename(d.name)));
      if (gespeichert && !installiert(gespeichert))
        select.append(option('=' + gespeichert, t('einstellungen.drucker.nicht_gefunden', { name: gespeichert })));
    }
    const wert_von = (select) => (select.value === '' ? null : select.value === 'wie' ? WIE_ETIKETT : select.value.slice(1));
    function ziel_von(format) {
      let wert = wert_von($('drucker-' + format));
      if (wert === WIE_ETIKETT) wert = wert_von($('drucker-etikett'));
      return wert && installiert(wert) ? wert : null;
    }
    function drucker_auffrischen() {
      for (const f of FORMATE) $('probe-' + f).disabled = !ziel_von(f) || probe_laeuft[f] === true;
      const etikett = ziel_von('etikett');
      $('drucker-versand').options[0].textContent = etikett
        ? t('einstellungen.drucker.wie_etikett_name', { name: anzeigename(etikett) }) : t('einstellungen.drucker.wie_etikett');
      const a4 = ziel_von('a4');
      let eigene = 0;
      for (const art of druckerdaten.dokumente) {
        const select = $('dokument-' + art);
        select.options[0].textContent = a4
          ? t('einstellungen.drucker.wie_a4_name', { name: anzeigename(a4) }) : t('einstellungen.drucker.wie_a4');
        if (select.value !== 'wie') eigene += 1;
      }
      $('dokumente-titel').textContent = t('einstellungen.drucker.je_dokument') + ' – ' + (eigene > 0
        ? t('einstellungen.drucker.je_dokument_eigene', { n: eigene }) : t('einstellungen.drucker.je_dokument_keine'));
      return eigene;
    }
    function drucker_markieren(select, meldung, text) {
      meldung.textContent = text;
      if (text) select.setAttribute('aria-invalid', 'true');
      else select.removeAttribute('aria-invalid');
    }
    function drucker_bauen() {
      for (const f of FORMATE) {
        const select = $('drucker-' + f);
        if (f === 'versand') select.append(option('wie', t('einstellungen.drucker.wie_etikett')));
        const gespeichert = druckerdaten.gewaehlt[f];
        drucker_optionen(select, gespeichert === WIE_ETIKETT ? null : gespeichert);
        select.value = gespeichert === WIE_ETIKETT ? 'wie' : gespeichert ? '=' + gespeichert : '';
        select.addEventListener('change', () => {
          drucker_markieren(select, $('meldung-drucker-' + f), '');
          drucker_auffrischen();
        });
        const knopf = $('probe-' + f);
        knopf.setAttribute('aria-label', t('einstellungen.drucker.probedruck_fuer', { format: formatname(f) }));
        knopf.addEventListener('click', () => probedruck(f));
      }
      $('drucker-keine').hidden = druckerdaten.drucker.length > 0;
      const liste = $('dokumente-liste');
      for (const art of druckerdaten.dokumente) {
        const label = document.createElement('label');
        label.htmlFor = 'dokument-' + art;
        label.textContent = t('einstellungen.drucker.' + art);
        const select = document.createElement('select');
        select.id = 'dokument-' + art;
        select.append(option('wie', t('einstellungen.drucker.wie_a4')));
        const gespeichert = druckerdaten.gewaehlt.dokumente[art];
        drucker_optionen(select, gespeichert);
        select.options[1].remove();  // "not set" is the A4 printer here
        select.value = gespeichert ? '=' + gespeichert : 'wie';
        const meldung = document.createElement('p');
        meldung.className = 'meldung';
        meldung.id = 'meldung-dokument-' + art;
        select.addEventListener('change', () => {
          drucker_markieren(select, meldung, '');
          drucker_auffrischen();
        });
        liste.append(label, select, meldung);
      }
      $('dokumente').hidden = druckerdaten.dokumente.length === 0;
      $('dokumente').open = drucker_auffrischen() > 0;
    }
    function drucker_werte() {
      const werte = {};
      for (const f of FORMATE) werte[f] = wert_von($('drucker-' + f));
      if (druckerdaten.dokumente.length > 0) {
        werte.dokumente = {};
        for (const art of druckerdaten.dokumente) {
          const w = wert_von($('dokument-' + art));
          werte.dokumente[art] = w === WIE_ETIKETT ? null : w;
        }
      }
      return werte;
    }
    async function probedruck(format) {
      const name = ziel_von(format);
      const knopf = $('probe-' + format);
      const meldung = $('meldung-drucker-' + format);
      if (!name || probe_laeuft[format]) return;
      probe_laeuft[format] = true;
      knopf.disabled = true;
      meldung.className = 'meldung info';
      meldung.textContent = t('einstellungen.drucker.probedruck_laeuft');
      let text = t('einstellungen.drucker.probedruck_fehler');
      let ok = false;
      try {
        const antwort = await bruecke.probedruck(format, name);
        const grund = antwort && typeof antwort.grund === 'string' ? antwort.grund.trim() : '';
        if (antwort && antwort.ok === true) {
          ok = true;
          text = t('einstellungen.drucker.probedruck_ok', { name: anzeigename(name) });
        } else if (PROBE_GRUENDE.includes(grund)) {
          text = t('einstellungen.drucker.fehler.' + grund);
        } else if (grund) {
          text = t('einstellungen.drucker.probedruck_grund', { grund: Array.from(grund).slice(0, GRUND_MAX).join('') });
        }
      } catch (e) {
        // the failed call keeps the general text
      }
      meldung.className = ok ? 'meldung ok' : 'meldung';
      meldung.textContent = text;
      probe_laeuft[format] = false;
      drucker_auffrischen();
      if (document.activeElement === document.body || !document.activeElement) knopf.focus();
    }
    // A save error on a printer field: at its row, marked and focused.
    function druckerfehler(feld) {
      zeigen('drucker');
      const text = t('einstellungen.drucker.fehler.speichern');
      if (FORMATE.includes(feld)) {
        drucker_markieren($('drucker-' + feld), $('meldung-drucker-' + feld), text);
        $('drucker-' + feld).focus();
      } else {
        $('dokumente').open = true;
        drucker_markieren($('dokument-' + feld), $('meldung-dokument-' + feld), text);
        $('dokument-' + feld).focus();
      }
    }
    const ist_druckerfeld = (feld) => druckerdaten !== null &&
      (FORMATE.includes(feld) || druckerdaten.dokumente.includes(feld));

    // --- Updates ---------------------------------------------------------------------------
    let anfrage_offen = false;
    let stand_zeit = 0;
    let stand_letzt = null;
    function status_zeile(s) {
      const grundtext = (g) => (['netz', 'zeitlimit', 'weiterleitung', 'abbruch'].includes(g)
        ? t('einstellungen.updates.grund.' + g)
        : g === 'groesse' || g === 'sha256' ? t('einstellungen.updates.grund.download')
          : t('einstellungen.updates.grund.sonst', { code: g }));
      if (s.moeglich !== true) {
        return [s.aus === 'kein_server' ? t('einstellungen.updates.aus.kein_server') : t('einstellungen.updates.aus.portabel'), 'info'];
      }
      if (s.vorgang === 'pruefen') return [t('einstellungen.updates.status.pruefen'), 'info'];
      if (s.vorgang === 'laden') return [t('einstellungen.updates.status.laden', { version: s.neu }), 'info'];
      if (s.vorgang === 'beenden') return [t('einstellungen.updates.status.beenden'), 'info'];
      if (s.ergebnis === 'aktuell') return [t('einstellungen.updates.status.aktuell'), 'ok'];
      if (s.ergebnis === 'nicht_veroeffentlicht') return [t('einstellungen.updates.status.nicht_veroeffentlicht'), 'info'];
      if (s.ergebnis === 'fehler') return [t('einstellungen.updates.status.fehler', { grund: grundtext(String(s.grund)) }), ''];
      if (s.ergebnis === 'ungueltig') return [t('einstellungen.updates.status.ungueltig', { grund: String(s.grund) }), ''];
      if (s.ergebnis === 'abgebrochen') return [t('einstellungen.updates.status.abgebrochen_windows'), 'info'];
      if (typeof s.bereit === 'string') return [t('einstellungen.updates.status.bereit', { version: s.bereit }), 'ok'];
      return ['', 'info'];
    }
    function stand_zeigen(s) {
      if (!s || typeof s !== 'object') return;
      stand_letzt = s;
      $('updates-version').textContent = t('einstellungen.updates.version', { version: String(s.version) });
      $('updates-zeit').textContent = typeof s.zeit === 'string' ? t('einstellungen.updates.zuletzt', { zeit: s.zeit })
        : s.moeglich === true ? t('einstellungen.updates.nie') : '';
      const [text, klasse] = status_zeile(s);
      const status = $('updates-status');
      status.textContent = text;
      status.className = klasse ? 'meldung ' + klasse : 'meldung';
      knoepfe_setzen();
      window.clearTimeout(stand_zeit);
      if (s.vorgang !== null && s.vorgang !== undefined) stand_zeit = window.setTimeout(stand_holen, STAND_TAKT_MS);
    }
    function knoepfe_setzen() {
      const s = stand_letzt || {};
      const installierbar = s.moeglich === true && !s.vorgang && typeof s.bereit === 'string';
      $('updates-installieren').hidden = !installierbar;
      $('updates-hinweis').hidden = !installierbar;
      $('updates-installieren').disabled = anfrage_offen;
      $('updates-pruefen').hidden = s.moeglich !== true;
      $('updates-pruefen').disabled = anfrage_offen || Boolean(s.vorgang);
    }
    function stand_holen() {
      if (!vorhanden.includes('updates')) return;
      bruecke.updateStand().then(stand_zeigen, () => {});
    }
    function anfragen(operation) {
      if (anfrage_offen) return;
      anfrage_offen = true;
      knoepfe_setzen();
      operation().then((s) => {
        anfrage_offen = false;
        stand_zeigen(s);
        knoepfe_setzen();
      }, () => {
        anfrage_offen = false;
        knoepfe_setzen();
        stand_holen();
      });
    }
    $('updates-pruefen').addEventListener('click', () => anfragen(bruecke.updatePruefen));
    $('updates-installieren').addEventListener('click', () => anfragen(bruecke.updateInstallieren));
    window.addEventListener('focus', stand_holen);

    // --- Saving ----------------------------------------------------------------------------
    $('formular').addEventListener('submit', async (ev) => {
      ev.preventDefault();
      if (speichern.disabled) return;
      speichern.disabled = true;
      $('meldung-speichern').textContent = '';
      const eingabe = {
        produktiv: felder.produktiv.value,
        test: felder.test.value,
        testAnbieten: anbieten.checked && !anbieten.disabled,
      };
      if (druckerdaten) eingabe.drucker = drucker_werte();
      if (bleiben_gezeigt) eingabe.angemeldetBleiben = $('bleiben').checked;
      try {
        const antwort = await bruecke.einstellungenSpeichern(eingabe);
        if (antwort && antwort.ok === false) {
          if (ist_druckerfeld(antwort.feld)) {
            druckerfehler(antwort.feld);
          } else {
            const name = antwort.feld === 'test' ? 'test' : 'produktiv';
            const grund = GRUENDE.includes(antwort.reason) ? antwort.reason : 'invalid';
            zeigen('systeme');
            feld_markieren(name, t('einrichtung.fehler.' + grund));
            felder[name].focus();
          }
        }
      } catch (e) {
        // The shell could not store the settings (for example the file cannot be written):
        // nothing was changed, and the page says so instead of blaming an address.
        zeigen('systeme');
        $('meldung-speichern').textContent = t('einstellungen.fehler.speichern');
      }
      speichern.disabled = false;
    });
    // The save button stands outside the form; Enter in a field submits all the same.
    for (const feld of Object.values(felder))
      feld.addEventListener('keydown', (ev) => { if (ev.key === 'Enter') { ev.preventDefault(); $('formular').requestSubmit(); } });

    // --- Start -----------------------------------------------------------------------------
    const mit_frist = (versprechen, ms) => Promise.race([versprechen,
      new Promise((_, nein) => window.setTimeout(() => nein(new Error('Frist')), ms))]);
    bruecke.einstellungenLesen().then((e) => {
      if (!e || typeof e !== 'object') return;
      felder.produktiv.value = typeof e.produktiv === 'string' ? e.produktiv : '';
      felder.test.value = typeof e.test === 'string' ? e.test : '';
      anbieten.checked = e.testAnbieten === true;
      if (typeof e.angemeldetBleiben === 'boolean') {
        bleiben_gezeigt = true;
        $('bleiben-zeile').hidden = false;
        $('bleiben-hinweis').hidden = false;
        $('bleiben').checked = e.angemeldetBleiben;
      }
      for (const name of Object.keys(felder)) $('hinweis-' + name).hidden = !HTTP.test(felder[name].value);
      anbieten_pruefen();
    }, () => {}).finally(anbieten_pruefen);
    anbieten_pruefen();
    felder.produktiv.focus();
    if (erst) return;

    const drucker = typeof bruecke.druckerLesen === 'function' && typeof bruecke.probedruck === 'function'
      ? mit_frist(bruecke.druckerLesen(), DRUCKER_FRIST_MS).then(drucker_daten, () => null) : Promise.resolve(null);
    const stand = bruecke.updateStand().then((s) => (s && typeof s === 'object' ? s : null), () => null);
    Promise.all([drucker, stand]).then(([d, s]) => {
      druckerdaten = d;
      if (d) {
        vorhanden.push('drucker');
        drucker_bauen();
      }
      if (s) vorhanden.push('updates');
      vorhanden = BEREICHE.filter((b) => vorhanden.includes(b));
      if (s) stand_zeigen(s);
      if (vorhanden.length >= 2) {
        const gewuenscht = parameter.get('bereich');
        const start = vorhanden.includes(gewuenscht) ? gewuenscht : 'systeme';
        reiter_bauen(start);
        if (start === 'drucker') $('drucker-a4').focus();
        if (start === 'updates') $('updates-pruefen').focus();
      }
      window.quorvaBereich = (name) => zeigen(String(name));
    });
  };
})();
