"""The point clouds the browser tests give the page where Debian ships no real file of the format:
a torus scanned on a grid, written as PCD (text, with the missing returns of a scanner as NaN),
XYZ, PTS and LAS, as the converter's own tests write theirs; and binary PLY clouds of a real range
scan's points, the Stanford bunny's vertices: once, and thirty copies side by side, about a million
points (the one real binary PLY cloud Debian ships here, assimp's pond.0.ply, is cut short and
garbled after its 626th point).
"""

import math
import struct


def tore(n_tour=60, n_section=40):
    """Points on a torus about z, each distinct: more than the converter's 1065."""
    points = []
    for i in range(n_tour):
        for j in range(n_section):
            u, v = 2 * math.pi * i / n_tour, 2 * math.pi * j / n_section
            r = 3 + math.cos(v)
            points.append((r * math.cos(u), r * math.sin(u), math.sin(v)))
    return points


def ecrire_pcd(chemin, points, manques_tous=200):
    """A text PCD with a NaN point after every `manques_tous` points; returns how many."""
    lignes = []
    manques = 0
    for k, p in enumerate(points):
        lignes.append("%.6f %.6f %.6f" % p)
        if k % manques_tous == 0:
            lignes.append("nan nan nan")
            manques += 1
    n = len(lignes)
    with open(chemin, "w") as f:
        f.write("# .PCD v0.7\nVERSION 0.7\nFIELDS x y z\nSIZE 4 4 4\nTYPE F F F\nCOUNT 1 1 1\n"
                f"WIDTH {n}\nHEIGHT 1\nVIEWPOINT 0 0 0 1 0 0 0\nPOINTS {n}\nDATA ascii\n")
        f.write("\n".join(lignes) + "\n")
    return manques


def ecrire_xyz(chemin, points):
    """x y z and a colour a line, as scanners' exports have it."""
    with open(chemin, "w") as f:
        for x, y, z in points:
            f.write("%.5f %.5f %.5f 200 180 %d\n" % (x, y, z, int(100 + 50 * z)))


def ecrire_pts(chemin, points):
    """Two blocks, each after its count line, intensity and colour after x y z."""
    moitie = len(points) // 2
    with open(chemin, "w") as f:
        for bloc in (points[:moitie], points[moitie:]):
            f.write(f"{len(bloc)}\n")
            for x, y, z in bloc:
                f.write("%.4f %.4f %.4f -1024 128 128 128\n" % (x, y, z))


def ecrire_las(chemin, points, echelle=0.001, decalage=(500000.0, 4000000.0, 100.0)):
    """LAS 1.2, point format 0, in survey coordinates: millimetre integers about a far origin."""
    entete = bytearray(227)
    entete[0:4] = b"LASF"
    entete[24], entete[25] = 1, 2
    entete[26:40] = b"objet3d essais"
    struct.pack_into("<HIIBHI", entete, 94, 227, 227, 0, 0, 20, len(points))
    struct.pack_into("<I", entete, 111, len(points))
    struct.pack_into("<3d3d", entete, 131, echelle, echelle, echelle, *decalage)
    entiers = [tuple(round(c / echelle) for c in p) for p in points]
    haut = [max(e[a] for e in entiers) * echelle + decalage[a] for a in range(3)]
    bas = [min(e[a] for e in entiers) * echelle + decalage[a] for a in range(3)]
    struct.pack_into("<6d", entete, 179, haut[0], bas[0], haut[1], bas[1], haut[2], bas[2])
    with open(chemin, "wb") as f:
        f.write(entete)
        for e in entiers:
            f.write(struct.pack("<3i", *e) + bytes(8))


def ply_du_scan(source_obj, chemin, copies=1):
    """The vertices of the OBJ `source_obj` (a range scan's, as the Stanford bunny's are) as a
    binary little-endian PLY cloud of float x y z and a colour by height, `copies` times side by
    side along x; returns how many points it holds."""
    sommets = []
    with open(source_obj) as f:
        for ligne in f:
            if ligne.startswith("v "):
                sommets.append(tuple(float(c) for c in ligne.split()[1:4]))
    bas = [min(p[a] for p in sommets) for a in range(3)]
    haut = [max(p[a] for p in sommets) for a in range(3)]
    largeur = (haut[0] - bas[0]) * 1.05
    enregistrement = struct.Struct("<3f3B")
    n = len(sommets) * copies
    with open(chemin, "wb") as f:
        f.write(("ply\nformat binary_little_endian 1.0\ncomment made from %s\n"
                 "element vertex %d\nproperty float x\nproperty float y\nproperty float z\n"
                 "property uchar red\nproperty uchar green\nproperty uchar blue\nend_header\n"
                 % (source_obj.rsplit("/", 1)[-1], n)).encode("ascii"))
        for c in range(copies):
            f.write(b"".join(
                enregistrement.pack(x + c * largeur, y, z, 90,
                                    int(255 * (y - bas[1]) / (haut[1] - bas[1])), 200)
                for x, y, z in sommets))
    return n
