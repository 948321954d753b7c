// Calls a command through the bridge and shows the answer.
window.quorvaAufruf('quorva_info', { frage: 'version' }).then(
  (antwort) => {
    document.getElementById('antwort').textContent = 'Antwort: ' + JSON.stringify(antwort);
    document.title = 'fertig';
  },
  (fehler) => {
    document.getElementById('antwort').textContent = 'Fehler: ' + fehler;
    document.title = 'abgelehnt';
  });
