#!/usr/bin/env bash
# The converter beside the programs a user could thin a cloud with instead, on the same files
# and the same two processors: Open3D (python3-open3d: read, voxel grid, write), PCL (pcl-tools:
# pcl_voxel_grid, after pcl_ply2pcd or pcl_xyz2pcd for PLY and XYZ) and CloudCompare (its
# command line: open, spatial subsampling, save). Each one that is not installed, or that does
# not read a format, gets a dash. Every command is a whole process, timed with its start-up;
# the runs go round the programs in turn, 5 times, and the median is printed with the peak
# memory of the largest run.
#
#   bash bench/pairs.sh [BUILD]      (BUILD: the build folder, build by default)
#
# OBJET3D_BENCH_TAILLES, OBJET3D_BENCH_FORMATS and OBJET3D_BENCH_COEURS as for convertir_formats
# (100000 points, every format, processors 0 and 1 by default).
set -euo pipefail
export LC_ALL=C
racine=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build="$racine/$build" ;; esac
convertir="$build/tools/convertir_objet"
formats_prog="$build/bench/convertir_formats"
for programme in "$convertir" "$formats_prog"; do
    if [ ! -x "$programme" ]; then
        echo "pairs.sh : $programme manque (make bench-outils le construit)" >&2
        exit 1
    fi
done
coeurs=${OBJET3D_BENCH_COEURS:-0,1}
tailles=${OBJET3D_BENCH_TAILLES:-100000}
formats=${OBJET3D_BENCH_FORMATS:-ply,xyz,pcd_ascii,pcd_binaire,pcd_compresse,pts}
feuille=0.1 # the voxels' side for the others, in metres: a few thousand of the 4 m scan's

scratch=$(mktemp -d "${TMPDIR:-/tmp}/objet3d-pairs-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

python=/usr/bin/python3
a_open3d=0
[ -x "$python" ] && "$python" -c 'import open3d' 2>/dev/null && a_open3d=1
a_pcl=0
command -v pcl_voxel_grid >/dev/null && a_pcl=1
a_cc=0
command -v CloudCompare >/dev/null && a_cc=1

# The command a program runs on a file, in the scratch folder; empty when it cannot.
commande() {
    local programme=$1 entree=$2 format=$3
    case $programme in
    ours) printf '%q %q %q' "$convertir" "$entree" "$scratch/voiture1.txt" ;;
    open3d)
        [ $a_open3d = 1 ] || return 0
        printf '%q -c %q %q %q %q' "$python" 'import sys, open3d as o3d
o3d.utility.set_verbosity_level(o3d.utility.VerbosityLevel.Error)
p = o3d.io.read_point_cloud(sys.argv[1])
o3d.io.write_point_cloud(sys.argv[2], p.voxel_down_sample(float(sys.argv[3])))' \
            "$entree" "$scratch/open3d.ply" "$feuille"
        ;;
    pcl)
        [ $a_pcl = 1 ] || return 0
        local grille="pcl_voxel_grid %q %q -leaf $feuille,$feuille,$feuille"
        case $format in
        pcd_*) printf "$grille" "$entree" "$scratch/pcl.pcd" ;;
        ply) printf "pcl_ply2pcd %q %q && $grille" "$entree" "$scratch/pcl_in.pcd" \
            "$scratch/pcl_in.pcd" "$scratch/pcl.pcd" ;;
        xyz) printf "pcl_xyz2pcd %q %q && $grille" "$entree" "$scratch/pcl_in.pcd" \
            "$scratch/pcl_in.pcd" "$scratch/pcl.pcd" ;;
        esac
        ;;
    cloudcompare)
        [ $a_cc = 1 ] || return 0
        case $format in
        ply | xyz | pts)
            # Its file goes beside the input: the input is a link in a folder of its own.
            mkdir -p "$scratch/cc"
            ln -sf "$entree" "$scratch/cc/entree.${entree##*.}"
            printf 'QT_QPA_PLATFORM=offscreen CloudCompare -SILENT -NO_TIMESTAMP -O %q -SS SPATIAL %s -C_EXPORT_FMT ASC -SAVE_CLOUDS' \
                "$scratch/cc/entree.${entree##*.}" "$feuille"
            ;;
        esac
        ;;
    esac
}

# One run: "seconds peak_kB", or "echec".
mesurer() {
    local ligne=$1
    if /usr/bin/time -f '%e %M' -o "$scratch/temps" taskset -c "$coeurs" bash -c "$ligne" \
        >/dev/null 2>"$scratch/erreurs"; then
        cat "$scratch/temps"
    else
        echo echec
    fi
}

programmes=(ours open3d pcl cloudcompare)
printf '# %s, %s, %s processeurs, charge %s ; sur les processeurs %s, médiane de 5\n' \
    "$(date -u '+%Y-%m-%d %H:%M UTC')" "$(uname -sm)" "$(nproc --all)" \
    "$(cut -d' ' -f1 /proc/loadavg)" "$coeurs"
printf '%-14s %9s' format points
for p in "${programmes[@]}"; do printf ' %13s %7s' "$p" Mo; done
printf '\n'
IFS=, read -r -a liste_tailles <<<"$tailles"
IFS=, read -r -a liste_formats <<<"$formats"
for n in "${liste_tailles[@]}"; do
    for format in "${liste_formats[@]}"; do
        OBJET3D_BENCH_TAILLES=$n OBJET3D_BENCH_FORMATS=$format "$formats_prog" --generer "$scratch"
        entree=$(ls "$scratch"/scan"${n}"_"${format}".*)
        declare -A temps=() memoire=() lignes=()
        for p in "${programmes[@]}"; do lignes[$p]=$(commande "$p" "$entree" "$format"); done
        for essai in 1 2 3 4 5; do
            for p in "${programmes[@]}"; do
                [ -n "${lignes[$p]}" ] || continue
                read -r s kb <<<"$(mesurer "${lignes[$p]}")"
                if [ "$s" = echec ]; then
                    lignes[$p]=""
                    temps[$p]=echec
                    continue
                fi
                temps[$p]+="$s "
                if [ -z "${memoire[$p]:-}" ] || [ "$kb" -gt "${memoire[$p]}" ]; then memoire[$p]=$kb; fi
            done
        done
        printf '%-14s %9s' "$format" "$n"
        for p in "${programmes[@]}"; do
            if [ "${temps[$p]:-}" = echec ]; then
                printf ' %13s %7s' échec -
            elif [ -z "${temps[$p]:-}" ]; then
                printf ' %13s %7s' – –
            else
                med=$(tr ' ' '\n' <<<"${temps[$p]}" | grep . | sort -g | sed -n 3p)
                printf ' %12ss %7d' "$med" $((memoire[$p] / 1024))
            fi
        done
        printf '\n'
        rm -f "$entree"
        unset temps memoire lignes
    done
done
