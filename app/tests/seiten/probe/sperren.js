// Runs as a file of the page and tries what the page's policy forbids; the test reads
// window.ergebnis. Inside a frame it only tells the outer page that it has loaded.
if (window.top !== window) {
  parent.postMessage('lokal geladen', '*');
} else {
  const ergebnis = { verstoesse: [], datenbild: 'offen', fremdbild: 'offen', fremdabruf: 'offen', eigenabruf: 'offen' };
  window.ergebnis = ergebnis;
  document.addEventListener('securitypolicyviolation', e => ergebnis.verstoesse.push(e.effectiveDirective));

  const bild = (quelle, feld) => {
    const b = new Image();
    b.onload = () => { ergebnis[feld] = 'geladen'; };
    b.onerror = () => { ergebnis[feld] = 'fehler'; };
    b.src = quelle;
  };
  bild('data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
       'datenbild');
  bild('quorvatest://a/bild.png', 'fremdbild');
  fetch('quorvatest://a/daten').then(() => { ergebnis.fremdabruf = 'geladen'; }, () => { ergebnis.fremdabruf = 'fehler'; });
  fetch('sperren.js').then(r => { ergebnis.eigenabruf = 'status ' + r.status; }, () => { ergebnis.eigenabruf = 'fehler'; });

  const formular = document.createElement('form');
  formular.method = 'get';
  formular.action = 'quorvatest://a/ziel';
  document.body.appendChild(formular);
  formular.submit();
}
