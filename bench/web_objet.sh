#!/usr/bin/env bash
# What converting the user's own object costs in the web page, against the Linux converter of the
# same tree on the same machine: a binary PLY of about a million points (a range scan's points,
# glmark2-data's Stanford bunny's vertices thirty times side by side, as the browser tests make
# it), given to the page's file input in headless Chromium, from the file given to the car shown;
# and `convertir_objet --modele 1` then `--modele 2` on the same file, the two car files the page
# makes. The first conversion in a page also makes the worker and compiles the converter.
#
#   bench/web_objet.sh [WEB_BUILD_FOLDER [LINUX_BUILD_FOLDER]]   (build-web, build)
#
# OBJET3D_CONVERSIONS sets how many conversions each side makes (5 by default); the best and the
# median are printed.
set -euo pipefail
cd "$(dirname "$0")/.."

web=${1:-build-web}
linux=${2:-build}
fois=${OBJET3D_CONVERSIONS:-5}
chromium=$(command -v chromium || command -v chromium-browser || true)
convertir=$linux/tools/convertir_objet
lapin=/usr/share/glmark2/models/bunny.obj
if [ -z "$chromium" ] || ! command -v python3 >/dev/null; then
  echo "web: no Chromium or python3, no figures for the page's conversion" >&2
  exit 0
fi
for f in "$web/conversion.js" "$convertir" "$lapin"; do
  if [ ! -e "$f" ]; then
    echo "web: no $f, no figures for the page's conversion (make web, make outils;" \
      "glmark2-data: bash scripts/install-deps.sh outils)" >&2
    exit 0
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf --one-file-system "$scratch"' EXIT

LC_ALL=C python3 - "$web" "$chromium" "$convertir" "$lapin" "$fois" "$scratch" <<'PYTHON'
import os, statistics, subprocess, sys, time
sys.path[:0] = ["tests/web", "bench"]
from machine import machine
from navigateur import Chromium, Serveur
import nuages

web, programme, convertir, lapin, fois, scratch = sys.argv[1:7]
fois = int(fois)
ply = os.path.join(scratch, "grand.ply")
points = nuages.ply_du_scan(lapin, ply, 30)

linux = []
for _ in range(fois):
    debut = time.monotonic()
    for modele in ("1", "2"):
        subprocess.run([convertir, "--modele", modele, ply, os.path.join(scratch, "voiture.txt")],
                       check=True, stdin=subprocess.DEVNULL)
    linux.append(time.monotonic() - debut)

# The page times itself: from the line that the file is being read to the line that it is shown.
MESURE = """new Promise(ok => {
  const etat = document.getElementById('objet-etat');
  let debut = null;
  const o = new MutationObserver(() => {
    const t = etat.textContent;
    if (t.startsWith('Reading ')) debut = performance.now();
    else if (debut !== null && !t.startsWith('Converting ')) {
      o.disconnect(); ok([performance.now() - debut, t]);
    }
  });
  o.observe(etat, {childList: true, characterData: true, subtree: true});
  window.mesure = true;
})"""

serveur = Serveur(web)
c = Chromium(programme)
page = []
try:
    o = c.onglet()
    o.aller(serveur.url + "index.html")
    o.attendre("(Module.images | 0) >= 1")
    racine = o.appeler("DOM.getDocument")["root"]["nodeId"]
    choix = o.appeler("DOM.querySelector", {"nodeId": racine, "selector": "#fichiers"})["nodeId"]
    for _ in range(fois):
        attente = c.envoyer("Runtime.evaluate", {"expression": MESURE, "awaitPromise": True,
                                                  "returnByValue": True}, o.session)
        o.attendre("window.mesure")
        o.evaluer("window.mesure = false")
        o.appeler("DOM.setFileInputFiles", {"nodeId": choix, "files": [ply]})
        duree, ligne = attente.get(timeout=300)["result"]["result"]["value"]
        if not ligne.startswith("Your car: "):
            sys.exit(f"web: the page did not convert {ply}: {ligne}")
        page.append(duree / 1000)
finally:
    c.fermer()
    serveur.fermer()


suivantes = page[1:] or page
taille = os.path.getsize(ply) / 1e6
print(f"figure: {machine()}: a binary PLY of {points} points ({taille:.1f} MB) converted into both "
      f"car files in {statistics.median(suivantes) * 1000:.0f} ms in the page (median of "
      f"{len(suivantes)}; the first, which makes the worker, {page[0] * 1000:.0f} ms), "
      f"{statistics.median(linux) * 1000:.0f} ms by the Linux converter (median of {fois}): "
      f"{statistics.median(suivantes) / statistics.median(linux):.1f}x")
print(f"  page, best {min(suivantes) * 1000:.0f} ms; Linux, best {min(linux) * 1000:.0f} ms")
PYTHON
