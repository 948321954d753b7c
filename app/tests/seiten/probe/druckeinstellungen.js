// Stands in for the settings page (served under its address in the settings window): asks for
// the printer list, prints test pages and asks for the print status, and keeps every answer in
// order as window.__antworten; the title says when all have come.
(async () => {
  const antworten = [];
  const rufen = async (befehl, argumente) => {
    try {
      antworten.push(befehl + ' ok ' + JSON.stringify(await window.quorvaAufruf(befehl, argumente)));
    } catch (e) {
      antworten.push(befehl + ' fehler ' + (e && e.message || e));
    }
  };
  await rufen('quorva_drucker_lesen');
  await rufen('quorva_probedruck', { format: 'versand', name: 'Versand' });
  await rufen('quorva_probedruck', { format: 'versand', name: 'Gibt-es-nicht' });
  await rufen('quorva_druck_status');
  window.__antworten = antworten;
  document.getElementById('antworten').textContent = antworten.join('\n');
  document.title = 'fertig';
})();
