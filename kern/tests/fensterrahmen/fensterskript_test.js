// The decisions of the window-frame script (seiten/skripte/fensterrahmen.js), run in node.
// Usage: node fensterskript_test.js <script file>
// The block between the script's "regeln" markers is evaluated on its own; it needs no page.
'use strict';
const assert = require('assert');
const fs = require('fs');

const text = fs.readFileSync(process.argv[2], 'utf8');
const anfang = text.indexOf('/* regeln: anfang */');
const ende = text.indexOf('/* regeln: ende */');
assert.ok(anfang > 0 && ende > anfang, 'the script has its rules block');
const R = new Function(text.slice(anfang, ende) + '\nreturn REGELN;')();

const faelle = [];
function fall(name, f) {
  faelle.push([name, f]);
}

fall('colours convert to #rrggbb in every form the engine computes', () => {
  const tabelle = [
    ['rgb(1, 2, 3)', '#010203'],
    ['rgba(255, 0, 10, 0.3)', '#ff000a'],
    ['rgb(12 34 56)', '#0c2238'],
    ['rgb(12 34 56 / 50%)', '#0c2238'],
    ['RGB(300, -4, 127.5)', '#ff0080'],
    ['color(srgb 1 0.5 0)', '#ff8000'],
    ['color(srgb 0.2 0.4 0.6 / 0.5)', '#336699'],
    ['  rgb(0, 0, 0)  ', '#000000'],
    ['transparent', null],
    ['#ffffff', null],
    ['red', null],
    ['rgb(1, 2)', null],
    ['rgb(1, 2, 3, 4, 5)', null],
    ['rgb(1 2 3 /)', null],
    ['rgb(a, b, c)', null],
    ['color(display-p3 1 0 0)', null],
    ['rgb(10%, 0, 0)', null],
    ['', null],
  ];
  for (const [ein, aus] of tabelle) assert.strictEqual(R.farbeHex(ein), aus, ein);
  assert.strictEqual(R.farbeHex(undefined), null);
});

fall('alpha of a colour', () => {
  const tabelle = [
    ['', 0], ['transparent', 0], ['rgb(1, 2, 3)', 1], ['rgba(1, 2, 3, 0.4)', 0.4],
    ['rgba(1, 2, 3, 40%)', 0.4], ['rgb(1 2 3 / 0.25)', 0.25], ['rgb(1 2 3 / 50%)', 0.5],
    ['color(srgb 1 1 1 / 0.1)', 0.1], ['color(srgb 1 1 1)', 1],
  ];
  for (const [ein, aus] of tabelle) assert.strictEqual(R.alpha(ein), aus, ein);
});

fall('colour and picture inside a background image', () => {
  assert.strictEqual(R.bildfarbe('linear-gradient(rgb(10, 20, 30), rgba(0, 0, 0, 0))'), '#0a141e');
  assert.strictEqual(R.bildfarbe('linear-gradient(color(srgb 1 0 0), red)'), '#ff0000');
  assert.strictEqual(R.bildfarbe('url("a.png")'), null);
  assert.strictEqual(R.bildfarbe('none'), null);
  assert.strictEqual(R.letzteBildadresse('url("https://e.x/a.png"), url(https://e.x/b.png)'), 'https://e.x/b.png');
  assert.strictEqual(R.letzteBildadresse("linear-gradient(red, blue), url('c.jpg')"), 'c.jpg');
  assert.strictEqual(R.letzteBildadresse('none'), null);
});

