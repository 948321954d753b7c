// Runs as a file of the page; the inline script before it must not have run.
document.title = window.inlineGelaufen ? 'inline gelaufen' : 'nur extern';
