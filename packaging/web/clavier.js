// The keyboard as SDL 1.2 gets it on Linux, put in front of Emscripten's SDL, which listens to
// the object given here instead of the document.
//
// - The keypad by its physical key: with NumLock off the browser reports keypad 9 as PageUp,
//   keypad 6 as an arrow, and so on, and Emscripten's SDL reads only that key code. The keypad
//   keys are handed on as the codes of their digits, NumLock on or off.
// - No auto-repeat: SDL on Linux sends one key-down per press, and the viewer takes one event a
//   frame, so the browser's repeated key-downs, some thirty a second, would pile up and act long
//   after the key is released.
// - The browser keeps its own shortcuts (with Ctrl, Alt or Meta, the function keys, Tab); every
//   other key is the viewer's, and does not scroll the page.
(function() {
  var ecouteurs = {};
  var document_ou_cible = Module['keyboardListeningElement'] || document;
  Module['keyboardListeningElement'] = {
    addEventListener: function(type, f) {
      (ecouteurs[type] = ecouteurs[type] || []).push(f);
    },
    removeEventListener: function(type, f) {
      ecouteurs[type] = (ecouteurs[type] || []).filter(function(g) { return g !== f; });
    },
  };

  var pave = {NumpadDecimal: 110};
  for (var chiffre = 0; chiffre <= 9; chiffre++) pave['Numpad' + chiffre] = 96 + chiffre;

  function au_navigateur(e) {
    return e.ctrlKey || e.altKey || e.metaKey || e.keyCode == 9 ||
           (e.keyCode >= 112 && e.keyCode <= 123);
  }

  function transmettre(e) {
    if (!au_navigateur(e)) e.preventDefault();
    if (e.type == 'keydown' && e.repeat) return;
    var code = pave[e.code];
    var vu = {
      type: e.type,
      keyCode: code !== undefined ? code : e.keyCode,
      location: e.location,
      preventDefault: function() {},
    };
    (ecouteurs[e.type] || []).forEach(function(f) { f(vu); });
  }

  document_ou_cible.addEventListener('keydown', transmettre);
  document_ou_cible.addEventListener('keyup', transmettre);
})();