fall('page kinds by address', () => {
  const tabelle = [
    [['https:', 'erp.example', '/app', ''], { erp: true, lokal: false, start: false, auswahl: false }],
    [['http:', '127.0.0.1', '/', ''], { erp: true, lokal: false, start: false, auswahl: false }],
    [['quorva:', 'lokal', '/auswahl.html', '?lang=de'], { erp: false, lokal: true, start: true, auswahl: true }],
    [['quorva:', 'lokal', '/einstellungen.html', '?modus=erst'], { erp: false, lokal: true, start: true, auswahl: false }],
    [['quorva:', 'lokal', '/einstellungen.html', '?modus=voll'], { erp: false, lokal: true, start: false, auswahl: false }],
    [['quorva:', 'lokal', '/fehler.html', ''], { erp: false, lokal: true, start: false, auswahl: false }],
    [['https:', 'lokal.quorva.invalid', '/auswahl.html', ''], { erp: false, lokal: true, start: true, auswahl: true }],
    [['http:', 'IPC.quorva.invalid', '/x', ''], { erp: false, lokal: true, start: false, auswahl: false }],
    [['file:', '', '/auswahl.html', ''], { erp: false, lokal: false, start: false, auswahl: false }],
    [['about:', '', 'blank', ''], { erp: false, lokal: false, start: false, auswahl: false }],
  ];
  for (const [ein, aus] of tabelle) assert.deepStrictEqual(R.seitenart(...ein), aus, ein.join(' '));
});

fall('width of the button strip', () => {
  const tabelle = [
    [{}, 184],
    [{ ohneNeu: true }, 138],
    [{ karten: true }, 12 + 4 * 36 + 3 * 8],
    [{ karten: true, ohneNeu: true }, 12 + 3 * 36 + 2 * 8],
    [{ tableiste: true }, 46],
    [{ tableiste: true, ohneNeu: true }, 0],
    [{ tableiste: true, ohneNeu: true, karten: true }, 0],
    [{ update: true }, 184 + 96 + 8],
    [{ update: true, pille: 70.2 }, 184 + 71 + 8],
    [{ update: true, tableiste: true }, 46],
  ];
  for (const [ein, aus] of tabelle) assert.strictEqual(R.streifenbreite(ein), aus, JSON.stringify(ein));
});

fall('modified link clicks and their targets', () => {
  const tabelle = [
    [['click', 0, true, false, false, false], 'tab'],
    [['click', 0, false, true, false, false], 'tab'],
    [['click', 0, true, false, true, false], 'tab'],
    [['click', 0, false, false, true, false], 'fenster'],
    [['click', 0, true, false, false, true], null],
    [['click', 0, false, false, true, true], null],
    [['click', 0, false, false, false, false], null],
    [['click', 1, true, false, false, false], null],
    [['auxclick', 1, false, false, false, false], 'tab'],
    [['auxclick', 2, false, false, false, false], null],
  ];
  for (const [ein, aus] of tabelle) assert.strictEqual(R.linkaktion(...ein), aus, ein.join(' '));
  const o = 'https://erp.example';
  assert.strictEqual(R.linkziel('/a?b=1#c', 'https://erp.example/x/y', o), 'https://erp.example/a?b=1#c');
  assert.strictEqual(R.linkziel('z', 'https://erp.example/x/y', o), 'https://erp.example/x/z');
  assert.strictEqual(R.linkziel('https://andere.example/', 'https://erp.example/', o), null);
  assert.strictEqual(R.linkziel('http://erp.example/', 'https://erp.example/', o), null);
  assert.strictEqual(R.linkziel('javascript:alert(1)', 'https://erp.example/', o), null);
  assert.strictEqual(R.linkziel('mailto:a@b.c', 'https://erp.example/', o), null);
  assert.strictEqual(R.linkziel('http://[', 'https://erp.example/', o), null);
});

fall('action texts encode every value', () => {
  assert.strictEqual(R.aktion('bereit', []), 'bereit');
  assert.strictEqual(R.aktion('neu', [['wahl', 'tab']]), 'neu?wahl=tab');
  assert.strictEqual(R.aktion('tab', [['ziel', 'https://e.x/a?b=1&c=2#d']]),
    'tab?ziel=https%3A%2F%2Fe.x%2Fa%3Fb%3D1%26c%3D2%23d');
  assert.strictEqual(R.aktion('email', [['wert', 'a+b@e.x']]), 'email?wert=a%2Bb%40e.x');
  assert.strictEqual(R.kopfAktion('#102030', '#ffffff'), 'kopf?h=%23102030&s=%23ffffff');
  assert.strictEqual(R.kopfAktion(null, '#ffffff'), 'kopf');
  assert.strictEqual(R.farbenAktion(false, true, [['bg', '#000000']]), 'farben');
  assert.strictEqual(R.farbenAktion(true, false, []), 'farben');
  assert.strictEqual(R.farbenAktion(true, true, [['bg', '#000000'], ['accent', '#2a78d6']]),
    'farben?d=1&bg=%23000000&accent=%232a78d6');
});

