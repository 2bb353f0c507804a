// The user's own object: files dropped on the page or chosen with its button are converted into
// the two car files by the converter, in a worker made at the first file, written where the
// viewer reads them (the root of its file system), and shown at once by the reset, which reads
// voiture1.txt again. They are kept in the browser's storage (IndexedDB) until the bundled car is
// brought back, and put in place before the scene is built at the next load.
//
// The page's own limits stand in for the Linux converter's isolation. An embedding page or a test
// may lower them with Module.tailleMaxObjet (bytes) and Module.tempsMaxObjet (milliseconds), set
// before this script or between two files, and show the progress bar sooner with
// Module.delaiBarreObjet (milliseconds).
var Module = window.Module || {};
(function() {
  // 256 MB: the page holds the file's bytes, hands them to the worker, whose file system holds
  // them again while the converter parses them into a memory of at most a few GB; past this a
  // browser tab runs out of memory. A million-point binary PLY with normals and colours is 30 MB.
  var TAILLE_MAX = 256e6;
  // A minute: the largest file the page takes converts in well under that on a plain computer.
  var TEMPS_MAX = 60000;
  // A conversion shorter than this shows no progress bar.
  var DELAI_BARRE = 300;
  function reglage(nom, defaut) {
    return Module[nom] > 0 ? Module[nom] : defaut;
  }
  var FORMATS = /\.(gltf|glb|obj|off|stl|ply|pcd|xyz|xyzn|xyzrgb|pts|las|laz)$/i;
  var FICHIERS = ['voiture1.txt', 'voiture2.txt'];

  var etat = document.getElementById('objet-etat');
  var remarques = document.getElementById('objet-remarques');
  var barre = document.getElementById('progression');
  var choix = document.getElementById('fichiers');

  var fournies = null; // the bundled cars' bytes, read from the file system before any change
  var gardee = null;   // the user's car read from the storage at load: {nom, voiture1, voiture2}
  var travailleur = null;
  var enCours = null;  // {numero, nom, minuterie, montre}
  var numero = 0;

  function dire(ligne, lignes) {
    etat.textContent = ligne;
    remarques.textContent = (lignes || []).join('\n');
    remarques.hidden = !lignes || !lignes.length;
  }

  // The storage: one record holding both files and the name of what they came from, so that a
  // reload never finds one file of the user's beside one of the bundled car.
  var base = null;
  function magasin(mode) {
    if (!base) {
      base = new Promise(function(ok, ko) {
        var r = indexedDB.open('objet3d', 1);
        r.onupgradeneeded = function() { r.result.createObjectStore('voiture'); };
        r.onsuccess = function() { ok(r.result); };
        r.onerror = function() { ko(r.error); };
        r.onblocked = function() { ko(new Error('blocked')); };
      });
    }
    return base.then(function(b) {
      return b.transaction('voiture', mode).objectStore('voiture');
    });
  }
  function demande(r) {
    return new Promise(function(ok, ko) {
      r.onsuccess = function() { ok(r.result); };
      r.onerror = function() { ko(r.error); };
    });
  }
  // A mark beside it says whether a car is stored: a page without one opens no database before
  // its first frame, which that would delay by a tenth.
  function marque(oui) {
    try {
      if (oui === undefined) return localStorage.getItem('objet3d-voiture') == '1';
      if (oui) localStorage.setItem('objet3d-voiture', '1');
      else localStorage.removeItem('objet3d-voiture');
    } catch (e) {
      return true; // no mark to be had: the database says
    }
  }
  function lireGardee() {
    if (!marque()) return Promise.resolve(null);
    return magasin('readonly').then(function(m) { return demande(m.get('utilisateur')); });
  }
  function garder(v) {
    marque(true);
    return magasin('readwrite').then(function(m) {
      var t = m.transaction;
      m.put(v, 'utilisateur');
      // Kept once the transaction is on disk, not just once the record is taken.
      return new Promise(function(ok, ko) {
        t.oncomplete = function() { ok(); };
        t.onerror = t.onabort = function() { ko(t.error); };
      });
    });
  }
  function oublier() {
    marque(false);
    return magasin('readwrite').then(function(m) { return demande(m.delete('utilisateur')); });
  }
  function valable(v) {
    return v && typeof v.voiture1 == 'string' && typeof v.voiture2 == 'string' && v.voiture1 &&
           v.voiture2;
  }

  // The stored car is read at once, while the viewer's code and data are fetched, and waited for
  // before the viewer starts (a run dependency); it is written once the bundled files are in
  // place, just before main builds the scene.
  var lecture = lireGardee().then(function(v) { gardee = valable(v) ? v : null; }, function(e) {
    console.warn('objet3d: the browser storage cannot be read: ' + e);
  });
  Module.preRun = [].concat(Module.preRun || []);
  Module.preRun.push(function() {
    Module.addRunDependency('voiture-gardee');
    lecture.then(function() { Module.removeRunDependency('voiture-gardee'); });
  });
  var avant = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = function() {
    try {
      fournies = FICHIERS.map(function(f) { return Module.FS.readFile('/' + f); });
    } catch (e) {
      fournies = null;
    }
    if (gardee) {
      ecrire([gardee.voiture1, gardee.voiture2]);
      dire('Your car: ' + gardee.nom + ', kept in this browser.');
    }
    if (avant) avant();
  };

  function ecrire(contenus) {
    FICHIERS.forEach(function(f, i) { Module.FS.writeFile('/' + f, contenus[i]); });
  }

  // Keypad 0, as the keyboard gives it: the viewer rebuilds its shapes, reading voiture1.txt.
  function reinitialiser() {
    if (document.body.dataset.fin !== undefined) return;
    ['keydown', 'keyup'].forEach(function(type) {
      document.dispatchEvent(new KeyboardEvent(type, {code: 'Numpad0', key: '0', location: 3}));
    });
  }

  // The name the lines give: the model among the files, as the converter picks it.
  function modele(fichiers) {
    var gltf = fichiers.filter(function(f) { return /\.(gltf|glb)$/i.test(f.name); });
    var lus = fichiers.filter(function(f) { return FORMATS.test(f.name); });
    return (gltf[0] || lus[0] || fichiers[0]).name;
  }

  function mo(octets) {
    return (octets / 1e6).toFixed(octets < 10e6 ? 1 : 0) + ' MB';
  }

  function arreter() {
    if (!enCours) return;
    clearTimeout(enCours.minuterie);
    clearTimeout(enCours.montre);
    enCours = null;
    barre.hidden = true;
  }

  // The worker is given up: the next file makes a new one.
  function abandonner() {
    if (travailleur) travailleur.terminate();
    travailleur = null;
    arreter();
  }

  function donner(liste) {
    var fichiers = Array.prototype.slice.call(liste || []);
    if (!fichiers.length) return;
    var nom = modele(fichiers);
    var taille = fichiers.reduce(function(t, f) { return t + f.size; }, 0);
    var max = reglage('tailleMaxObjet', TAILLE_MAX);
    if (taille > max) {
      dire(nom + ': too large (' + mo(taille) + '; the page converts up to ' + mo(max) +
           '): the car is unchanged.');
      return;
    }
    // A file given while another converts replaces it.
    if (enCours) abandonner();
    var n = ++numero;
    dire('Reading ' + nom + '…');
    Promise.all(fichiers.map(function(f) { return f.arrayBuffer(); })).then(function(octets) {
      if (n == numero) convertir(n, nom, fichiers, octets);
    }, function(e) {
      if (n == numero) dire(nom + ': cannot be read (' + e.message + '): the car is unchanged.');
    });
  }

  function convertir(n, nom, fichiers, octets) {
    if (!travailleur) {
      // What a worker given up still sends (an error as it is stopped) is not heard.
      var w = travailleur = new Worker('conversion.js');
      w.onmessage = function(e) {
        if (w === travailleur) recevoir(e);
      };
      w.onerror = function(e) {
        e.preventDefault();
        if (w === travailleur) echec(String(e.message || 'error'));
      };
      w.onmessageerror = function() {
        if (w === travailleur) echec('unreadable message');
      };
    }
    enCours = {numero: n, nom: nom};
    var max = reglage('tempsMaxObjet', TEMPS_MAX);
    enCours.minuterie = setTimeout(function() {
      abandonner();
      dire(nom + ': stopped after ' + max / 1000 + ' s, the page\'s time limit: ' +
           'the car is unchanged.');
    }, max);
    barre.removeAttribute('value');
    enCours.montre = setTimeout(function() { barre.hidden = false; },
                                reglage('delaiBarreObjet', DELAI_BARRE));
    dire('Converting ' + nom + '…');
    travailleur.postMessage({
      type: 'convertir',
      fichiers: fichiers.map(function(f, i) { return {nom: f.name, octets: octets[i]}; }),
    }, octets);
  }

  function echec(raison) {
    var nom = enCours ? enCours.nom : 'the file';
    abandonner();
    dire(nom + ': the converter failed (' + raison + '): the car is unchanged.');
  }

  function recevoir(e) {
    var m = e.data || {};
    if (!enCours) return;
    if (m.type == 'progression') {
      barre.value = Math.max(0, Math.min(1, +m.part || 0));
    } else if (m.type == 'refus') {
      arreter();
      dire(String(m.ligne));
    } else if (m.type == 'fin') {
      var v = {nom: enCours.nom, voiture1: m.voiture1, voiture2: m.voiture2};
      arreter();
      if (!valable(v)) {
        dire(v.nom + ': the converter gave no car: the car is unchanged.');
        return;
      }
      montrer(v, [].concat(m.remarques || []).map(String));
    }
  }

  function montrer(v, lignes) {
    ecrire([v.voiture1, v.voiture2]);
    reinitialiser();
    var n = numero;
    var suite = ' The morph target (v) takes it at the next load.';
    dire('Your car: ' + v.nom + '.' + suite, lignes);
    garder(v).then(function() {
      if (n == numero) dire('Your car: ' + v.nom + ', kept in this browser.' + suite, lignes);
    }, function(e) {
      if (n == numero) {
        dire('Your car: ' + v.nom + '. The browser\'s storage refused it (' + e + '): it is ' +
             'gone at the next load.', lignes);
      }
    });
  }

  function fournie() {
    if (enCours) abandonner();
    numero++;
    if (!fournies) return;
    ecrire(fournies);
    reinitialiser();
    dire('The bundled car is back. The morph target (v) takes it at the next load.');
    oublier().catch(function(e) { console.warn('objet3d: the storage: ' + e); });
  }

  document.getElementById('choisir').addEventListener('click', function() {
    this.blur();
    choix.click();
  });
  choix.addEventListener('change', function() {
    donner(choix.files);
    choix.value = '';
  });
  document.getElementById('fournie').addEventListener('click', function() {
    this.blur();
    fournie();
  });
  // Anywhere on the page: the browser would otherwise open the file in place of the page.
  document.addEventListener('dragover', function(e) {
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('drop', function(e) {
    e.preventDefault();
    donner(e.dataTransfer.files);
  });
})();
