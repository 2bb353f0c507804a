// The page's converter worker (conversion.js) run under node, as a browser runs it: its script
// and the module it loads evaluated in a worker-like global scope, fed the page's messages.
//
//   node conversion_node.js WEB_BUILD LOT.json
//
// LOT.json lists conversions, [{ "fichiers": [paths...], "sortie": folder }, ...], made in turn by
// one worker; each folder gets what the worker answered: voiture1.txt and voiture2.txt,
// remarques.txt (one a line), or refus.txt, and progression.txt (the parts it sent, one a line).
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const [web, lot] = process.argv.slice(2);
const conversions = JSON.parse(fs.readFileSync(lot, 'utf8'));

let attente = null;
const recus = [];
// A worker's global scope, and nothing of node's (no process, no require): the module then takes
// the path it takes in a browser's worker.
const portee = vm.createContext({
  console, setTimeout, clearTimeout, WebAssembly, TextDecoder, TextEncoder, Response, performance,
  URL, Date,
});
portee.self = portee;
portee.location = { href: 'https://page.invalid/conversion.js' };
// The module fetches its .wasm beside the page, as from a server.
portee.fetch = async (adresse) => {
  const octets = fs.readFileSync(path.join(web, path.basename(String(adresse))));
  return new Response(octets, { headers: { 'Content-Type': 'application/wasm' } });
};
portee.importScripts = (...fichiers) => {
  for (const f of fichiers) {
    const chemin = path.join(web, f);
    vm.runInContext(fs.readFileSync(chemin, 'utf8'), portee, { filename: chemin });
  }
};
portee.postMessage = (message) => {
  recus.push(message);
  if (message.type !== 'progression' && attente) {
    attente();
  }
};
portee.importScripts('conversion.js');

async function convertir(c) {
  recus.length = 0;
  const fichiers = c.fichiers.map((f) => {
    const octets = fs.readFileSync(f);
    return { nom: path.basename(f), octets: octets.buffer.slice(octets.byteOffset, octets.byteOffset + octets.length) };
  });
  const fin = new Promise((ok) => { attente = ok; });
  const debut = process.hrtime.bigint();
  portee.onmessage({ data: { type: 'convertir', fichiers } });
  await fin;
  const ms = Number(process.hrtime.bigint() - debut) / 1e6;
  const dernier = recus[recus.length - 1];
  fs.rmSync(c.sortie, { recursive: true, force: true });
  fs.mkdirSync(c.sortie, { recursive: true });
  const parts = recus.filter((m) => m.type === 'progression').map((m) => m.part);
  fs.writeFileSync(path.join(c.sortie, 'progression.txt'), parts.map((p) => `${p}\n`).join(''));
  fs.writeFileSync(path.join(c.sortie, 'duree.txt'), `${ms}\n`);
  if (dernier.type === 'fin') {
    fs.writeFileSync(path.join(c.sortie, 'voiture1.txt'), dernier.voiture1, 'latin1');
    fs.writeFileSync(path.join(c.sortie, 'voiture2.txt'), dernier.voiture2, 'latin1');
    fs.writeFileSync(path.join(c.sortie, 'remarques.txt'), dernier.remarques.map((l) => `${l}\n`).join(''));
  } else {
    fs.writeFileSync(path.join(c.sortie, 'refus.txt'), `${dernier.ligne}\n`);
  }
}

(async () => {
  for (const c of conversions) {
    await convertir(c);
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