fall('theme and skin as the page stores them', () => {
  const tabelle = [['light', 'light'], ['dark', 'dark'], ['Dark', 'system'], [null, 'system'], ['', 'system'], ['auto', 'system']];
  for (const [ein, aus] of tabelle) assert.strictEqual(R.themaWort(ein), aus, String(ein));
  const skins = [['ocean', 'ocean'], ['a-1', 'a-1'], ['Ocean', ''], ['a b', ''], ['x'.repeat(40), 'x'.repeat(40)],
    ['x'.repeat(41), ''], [null, ''], ['', '']];
  for (const [ein, aus] of skins) assert.strictEqual(R.skinWort(ein), aus, String(ein));
  assert.strictEqual(R.themaAktion('dark', '', true), 'thema?t=dark&s=&laden=1');
  assert.strictEqual(R.themaAktion('system', 'ocean', false), 'thema?t=system&s=ocean');
});

fall('dark colour scheme and the engine', () => {
  const tabelle = [['dark', false, true], ['light', true, false], ['light dark', true, true], ['light dark', false, false],
    ['normal', true, false], ['', true, false], ['only dark', false, true]];
  for (const [schema, bevorzugt, aus] of tabelle) assert.strictEqual(R.dunkelSchema(schema, bevorzugt), aus, schema);
  assert.strictEqual(R.istWebkitMotor('Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/60.5 Safari/605.1.15'), true);
  assert.strictEqual(R.istWebkitMotor('Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36'), false);
  assert.strictEqual(R.istWebkitMotor('Mozilla/5.0 AppleWebKit/537.36 Safari/537.36 Edg/120.0'), false);
  assert.strictEqual(R.istWebkitMotor('Mozilla/5.0 (X11; rv:120.0) Gecko/20100101 Firefox/120.0'), false);
});

fall('state events take only well-typed members', () => {
  const z = { maximiert: null, tableiste: false, anderes: null, angemeldetBleiben: null, update: null };
  assert.deepStrictEqual(R.zustandAnwenden(z, { maximiert: true, tableiste: true, anderes: 'test', angemeldetBleiben: false, update: '1.2.3' }),
    ['maximiert', 'tableiste', 'anderes', 'angemeldetBleiben', 'update']);
  assert.deepStrictEqual(R.zustandAnwenden(z, { maximiert: true, tableiste: true }), []);
  assert.deepStrictEqual(R.zustandAnwenden(z, { maximiert: 1, tableiste: 'nein', anderes: 'fremd', angemeldetBleiben: null }), []);
  assert.deepStrictEqual(z, { maximiert: true, tableiste: true, anderes: 'test', angemeldetBleiben: false, update: '1.2.3' });
  assert.deepStrictEqual(R.zustandAnwenden(z, { update: '1.2' }), ['update']);
  assert.strictEqual(z.update, null);
  R.zustandAnwenden(z, { update: '1.2.3' });
  assert.deepStrictEqual(R.zustandAnwenden(z, {}), []);
  assert.strictEqual(z.update, '1.2.3', 'an event without the key leaves the update alone');
  for (const v of [3, '1.2.3.4', '1234567890.1.1', ' 1.2.3', '1.2.3\n']) {
    R.zustandAnwenden(z, { update: '9.9.9' });
    R.zustandAnwenden(z, { update: v });
    assert.strictEqual(z.update, null, String(v));
  }
  assert.deepStrictEqual(R.zustandAnwenden(z, { anderes: null, tableiste: false }), ['tableiste', 'anderes']);
  assert.deepStrictEqual(R.zustandAnwenden(z, null), []);
  assert.deepStrictEqual(R.zustandAnwenden(z, 'text'), []);
});

