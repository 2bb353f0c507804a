#!/usr/bin/env bash
# The converter beside the programs a user could thin a cloud with instead, on the same files
# and the same two processors: Open3D (python3-open3d: read, voxel grid, write), PCL (pcl-tools:
# pcl_voxel_grid, after pcl_ply2pcd or pcl_xyz2pcd for PLY and XYZ) and CloudCompare (its
# command line: open, spatial subsampling, save). Every command is a whole process, timed with
# its start-up, and each run is checked: the converter must write its 1065 points, the others
# must say they read every point of the file (Open3D's count, PCL's and CloudCompare's logs).
# A program that has no command for a format gets a dash; one that runs but refuses the file is
# marked "refus" after its first try, and its reason printed under the table, rather than timed;
# one stopped by the time limit "délai".
# The runs go round the programs in turn, starting each round with the next one, and the median
# is printed with the peak memory (of the command and all its processes) of the largest run.
#
#   bash bench/pairs.sh [--convertir PROGRAMME]... [--cache] [BUILD]
#
# BUILD: the build folder (build by default), whose bench/convertir_formats makes the files.
# --convertir PROGRAMME (or OBJET3D_CONVERTIR): the converter to time, BUILD/tools/convertir_objet
# by default: another build's converter can be timed on the same files. Given again, each one
# is timed in the same rounds, in columns ours, ours2, ours3...: an old and a new converter
# measured under the same load.
# Every figure of the others is kept in BUILD/bench/pairs.cache (OBJET3D_PAIRS_CACHE elsewhere),
# keyed by the file's content, the program and its package's version. --cache takes the others'
# figures from there when it has them (marked "*"), so that only the converter's rows are run
# again: the whole table at 10 M points in a few minutes once the others were measured.
# OBJET3D_BENCH_TAILLES and OBJET3D_BENCH_FORMATS as for convertir_formats (100000 points, every
# format by default); OBJET3D_BENCH_ESSAIS runs a row that many times (5 by default);
# OBJET3D_BENCH_COEURS="a,b" the two processors, by default the two idlest over one second.
# OBJET3D_BENCH_DELAI: the seconds after which a run is stopped and counted a failure (900).
set -euo pipefail
export LC_ALL=C
racine=$(cd "$(dirname "$0")/.." && pwd)

convertisseurs=()
reprendre=0
build=
while [ $# -gt 0 ]; do
    case $1 in
    --convertir)
        [ $# -ge 2 ] || { echo "pairs.sh : --convertir attend un programme" >&2; exit 2; }
        convertisseurs+=("$2")
        shift 2
        ;;
    --cache) reprendre=1; shift ;;
    -h | --help)
        sed -n '/^#   bash/,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'
        exit 0
        ;;
    -*) echo "pairs.sh : option inconnue : $1" >&2; exit 2 ;;
    *)
        [ -z "$build" ] || { echo "pairs.sh : un seul dossier de construction" >&2; exit 2; }
        build=$1
        shift
        ;;
    esac
