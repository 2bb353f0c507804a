// The page around the viewer: where it draws, where its messages go, what it says when it ends.
// Settings that an embedding page or a test made before this script are kept.
var Module = window.Module || {};
(function() {
  var etat = document.getElementById('etat');
  var messages = document.getElementById('messages');
  var toile = document.getElementById('ecran');
  var debut = performance.now();

  function ecrire(texte) {
    messages.hidden = false;
    messages.textContent += texte + '\n';
  }

  Module.canvas = toile;
  Module.print = function(texte) { console.log(texte); };
  // The viewer's fatal messages (a car file it cannot read) go to standard error.
  Module.printErr = function(texte) {
    console.error(texte);
    ecrire(texte);
  };
  var surImage = Module.surImage;
  Module.surImage = function(n) {
    if (n == 1) {
      Module.premiereImageMs = performance.now() - debut;
      etat.textContent = 'Running';
    }
    if (surImage) surImage(n);
  };
  Module.onExit = function(statut) {
    etat.textContent = 'The viewer has ended (exit status ' + statut + ').';
    document.body.dataset.fin = String(statut);
  };
  Module.onAbort = function(quoi) {
    ecrire('The viewer stopped: ' + quoi);
    etat.textContent = 'The viewer has stopped.';
    document.body.dataset.fin = 'abort';
  };

  document.getElementById('plein-ecran').addEventListener('click', function() {
    toile.requestFullscreen();
  });
})();