fall('remembered and submitted addresses', () => {
  const lang = 'a'.repeat(250) + '@e.x';
  assert.deepStrictEqual(R.emailsAusEreignis(['a@e.x', '', 7, null, lang + 'y', 'b@e.x']), ['a@e.x', 'b@e.x']);
  const zwoelf = Array.from({ length: 12 }, (_, i) => 'n' + i + '@e.x');
  assert.deepStrictEqual(R.emailsAusEreignis(zwoelf), zwoelf.slice(0, 10));
  assert.deepStrictEqual(R.emailsAusEreignis({ 0: 'a@e.x', length: 1 }), []);
  assert.deepStrictEqual(R.emailsAusEreignis('a@e.x'), []);
  assert.strictEqual(R.emailEingabe('  a@e.x '), 'a@e.x');
  assert.strictEqual(R.emailEingabe('ohne-at'), null);
  assert.strictEqual(R.emailEingabe('   '), null);
  assert.strictEqual(R.emailEingabe(lang + 'y'), null);
  assert.strictEqual(R.emailEingabe(lang), lang);
  assert.deepStrictEqual(R.emailListe('B@e.x', ['a@e.x', 'b@E.X', 'c@e.x']), ['B@e.x', 'a@e.x', 'c@e.x']);
  assert.deepStrictEqual(R.emailListe('neu@e.x', zwoelf.slice(0, 10)), ['neu@e.x'].concat(zwoelf.slice(0, 9)));
});

fall('the new menu and its keys', () => {
  const t = { neuerTab: 'Neuer Tab', neuesFenster: 'Neues Fenster', fensterTest: 'Test', fensterProduktiv: 'Produktiv', strg: 'Strg' };
  assert.deepStrictEqual(R.menueEintraege(null, t).map((e) => [e.wahl, e.kurz]), [['tab', 'Strg+T'], ['fenster', 'Strg+N']]);
  const mit = R.menueEintraege('test', t);
  assert.strictEqual(mit.length, 4);
  assert.ok(mit[2].trenner);
  assert.deepStrictEqual([mit[3].wahl, mit[3].text, mit[3].kurz], ['anderes', 'Test', '']);
  assert.strictEqual(R.menueEintraege('produktiv', t)[3].text, 'Produktiv');
  assert.strictEqual(R.menueEintraege('fremd', t).length, 2);
  const tasten = [
    ['ArrowDown', -1, 3, 0], ['ArrowDown', 2, 3, 0], ['ArrowDown', 0, 3, 1], ['ArrowUp', -1, 3, 2], ['ArrowUp', 0, 3, 2],
    ['Home', 2, 3, 0], ['End', 0, 3, 2], ['Enter', 1, 3, 'waehlen'], [' ', 1, 3, 'waehlen'],
    ['Escape', 1, 3, 'schliessen'], ['Tab', 1, 3, 'schliessen'], ['a', 1, 3, null], ['ArrowLeft', 1, 3, null],
  ];
  for (const [taste, index, n, aus] of tasten) assert.strictEqual(R.menueTaste(taste, index, n), aus, taste + ' ' + index);
});

fall('maximised estimate and readiness', () => {
  assert.strictEqual(R.maximiertSchaetzen([1920, 1050], [1920, 1052]), true);
  assert.strictEqual(R.maximiertSchaetzen([1918, 1049], [1920, 1050]), true);
  assert.strictEqual(R.maximiertSchaetzen([1280, 740], [1920, 1050]), false);
  assert.strictEqual(R.maximiertSchaetzen([1917, 1050], [1920, 1050]), false);
  assert.strictEqual(R.maximiertSchaetzen([1920, 1000], [1920, 1050]), false);
  const tabelle = [
    [[false, false, false, false, 0], false],
    [[true, false, false, false, 0], true],
    [[true, true, false, false, 2999], false],
    [[true, true, true, false, 0], true],
    [[true, true, false, true, 0], true],
    [[true, true, false, false, 3000], true],
    [[false, true, true, true, 9999], false],
  ];
  for (const [ein, aus] of tabelle) assert.strictEqual(R.bereitErlaubt(...ein), aus, ein.join(' '));
});

fall('the ERP colour table', () => {
  assert.deepStrictEqual(R.ERP_FELDER, [
    ['bg', '--bg'], ['surface', '--surface'], ['surface2', '--surface-2'], ['surfaceHover', '--surface-hover'],
    ['border', '--border'], ['borderStrong', '--border-strong'], ['text', '--text'], ['text2', '--text-2'],
    ['text3', '--text-3'], ['accent', '--accent']]);
});

