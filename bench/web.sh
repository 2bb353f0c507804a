#!/usr/bin/env bash
# What the viewer costs in a web browser: the web build (build-web/, made here if Emscripten is
# installed and it is missing) in headless Chromium, software-rendered, with all three rotations
# on, and the CPU time of all of Chromium's processes read from /proc over a fixed span; the
# columns are those of bench/presentation.sh, the X path's figures.
#
#   bench/web.sh [WEB_BUILD_FOLDER]      (default: build-web)
#
# OBJET3D_PRESENTATION_SECONDES sets the span (15 s by default), as for the X path;
# OBJET3D_CHARGEMENTS how many loads the first frame is the median of (9 by default).
set -euo pipefail
cd "$(dirname "$0")/.."

web=${1:-build-web}
duree=${OBJET3D_PRESENTATION_SECONDES:-15}
chargements=${OBJET3D_CHARGEMENTS:-9}
chromium=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$chromium" ] || ! command -v python3 >/dev/null; then
  echo "web: no Chromium or python3, no figures for a browser (make web-test installs them)" >&2
  exit 0
fi
source bench/web_construit.sh
web_construit "$web" objet3d.js web || exit 0

python3 - "$web" "$chromium" "$duree" "$chargements" <<'PYTHON'
import gzip, os, re, statistics, sys, time
sys.path[:0] = ["tests/web", "bench"]
from machine import machine
from navigateur import Chromium, Serveur

web, programme, duree = sys.argv[1], sys.argv[2], float(sys.argv[3])
chargements = int(sys.argv[4])
hz = os.sysconf("SC_CLK_TCK")


def temps(pids):
    """CPU ticks (user + system) and threads of each process, by its kind."""
    par_type = {}
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                champs = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                ligne = f.read()
        except OSError:
            continue
        # Chromium rewrites its children's command lines, arguments joined by spaces.
        genre = re.search(rb"--type=([a-z-]+)", ligne)
        genre = genre.group(1).decode() if genre else "browser"
        t, n = par_type.get(genre, (0, 0))
        par_type[genre] = (t + int(champs[11]) + int(champs[12]), n + int(champs[17]))
    return par_type


serveur = Serveur(web)
c = Chromium(programme)
try:
    # The first frame, the median of some loads, each in a new tab: one load on a busy machine
    # varies by half.
    premieres = []
    for _ in range(chargements):
        o = c.onglet()
        o.aller(serveur.url + "index.html")
        o.attendre("(Module.images | 0) >= 1")
        premieres.append(o.evaluer("Module.premiereImageMs"))
        o.fermer()
    premiere = statistics.median(premieres)
    o = c.onglet()
    o.aller(serveur.url + "index.html")
    o.attendre("(Module.images | 0) >= 1")
    for touche in ("KP_9", "KP_6", "KP_3"):
        o.taper(touche)
        o.evaluer("new Promise(ok => setTimeout(ok, 300))")
    o.evaluer("new Promise(ok => setTimeout(ok, 1000))")
    pids = c.processus_enfants()
    a, i0, t0 = temps(pids), o.images(), time.monotonic()
    time.sleep(duree)
    b, i1, t1 = temps(pids), o.images(), time.monotonic()
    fin = o.evaluer("document.body.dataset.fin || ''")
finally:
    c.fermer()
    serveur.fermer()
if fin:
    sys.exit(f"web: the viewer ended during the measure (status {fin})")

s, images = t1 - t0, i1 - i0
tailles = {f: os.path.getsize(os.path.join(web, f)) for f in
           ("objet3d.wasm", "objet3d.js", "objet3d.data", "index.html", "page.js", "objet.js",
            "page.css")}
compresses = 0
for f in tailles:
    with open(os.path.join(web, f), "rb") as octets:
        compresses += len(gzip.compress(octets.read(), 9))


print(f"figure: {machine()}: wasm {tailles['objet3d.wasm'] / 1000:.0f} kB, "
      f"JS {tailles['objet3d.js'] / 1000:.0f} kB, data {tailles['objet3d.data'] / 1000:.0f} kB, "
      f"the page's seven files {sum(tailles.values()) / 1000:.0f} kB, {compresses / 1000:.0f} kB "
      f"gzipped; first frame {premiere:.0f} ms "
      f"after the page's script started (median of {chargements} loads)")
print(f"Web page in headless Chromium (software, --disable-gpu), all three rotations on, "
      f"{duree:.0f} s: first frame {premiere:.0f} ms after the page's script started; "
      f"wasm {tailles['objet3d.wasm'] // 1024} KB, JS {tailles['objet3d.js'] // 1024} KB, "
      f"data {tailles['objet3d.data'] // 1024} KB")
print("  %-40s %7s  %9s  %5s  %4s" % ("processes", "core", "CPU/frame", "fps", "thr"))


def ligne(nom, genres):
    ticks = sum(b[g][0] - a.get(g, (0, 0))[0] for g in genres if g in b)
    fils = sum(b[g][1] for g in genres if g in b)
    par_image = f"{1000 * ticks / hz / images:6.2f} ms" if images else "-"
    print("  %-40s %5.1f %%  %9s  %5.1f  %4d" % (nom, 100 * ticks / hz / s, par_image,
                                                images / s, fils))


ligne("Chromium, all its processes", list(b))
for g in sorted(b):
    ligne("  " + g, [g])
PYTHON