done
build=${build:-build}
case $build in /*) ;; *) build="$racine/$build" ;; esac
[ ${#convertisseurs[@]} -gt 0 ] || convertisseurs=("${OBJET3D_CONVERTIR:-$build/tools/convertir_objet}")
for ((k = 0; k < ${#convertisseurs[@]}; ++k)); do
    case ${convertisseurs[k]} in /*) ;; *) convertisseurs[k]="$PWD/${convertisseurs[k]}" ;; esac
done
formats_prog="$build/bench/convertir_formats"
for programme in "${convertisseurs[@]}" "$formats_prog"; do
    if [ ! -x "$programme" ] || [ -d "$programme" ]; then
        echo "pairs.sh : $programme manque (make bench-outils le construit)" >&2
        exit 1
    fi
done
cache=${OBJET3D_PAIRS_CACHE:-$build/bench/pairs.cache}
tailles=${OBJET3D_BENCH_TAILLES:-100000}
formats=${OBJET3D_BENCH_FORMATS:-ply,xyz,pcd_ascii,pcd_binaire,pcd_compresse,pts}
essais=${OBJET3D_BENCH_ESSAIS:-5}
delai=${OBJET3D_BENCH_DELAI:-900}
case $essais in '' | *[!0-9]* | 0) echo "pairs.sh : OBJET3D_BENCH_ESSAIS : un nombre de 1 à 99" >&2; exit 2 ;; esac
case $delai in '' | *[!0-9]* | 0) echo "pairs.sh : OBJET3D_BENCH_DELAI : des secondes" >&2; exit 2 ;; esac
feuille=0.1 # the voxels' side for the others, in metres: a few thousand of the 4 m scan's

# The two processors that did the least over one second, from /proc/stat's idle counts.
coeurs_libres() {
    local avant apres
    avant=$(grep '^cpu[0-9]' /proc/stat)
    sleep 1
    apres=$(grep '^cpu[0-9]' /proc/stat)
    paste <(echo "$avant") <(echo "$apres") |
        awk '{ n = NF / 2; print $(n + 5) + $(n + 6) - $5 - $6, substr($1, 4) }' |
        sort -k1,1nr -k2,2n | head -2 | awk '{ print $2 }' | sort -n | paste -sd,
}
coeurs=${OBJET3D_BENCH_COEURS:-$(coeurs_libres)}
case $coeurs in *[!0-9,]* | '') echo "pairs.sh : OBJET3D_BENCH_COEURS : « a,b »" >&2; exit 2 ;; esac

scratch=$(mktemp -d "${TMPDIR:-/tmp}/objet3d-pairs-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

python=/usr/bin/python3
a_open3d=0
[ -x "$python" ] && "$python" -c 'import open3d' 2>/dev/null && a_open3d=1
a_pcl=0
command -v pcl_voxel_grid >/dev/null && a_pcl=1
a_cc=0
command -v CloudCompare >/dev/null && a_cc=1

# The package a program comes from, with its version: part of the cache's key.
version() {
    local paquet
    case $1 in
    open3d) paquet=python3-open3d ;;
    pcl) paquet=pcl-tools ;;
    cloudcompare) paquet=cloudcompare ;;
    esac
    dpkg-query -W -f='${Package}=${Version}' "$paquet" 2>/dev/null || echo "$paquet=?"
}

# The command a program runs on a file, in the scratch folder; empty when it has none. Each one
# writes what says how many points it read to the scratch folder's "journal".
commande() {
    local programme=$1 entree=$2 format=$3
    case $programme in
    ours*)
        local k=${programme#ours}
        printf '%q %q %q' "${convertisseurs[${k:-1} - 1]}" "$entree" "$scratch/voiture1.txt"
        ;;
    open3d)
        [ $a_open3d = 1 ] || return 0
        printf '%q -c %q %q %q %q >%q' "$python" 'import sys, open3d as o3d
o3d.utility.set_verbosity_level(o3d.utility.VerbosityLevel.Error)
p = o3d.io.read_point_cloud(sys.argv[1])
o3d.io.write_point_cloud(sys.argv[2], p.voxel_down_sample(float(sys.argv[3])))
print(len(p.points))' \
            "$entree" "$scratch/open3d.ply" "$feuille" "$scratch/journal"
        ;;
    pcl)
        [ $a_pcl = 1 ] || return 0
        local grille="pcl_voxel_grid %q %q -leaf $feuille,$feuille,$feuille >%q"
        case $format in
        pcd_*) printf "$grille" "$entree" "$scratch/pcl.pcd" "$scratch/journal" ;;
        ply) printf "pcl_ply2pcd %q %q >/dev/null && $grille" "$entree" "$scratch/pcl_in.pcd" \
            "$scratch/pcl_in.pcd" "$scratch/pcl.pcd" "$scratch/journal" ;;
        xyz) printf "pcl_xyz2pcd %q %q >/dev/null && $grille" "$entree" "$scratch/pcl_in.pcd" \
            "$scratch/pcl_in.pcd" "$scratch/pcl.pcd" "$scratch/journal" ;;
        esac
        ;;
    cloudcompare)
        [ $a_cc = 1 ] || return 0
        # It writes its result beside the input: the input is a link in a folder of its own.
        # One save only, in text (its automatic save after each step is off).
        mkdir -p "$scratch/cc"
        ln -sf "$entree" "$scratch/cc/entree.${entree##*.}"
        printf 'QT_QPA_PLATFORM=offscreen CloudCompare -SILENT -NO_TIMESTAMP -AUTO_SAVE OFF -O %q -SS SPATIAL %s -C_EXPORT_FMT ASC -SAVE_CLOUDS >%q' \
            "$scratch/cc/entree.${entree##*.}" "$feuille" "$scratch/journal"
        ;;
    esac
}

# Whether the run just made read the n points of the file and wrote its result.
verifier() {
    local programme=$1 n=$2 journal="$scratch/journal"
    case $programme in
    ours*) [ "$(wc -l 2>/dev/null <"$scratch/voiture1.txt")" = 1065 ] ;;
    open3d) [ "$(tail -n 1 "$journal")" = "$n" ] && [ -s "$scratch/open3d.ply" ] ;;
    pcl) grep -q "^> Loading .*: $n points\]" "$journal" && [ -s "$scratch/pcl.pcd" ] ;;
    cloudcompare)
        grep -q "^Found one cloud with $n points" "$journal" &&
            ls "$scratch"/cc/entree_SUBSAMPLED.asc >/dev/null 2>&1
        ;;
    esac
}

# One run, checked: "seconds peak_kB", "délai" when it was stopped, or "refus" (the reason in the
# scratch folder's "raison").
mesurer() {
    local programme=$1 ligne=$2 n=$3 t0 t1 statut=0
    rm -f "$scratch/journal" "$scratch/voiture1.txt" "$scratch"/open3d.ply "$scratch"/pcl*.pcd \
        "$scratch"/cc/entree_*
    t0=$EPOCHREALTIME
    timeout "$delai" /usr/bin/time -f '%M' -o "$scratch/temps" \
        taskset -c "$coeurs" bash -c "$ligne" >/dev/null 2>"$scratch/erreurs" || statut=$?
    if [ $statut = 0 ] && verifier "$programme" "$n"; then
        t1=$EPOCHREALTIME
        echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }') $(tail -n 1 "$scratch/temps")"
    else
        # The last line that says something: the program's own reason, most often.
        cat "$scratch/erreurs" "$scratch/journal" 2>/dev/null | grep -v '^Command exited' |
            grep -i -E 'error|erreur|can.t|unable|fail|invalid|unknown' | tail -n 1 |
            cut -c1-160 >"$scratch/raison" || true
        [ -s "$scratch/raison" ] ||
            tail -n 1 "$scratch/erreurs" 2>/dev/null | cut -c1-160 >"$scratch/raison" || true
        if [ ! -s "$scratch/raison" ]; then
            case $statut in
            0) echo "il n'a pas lu tout le fichier, sans rien dire" ;;
            124) echo "arrêté après $delai s" ;;
            *) echo "statut $statut, sans rien dire" ;;
            esac >"$scratch/raison"
        fi
        if [ $statut = 124 ]; then echo délai; else echo refus; fi
    fi
}

# The cache: one line a measure, tab-separated: file's fingerprint, program and version, then
# the median in seconds (or "refus"), the peak in MB, the runs, the processors and the date.
lire_cache() {
    [ -f "$cache" ] || return 0
    awk -F'\t' -v e="$1" -v p="$2" '$1 == e && $2 == p { l = $3 "\t" $4 "\t" $8 } END { if (l != "") print l }' "$cache"
}
ecrire_cache() {
    mkdir -p "$(dirname "$cache")"
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$essais" "$coeurs" \
        "$(date -u '+%Y-%m-%d %H:%M')" "${5:-}" >>"$cache"
}

programmes=(ours)
for ((k = 2; k <= ${#convertisseurs[@]}; ++k)); do programmes+=("ours$k"); done
programmes+=(open3d pcl cloudcompare)
declare -A versions=()
for p in open3d pcl cloudcompare; do versions[$p]=$(version "$p"); done
printf '# %s, %s, %s processeurs, charge %s ; sur les processeurs %s, médiane de %s\n' \
    "$(date -u '+%Y-%m-%d %H:%M UTC')" "$(uname -sm)" "$(nproc --all)" \
    "$(cut -d' ' -f1 /proc/loadavg)" "$coeurs" "$essais"
printf '# %s : %s\n' "${programmes[0]}" "${convertisseurs[0]}"
for ((k = 2; k <= ${#convertisseurs[@]}; ++k)); do
    printf '# %s : %s\n' "ours$k" "${convertisseurs[k - 1]}"
done
printf '# %s %s %s\n' "${versions[open3d]}" "${versions[pcl]}" \
    "${versions[cloudcompare]}"
[ $reprendre = 0 ] || printf '# * : mesure reprise de %s\n' "$cache"
printf '%-14s %9s' format points
for p in "${programmes[@]}"; do printf ' %13s %7s' "$p" Mo; done
printf ' %7s\n' charge
raisons=()
statut=0
IFS=, read -r -a liste_tailles <<<"$tailles"
IFS=, read -r -a liste_formats <<<"$formats"
for n in "${liste_tailles[@]}"; do
    for format in "${liste_formats[@]}"; do
        rm -f "$scratch"/scan*
        if ! OBJET3D_BENCH_TAILLES=$n OBJET3D_BENCH_FORMATS=$format "$formats_prog" --generer "$scratch"; then
            echo "pairs.sh : $format de $n points : le fichier n'a pas pu être fait" >&2
            exit 1
        fi
        entree=$(ls "$scratch"/scan"${n}"_"${format}".*)
        empreinte="$format $n $(b2sum -l 128 "$entree" | cut -d' ' -f1)"
        declare -A temps=() memoire=() lignes=() repris=()
        for p in "${programmes[@]}"; do
            lignes[$p]=$(commande "$p" "$entree" "$format")
            if [ $reprendre = 1 ] && [ "${p#ours}" = "$p" ] && [ -n "${lignes[$p]}" ]; then
                trouve=$(lire_cache "$empreinte" "${versions[$p]}")
                if [ -n "$trouve" ]; then
                    IFS=$'\t' read -r temps[$p] memoire[$p] raison <<<"$trouve"
                    repris[$p]='*'
                    case ${temps[$p]} in refus | délai) raisons+=("${temps[$p]} : $p, $format de $n points : $raison") ;; esac
                    lignes[$p]=""
                fi
            fi
        done
        for ((essai = 0; essai < essais; ++essai)); do
            for ((k = 0; k < ${#programmes[@]}; ++k)); do
                p=${programmes[$(((essai + k) % ${#programmes[@]}))]}
                [ -n "${lignes[$p]}" ] || continue
                read -r s kb <<<"$(mesurer "$p" "${lignes[$p]}" "$n")"
                if { [ "$s" = refus ] || [ "$s" = délai ]; } && [ "${p#ours}" != "$p" ]; then
                    # The converter's own failure is no refusal: the run says so and fails.
                    lignes[$p]=""
                    temps[$p]=échec
                    raisons+=("échec : $p, $format de $n points : $(cat "$scratch/raison")")
                    statut=1
                    continue
                fi
                if [ "$s" = refus ] || [ "$s" = délai ]; then
                    lignes[$p]=""
                    temps[$p]=$s
                    raison=$(cat "$scratch/raison")
                    raisons+=("$s : $p, $format de $n points : $raison")
                    ecrire_cache "$empreinte" "${versions[$p]}" "$s" - "$raison"
                    continue
                fi
                temps[$p]+="$s "
                if [ -z "${memoire[$p]:-}" ] || [ "$kb" -gt "${memoire[$p]}" ]; then memoire[$p]=$kb; fi
            done
        done
        printf '%-14s %9s' "$format" "$n"
        for p in "${programmes[@]}"; do
            # printf pads bytes: an accent takes one more.
            if [ "${temps[$p]:-}" = échec ]; then
                printf ' %14s %7s' échec -
            elif [ "${temps[$p]:-}" = délai ]; then
                printf ' %14s %7s' "délai${repris[$p]:-}" -
            elif [ "${temps[$p]:-}" = refus ]; then
                printf ' %13s %7s' "refus${repris[$p]:-}" -
            elif [ -z "${temps[$p]:-}" ]; then
                printf ' %13s %7s' - -
            elif [ -n "${repris[$p]:-}" ]; then
                printf ' %13s %7s' "${temps[$p]}s*" "${memoire[$p]}"
            else
                med=$(tr ' ' '\n' <<<"${temps[$p]}" | grep . | sort -g |
                    awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
                mo=$((memoire[$p] / 1024))
                printf ' %12ss %7d' "$med" "$mo"
                [ "${p#ours}" != "$p" ] || ecrire_cache "$empreinte" "${versions[$p]}" "$med" "$mo"
            fi
        done
        printf ' %7s\n' "$(cut -d' ' -f1 /proc/loadavg)"
        unset temps memoire lignes repris
    done
done
rm -f "$scratch"/scan*
for r in "${raisons[@]}"; do printf '# %s\n' "$r"; done
exit $statut