fall('the print table rows and the document kind of a PDF address', () => {
  const zeilen = R.adressenLesen([
    ['/api/invoices/*/pdf', 'rechnung', 'a4'],
    ['/api/pick-runs/*/documents?kind=rechnungen', 'rechnung', 'a4'],
    ['/api/pick-runs/*/documents?kind=lieferscheine', 'lieferschein', 'a4'],
    ['/api/shipments/*/label', '', 'versand'],
    ['/api/zu/kurz', 'x'], 'text', ['/api/zahl', 1, 'a4'], null,
  ]);
  assert.strictEqual(zeilen.length, 4, 'rows that are not three texts are skipped');
  assert.deepStrictEqual(R.adressenLesen({ length: 1 }), []);
  const o = 'https://erp.example';
  const basis = o + '/app/vorschau';
  const tabelle = [
    ['/api/invoices/7/pdf?x=1#seite=2', { adresse: o + '/api/invoices/7/pdf?x=1', dokument: 'rechnung', format: 'a4' }],
    ['../api/invoices/7/pdf', { adresse: o + '/api/invoices/7/pdf', dokument: 'rechnung', format: 'a4' }],
    ['/api/invoices//pdf', null],
    ['/api/invoices/7/pdf/', null],
    ['/api/invoices/7/8/pdf', null],
    ['https://andere.example/api/invoices/7/pdf', null],
    ['/api/pick-runs/3/documents?kind=lieferscheine', { adresse: o + '/api/pick-runs/3/documents?kind=lieferscheine', dokument: 'lieferschein', format: 'a4' }],
    ['/api/pick-runs/3/documents?kind=a&kind=rechnungen', { adresse: o + '/api/pick-runs/3/documents?kind=a&kind=rechnungen', dokument: 'rechnung', format: 'a4' }],
    ['/api/pick-runs/3/documents', null],
    ['/api/shipments/9/label', { adresse: o + '/api/shipments/9/label', dokument: null, format: 'versand' }],
    ['http://[', null],
  ];
  for (const [ein, aus] of tabelle) assert.deepStrictEqual(R.dokumentAus(ein, basis, o, zeilen), aus, ein);
});

fall('the printer of the print status and the button texts', () => {
  const status = {
    formate: { a4: { drucker: 'Büro' }, versand: { drucker: '' } },
    dokumente: { rechnung: { drucker: 'Rechnungen' }, mahnung: { drucker: null } },
  };
  const tabelle = [
    [['rechnung', 'a4'], 'Rechnungen'],
    [['angebot', 'a4'], 'Büro'],
    [[null, 'a4'], 'Büro'],
    [['mahnung', 'a4'], null],
    [[null, 'versand'], null],
    [[null, 'etikett'], null],
    [['toString', 'a4'], 'Büro'],
  ];
  for (const [ein, aus] of tabelle) assert.strictEqual(R.druckerFuer(status, ...ein), aus, ein.join(' '));
  for (const leer of [null, 'text', {}, { formate: 'a4' }]) assert.strictEqual(R.druckerFuer(leer, null, 'a4'), null);
  const lang = '🖨'.repeat(250);
  assert.strictEqual(R.druckerFuer({ formate: { a4: { drucker: lang } } }, null, 'a4'), '🖨'.repeat(200));
  assert.strictEqual(R.druckerTitel('Auf {drucker} drucken', 'Büro'), 'Auf Büro drucken');
  assert.strictEqual(R.fehlerTitel('Nicht gedruckt', 'zu_gross'), 'Nicht gedruckt (zu_gross)');
  assert.strictEqual(R.fehlerTitel('Nicht gedruckt', undefined), 'Nicht gedruckt (druck)');
  assert.strictEqual(R.fehlerTitel('Nicht gedruckt', 'x'.repeat(50)), 'Nicht gedruckt (' + 'x'.repeat(40) + ')');
  assert.strictEqual(R.kuerzen('ä😀b', 2), 'ä😀');
});

