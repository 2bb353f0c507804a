#!/usr/bin/env bash
# What the page's converter costs: a binary PLY of a million points (a sphere, written here)
# converted into both cars by the page's worker under node (conversion.js and its module, as
# tests/web/conversion_node.js runs them), against the Linux converter of this machine doing
# the same two cars (--modele 1, then --modele 2), with its threads and with one; then the sizes
# that the page fetches when the user first gives a file.
#
#   bench/conversion_web.sh [BUILD_FOLDER] [WEB_BUILD_FOLDER]   (default: build and build-web)
#
# OBJET3D_BENCH_REPETITIONS sets the runs each figure is the median of (5 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C

build=${1:-build}
web=${2:-build-web}
fois=${OBJET3D_BENCH_REPETITIONS:-5}
node=$(command -v node || command -v nodejs || true)
convertir=$build/tools/convertir_objet
if [ -z "$node" ] || [ ! -x "$convertir" ]; then
  echo "conversion web: no node or no $convertir, no figures (make outils; make web)" >&2
  exit 0
fi
source bench/web_construit.sh
web_construit "$web" convertir_web.wasm "conversion web" convertir_web || exit 0

convertir=$(cd "$(dirname "$convertir")" && pwd)/convertir_objet
atelier=$(mktemp -d)
trap 'rm -rf "$atelier"' EXIT

python3 - "$atelier/million.ply" <<'PYTHON'
import math, struct, sys
n = 1000000
angle = math.pi * (3 - math.sqrt(5))
with open(sys.argv[1], "wb") as f:
    f.write(b"ply\nformat binary_little_endian 1.0\nelement vertex %d\n"
            b"property float x\nproperty float y\nproperty float z\nend_header\n" % n)
    for i in range(n):
        y = 1 - 2 * (i + 0.5) / n
        r = math.sqrt(1 - y * y)
        f.write(struct.pack("<3f", 5 * r * math.cos(angle * i), 5 * y, 5 * r * math.sin(angle * i)))
PYTHON

# The median, in ms, of `fois` runs of both cars by the Linux converter.
linux_ms() {
  python3 - "$convertir" "$atelier" "$fois" <<'PYTHON'
import statistics, subprocess, sys, time
convertir, atelier, fois = sys.argv[1], sys.argv[2], int(sys.argv[3])
durees = []
for _ in range(fois + 1):
    debut = time.perf_counter()
    for m in ("1", "2"):
        subprocess.run([convertir, "--modele", m, "million.ply", f"linux{m}.txt"], cwd=atelier,
                       check=True)
    durees.append((time.perf_counter() - debut) * 1000)
print(f"{statistics.median(durees[1:]):.0f}")
PYTHON
}
avec_fils=$(linux_ms)
un_fil=$(OBJET3D_FILS=1 linux_ms)

# One worker: its first conversion loads the module, the next ones are conversions alone.
python3 - "$atelier" "$fois" >"$atelier/lot.json" <<'PYTHON'
import json, sys
atelier, fois = sys.argv[1], int(sys.argv[2])
print(json.dumps([{"fichiers": [f"{atelier}/million.ply"], "sortie": f"{atelier}/web{k}"}
                  for k in range(fois + 1)]))
PYTHON
"$node" tests/web/conversion_node.js "$web" "$atelier/lot.json"
for m in 1 2; do
  cmp -s "$atelier/linux$m.txt" "$atelier/web1/voiture$m.txt" ||
    { echo "conversion web: voiture$m differs from the Linux converter's" >&2; exit 1; }
done

python3 - "$atelier" "$fois" "$web" "$avec_fils" "$un_fil" <<'PYTHON'
import gzip, os, platform, statistics, sys, time
atelier, fois, web = sys.argv[1], int(sys.argv[2]), sys.argv[3]
avec_fils, un_fil = float(sys.argv[4]), float(sys.argv[5])
durees = [float(open(f"{atelier}/web{k}/duree.txt").read()) for k in range(fois + 1)]
page = statistics.median(durees[1:])
chargement = durees[0] - page
tailles = {f: os.path.getsize(os.path.join(web, f))
           for f in ("convertir_web.wasm", "convertir_web.js", "conversion.js")}
compresses = sum(len(gzip.compress(open(os.path.join(web, f), "rb").read(), 9)) for f in tailles)
with open("/proc/cpuinfo") as f:
    modele = next((l.split(":", 1)[1].strip() for l in f if l.startswith("model name")), "")
systeme = platform.freedesktop_os_release().get("PRETTY_NAME", "") \
    if hasattr(platform, "freedesktop_os_release") else ""
jour = time.strftime("%Y-%m-%d", time.gmtime())
print(f"figure: {jour}, {systeme}, {platform.machine()} {modele} x{len(os.sched_getaffinity(0))}: "
      f"a 1 M point binary PLY into both cars: the page's worker under node {page:.0f} ms "
      f"(+{chargement:.0f} ms to load its module the first time), the Linux converter "
      f"{avec_fils:.0f} ms with its threads, {un_fil:.0f} ms with one: "
      f"{page / avec_fils:.1f}x and {page / un_fil:.1f}x; the converter's three files "
      f"{sum(tailles.values()) / 1000:.0f} kB, {compresses / 1000:.0f} kB gzipped "
      f"(wasm {tailles['convertir_web.wasm'] / 1000:.0f} kB, "
      f"JS {tailles['convertir_web.js'] / 1000:.0f} kB, worker {tailles['conversion.js'] / 1000:.1f} kB)")
PYTHON
