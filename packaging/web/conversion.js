// The page's converter, in a worker of its own: the page makes it when the user first gives a
// file, so that nothing of the converter is fetched before. Each message
//   { type: 'convertir', fichiers: [{ nom, octets: ArrayBuffer }, ...] }
// converts the model among the files (those it reads, glTF first), the others lying beside it
// in one folder (a glTF's buffers and textures), and answers
//   { type: 'progression', part }  at most 20 a second while converting, then
//   { type: 'fin', voiture1, voiture2, remarques: [...] }  or  { type: 'refus', ligne }
// with the bytes and the lines of the Linux converter (convertir_web.js, its own sources).
'use strict';

let module = null; // the promise of the converter's module, once loaded
let dossiers = 0;
let partEnvoyee = 0;
let dernierEnvoi = 0;
let nomEnCours = 'fichier'; // the model being converted, for the worker's own failures

function converter() {
  if (module === null) {
    importScripts('convertir_web.js');
    module = convertirWeb({
      print: () => {},
      printErr: () => {},
      progression: (part) => {
        // At most 20 a second, and only forward.
        const maintenant = Date.now();
        if (part > partEnvoyee && maintenant - dernierEnvoi >= 50) {
          partEnvoyee = part;
          dernierEnvoi = maintenant;
          postMessage({ type: 'progression', part });
        }
      },
    });
  }
  return module;
}

// A file's name as a name within one folder: the browser gives bare names, but nothing from
// outside may reach another folder of the worker's file system.
function nomSur(nom) {
  const base = String(nom || '').split('/').pop().replace(/\0/g, '');
  return base === '' || base === '.' || base === '..' ? 'fichier' : base;
}

// The model among the files given at once: glTF first, then the first the converter reads,
// else the first of all (the converter then says why it refuses it).
function choisir(m, noms) {
  const lus = noms.filter((n) => m.ccall('convertir_format_lu', 'number', ['string'], [n]));
  return lus.find((n) => /\.(gltf|glb)$/i.test(n)) || lus[0] || noms[0];
}

// The worker's own failure (memory, a fault of the module): one line as the converter's are.
function ligneDEchec(nom, erreur) {
  const texte = String((erreur && erreur.message) || erreur);
  if (erreur instanceof RangeError || /memory|mémoire|OOM|enlarge/i.test(texte)) {
    return `${nom} : mémoire insuffisante`;
  }
  return `${nom} : illisible (${texte.split('\n')[0]})`;
}

function convertir(m, fichiers) {
  const noms = fichiers.map((f) => nomSur(f.nom));
  if (noms.length === 0) {
    return { type: 'refus', ligne: 'aucun fichier donné' };
  }
  const modele = choisir(m, noms);
  nomEnCours = modele;
  const dossier = `/conversion-${++dossiers}`;
  m.FS.mkdir(dossier);
  try {
    fichiers.forEach((f, i) => {
      m.FS.writeFile(`${dossier}/${noms[i]}`, new Uint8Array(f.octets), { canOwn: true });
    });
    m.FS.chdir(dossier);
    partEnvoyee = 0;
    dernierEnvoi = 0;
    const refus = m.ccall('convertir_fichier', 'number', ['string'], [modele]);
    const resultat = (k) => m.UTF8ToString(m.ccall('convertir_resultat', 'number', ['number'], [k]));
    if (refus) {
      return { type: 'refus', ligne: resultat(3) };
    }
    const remarques = resultat(2);
    return {
      type: 'fin',
      voiture1: resultat(0),
      voiture2: resultat(1),
      remarques: remarques === '' ? [] : remarques.split('\n'),
    };
  } finally {
    m.FS.chdir('/');
    for (const nom of new Set(noms)) {
      try {
        m.FS.unlink(`${dossier}/${nom}`);
      } catch (e) {
        // already gone
      }
    }
    m.FS.rmdir(dossier);
  }
}

self.onmessage = async (evenement) => {
  const message = evenement.data;
  if (!message || message.type !== 'convertir') {
    return;
  }
  const fichiers = Array.isArray(message.fichiers) ? message.fichiers : [];
  let reponse;
  nomEnCours = fichiers.length ? nomSur(fichiers[0].nom) : 'fichier';
  try {
    reponse = convertir(await converter(), fichiers);
  } catch (erreur) {
    // A module that failed is not trusted again: the next file loads a new one.
    module = null;
    reponse = { type: 'refus', ligne: ligneDEchec(nomEnCours, erreur) };
  }
  postMessage(reponse);
};