fall('colours read for blending, gradients at a point and the strip behind the document scrollbar', () => {
  const lesen = [
    ['', [0, 0, 0, 0]], ['transparent', [0, 0, 0, 0]], ['rgb(1, 2, 3)', [1, 2, 3, 1]],
    ['rgba(10, 20, 30, 0.5)', [10, 20, 30, 0.5]], ['rgb(10 20 30 / 25%)', [10, 20, 30, 0.25]],
    ['color(srgb 1 0.5 0 / 0.4)', [255, 127.5, 0, 0.4]], ['red', null], ['rgb(1, 2)', null],
  ];
  for (const [ein, aus] of lesen) assert.deepStrictEqual(R.farbeLesen(ein), aus, ein);
  const kasten = { x: 0, y: 0, breite: 100, hoehe: 200 };
  const rund = (f) => f && f.map((k) => Math.round(k));
  const tabelle = [
    // top to bottom by default: the middle of the box is halfway
    [['linear-gradient(rgb(0, 0, 0), rgb(200, 100, 0))', 50, 100], [100, 50, 0]],
    [['linear-gradient(rgb(0, 0, 0), rgb(200, 100, 0))', 50, 0], [0, 0, 0]],
    [['linear-gradient(rgb(0, 0, 0), rgb(200, 100, 0))', 50, 500], [200, 100, 0]],
    [['linear-gradient(to right, rgb(0, 0, 0), rgb(200, 0, 0))', 25, 10], [50, 0, 0]],
    [['linear-gradient(90deg, rgb(0, 0, 0), rgb(200, 0, 0))', 75, 10], [150, 0, 0]],
    [['linear-gradient(to top, rgb(0, 0, 0), rgb(200, 0, 0))', 50, 150], [50, 0, 0]],
    // explicit stops, a hard edge, a single stop
    [['linear-gradient(rgb(10, 10, 10) 0%, rgb(10, 10, 10) 30%, rgb(250, 250, 250) 30%)', 50, 100], [250, 250, 250]],
    [['linear-gradient(rgb(0, 0, 0) 50%, rgba(100, 100, 100, 0.5) 100%)', 50, 150], [50, 50, 50]],
    [['linear-gradient(rgb(7, 8, 9))', 50, 150], [7, 8, 9]],
    [['linear-gradient(red, blue)', 50, 100], null],
    [['url(a.png)', 50, 100], null],
    [['none', 50, 100], null],
  ];
  for (const [[bild, x, y], aus] of tabelle) assert.deepStrictEqual(rund(R.verlaufFarbe(bild, x, y, kasten)), aus, bild + ' ' + x + ',' + y);
  assert.strictEqual(R.mischen([], false), 'rgb(255, 255, 255)');
  assert.strictEqual(R.mischen([], true), 'rgb(18, 18, 18)');
  assert.strictEqual(R.mischen([[0, 0, 0, 0.5]], false), 'rgb(128, 128, 128)');
  assert.strictEqual(R.mischen([[255, 0, 0, 0.5], [0, 0, 255, 1]], false), 'rgb(128, 0, 128)');
  assert.strictEqual(R.streifenHintergrund(false, null, 56, 'rgb(1, 1, 1)', 'rgb(2, 2, 2)'), 'transparent');
  assert.strictEqual(R.streifenHintergrund(true, null, 0, 'rgb(1, 1, 1)', 'rgb(2, 2, 2)'),
    'linear-gradient(rgb(1, 1, 1) 0px, rgb(2, 2, 2) 100%)');
  assert.strictEqual(R.streifenHintergrund(true, ['rgb(9, 9, 9)', 'rgb(8, 8, 8)'], 56, 'rgb(1, 1, 1)', 'rgb(2, 2, 2)'),
    'linear-gradient(rgb(9, 9, 9) 0px, rgb(8, 8, 8) 56px, rgb(1, 1, 1) 56px, rgb(2, 2, 2) 100%)');
});

let fehler = 0;
for (const [name, f] of faelle) {
  try {
    f();
    console.log('ok   ' + name);
  } catch (e) {
    fehler += 1;
    console.log('FAIL ' + name + '\n     ' + String(e && e.message ? e.message : e).split('\n').join('\n     '));
  }
}
process.exit(fehler === 0 ? 0 : 1);
