// The decisions of the tab-bar script (seiten/tabs.js), run in node.
// Usage: node tabsskript_test.js <script file>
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

fall('colours are read in the forms the engine computes; anything else is unreadable', () => {
  const tabelle = [
    ['#20a0FF', [32, 160, 255]],
    ['rgb(1, 2, 3)', [1, 2, 3]],
    ['rgba(255, 0, 10, 0.3)', [255, 0, 10]],
    ['rgb(12 34 56 / 50%)', [12, 34, 56]],
    ['color(srgb 1 0.5 0)', [255, 127.5, 0]],
    ['color(srgb 0.2 0.4 0.6 / 0.5)', [51, 102, 153]],
    ['#fff', null], ['red', null], ['rgb(1, 2)', null], ['color(display-p3 1 0 0)', null], ['', null],
    [undefined, null],
  ];
  for (const [ein, aus] of tabelle) {
    const gelesen = R.farbeLesen(ein);
    if (aus === null) assert.strictEqual(gelesen, null, String(ein));
    else aus.forEach((v, i) => assert.ok(Math.abs(gelesen[i] - v) < 1e-9, String(ein)));
  }
  assert.ok(R.farbeGueltig('#a0B0c0'));
  for (const w of ['#a0b0c', ' #a0b0c0', 'rgb(1,2,3)', 12, null]) assert.ok(!R.farbeGueltig(w), String(w));
});

fall('contrast follows WCAG 2 and is 0 for an unreadable colour', () => {
  assert.ok(Math.abs(R.kontrast('#ffffff', '#000000') - 21) < 1e-9);
  assert.ok(Math.abs(R.kontrast('#777777', '#777777') - 1) < 1e-9);
  // #767676 on white is the classic 4.54:1; #777777 just misses 4.5.
  assert.ok(R.kontrast('#767676', '#ffffff') >= 4.5);
  assert.ok(R.kontrast('#777777', '#ffffff') < 4.5);
  assert.strictEqual(R.kontrast('transparent', '#ffffff'), 0);
});

fall('the header text colour: the first readable proposal, then white, then black, else the best', () => {
  // The page's own proposal reaches 4.5.
  assert.strictEqual(R.kopfschrift('#101828', ['#f0f2f5', '#000000']), '#f0f2f5');
  // An unreadable proposal is passed over for the ERP text colour.
  assert.strictEqual(R.kopfschrift('#101828', ['#202020', '#eeeeee']), '#eeeeee');
  // Both fail: white before black.
  assert.strictEqual(R.kopfschrift('#1a1a1a', ['#333333', '#222222']), '#ffffff');
  assert.strictEqual(R.kopfschrift('#f5f5f5', ['#eeeeee', 'kaputt']), '#000000');
  // Mid grey #777777: white misses 4.5 by a hair (4.48), black reaches it (4.69).
  assert.strictEqual(R.kopfschrift('#777777', [undefined]), '#000000');
  assert.strictEqual(R.kopfschrift('#767676', ['#9a9a9a']), '#ffffff');
});

fall('a title shows the part before its last separator', () => {
  assert.strictEqual(R.anzeigetitel('Kunden · Quorva Suite'), 'Kunden');
  assert.strictEqual(R.anzeigetitel('A · B · System'), 'A · B');
  assert.strictEqual(R.anzeigetitel(' · System'), ' · System');
  assert.strictEqual(R.anzeigetitel('ohne'), 'ohne');
});

fall('outside the bar: more than 30 px above or below, left of 0, at or right of the width', () => {
  const breite = 800;
  const hoehe = 36;
  const tabelle = [
    [[10, hoehe + 30], false], [[10, hoehe + 31], true], [[10, -30], false], [[10, -31], true],
    [[0, 10], false], [[-1, 10], true], [[799, 10], false], [[800, 10], true],
  ];
  for (const [[x, y], aus] of tabelle) assert.strictEqual(R.ausserhalb(x, y, breite, hoehe), aus, x + ',' + y);
});

fall('dragging: the target index, the shifts of the others and the clamped left edge', () => {
  // Four tabs of 100 px from x = 10.
  const r = [0, 1, 2, 3].map((i) => ({ links: 10 + 100 * i, rechts: 110 + 100 * i }));
  assert.strictEqual(R.gezogenLinks(r, 1, -500), 10);
  assert.strictEqual(R.gezogenLinks(r, 1, 500), 310);
  assert.strictEqual(R.gezogenLinks(r, 1, 30), 140);
  const tabelle = [
    // [start, left edge, target]
    [1, 110, 1], [1, 159, 1], [1, 160, 2], [1, 259, 2], [1, 260, 3], [1, 61, 1], [1, 60, 0], [0, 10, 0],
    [3, 310, 3], [3, 10, 0],
  ];
  for (const [start, links, ziel] of tabelle) assert.strictEqual(R.zielindex(r, start, links), ziel, start + '@' + links);
  assert.deepStrictEqual(R.verschiebungen(r, 1, 3), [0, 0, -100, -100]);
  assert.deepStrictEqual(R.verschiebungen(r, 2, 0), [100, 100, 0, 0]);
  assert.deepStrictEqual(R.verschiebungen(r, 2, 2), [0, 0, 0, 0]);
});

fall('an unconfirmed reorder is shown until the next state, only with a known id and index', () => {
  const tabs = [{ id: 1 }, { id: 2 }, { id: 3 }];
  const ids = (liste) => liste.map((t) => t.id);
  assert.deepStrictEqual(ids(R.vorwegnehmen(tabs, { id: 1, index: 2 })), [2, 3, 1]);
  assert.deepStrictEqual(ids(R.vorwegnehmen(tabs, { id: 3, index: 0 })), [3, 1, 2]);
  assert.deepStrictEqual(ids(R.vorwegnehmen(tabs, { id: 9, index: 0 })), [1, 2, 3]);
  assert.deepStrictEqual(ids(R.vorwegnehmen(tabs, { id: 1, index: 3 })), [1, 2, 3]);
  assert.deepStrictEqual(ids(R.vorwegnehmen(tabs, null)), [1, 2, 3]);
});

fall('the language of the page', () => {
  for (const s of R.SPRACHEN) assert.strictEqual(R.sprache(s), s);
  for (const s of ['DE', 'de-AT', '', null, 'it']) assert.strictEqual(R.sprache(s), 'en');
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
