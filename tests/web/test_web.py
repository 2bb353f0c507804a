"""The web build of the viewer in headless Chromium, driven through the DevTools protocol with
the keys as Chromium reports them, its canvas checked against the end-to-end tests' model of the
frames (tests/e2e/modele.*, through modele_web).

  test_web.py --web BUILD_WEB --modele MODELE_WEB --donnees DATA --chromium CHROMIUM --echecs DIR
              [--convertir CONVERTIR_OBJET]

The user's own object is checked against the Linux converter of the same build, CONVERTIR_OBJET:
without it those tests are skipped.
"""

import argparse
import base64
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from navigateur import Chromium, Serveur  # noqa: E402
import nuages  # noqa: E402

ARGS = None
TITRE = "Kelvarne - Objet 3D"


class Modele:
    """modele_web, one command a line, one answer a line."""

    def __init__(self, dossier, donnees=None):
        os.makedirs(ARGS.echecs, exist_ok=True)
        self.toile = os.path.join(dossier, "toile.rgba")
        self.p = subprocess.Popen([ARGS.modele, donnees or ARGS.donnees, ARGS.echecs],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def __call__(self, ligne):
        self.p.stdin.write(ligne + "\n")
        self.p.stdin.flush()
        reponse = self.p.stdout.readline().strip()
        if reponse.startswith("erreur") or not reponse:
            raise RuntimeError(f"modele_web: {ligne}: {reponse}")
        return reponse

    def avec_toile(self, octets, commande):
        with open(self.toile, "wb") as f:
            f.write(octets)
        return self(commande.replace("TOILE", self.toile))

    def fermer(self):
        self.p.stdin.close()
        self.p.wait()
        self.p.stdout.close()


class Navigateur(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.journal = tempfile.TemporaryFile()
        cls.chromium = Chromium(ARGS.chromium, cls.journal)
        cls.serveur = Serveur(ARGS.web)

    @classmethod
    def tearDownClass(cls):
        cls.chromium.fermer()
        cls.serveur.fermer()

    def setUp(self):
        self.dossier = tempfile.TemporaryDirectory()
        self.page = self.chromium.onglet()
        # What a test before kept in the browser's storage (the user's car) is not this one's.
        self.page.appeler("Storage.clearDataForOrigin",
                          {"origin": self.serveur.url.rstrip("/"), "storageTypes": "all"})
        self.modele = Modele(self.dossier.name)

    def tearDown(self):
        self.modele.fermer()
        self.page.fermer()
        self.dossier.cleanup()

    def onglet_neuf(self):
        self.page.fermer()
        self.page = self.chromium.onglet()

    def ouvrir(self, avant=None):
        if avant:
            self.page.avant_chaque_page(avant)
        self.page.aller(self.serveur.url + "index.html")

    def demarrer(self):
        """The page loaded (again, in the same tab) and its first frame shown."""
        self.page.evaluer("window.precedente = true")
        self.ouvrir()
        self.assertTrue(self.page.attendre("!window.precedente && (Module.images | 0) >= 1"),
                        "no frame shown")

    def apres(self, images):
        """Waits for `images` more frames than now."""
        n = self.page.images() + images
        if not self.page.attendre(f"(Module.images | 0) >= {n}"):
            self.fail(f"the viewer stopped showing frames: {self.messages()!r}")

    def stable(self, essais=40):
        """The canvas once two readings three frames apart agree."""
        avant = self.page.toile()
        for _ in range(essais):
            self.apres(3)
            maintenant = self.page.toile()
            if maintenant == avant:
                return maintenant
            avant = maintenant
        self.fail("the canvas never came to rest")

    def montre(self, nom, modele=None):
        """After a tap: the frames that took its press and release are shown, and the canvas is
        the model's picture, pixel for pixel."""
        self.apres(2)
        reponse = (modele or self.modele).avec_toile(self.stable(), f"comparer TOILE {nom}")
        self.assertEqual(reponse, "ecarts 0", nom)

    def fin(self):
        self.assertTrue(self.page.attendre("document.body.dataset.fin !== undefined"),
                        "the viewer did not end")
        return self.page.evaluer("document.body.dataset.fin")

    def messages(self):
        return self.page.evaluer("document.getElementById('messages').textContent")


class Touches(Navigateur):
    def test_start_up_frame_is_the_model_pixel_for_pixel(self):
        self.demarrer()
        self.assertEqual(self.page.evaluer("document.title"), TITRE)
        print(f"\n  first frame {self.page.evaluer('Module.premiereImageMs'):.0f} ms after the "
              "page's script started", file=sys.stderr)
        self.montre("depart")
        self.assertEqual(self.messages(), "")

    def parcours(self, pave):
        """Every key of the key table, in steps whose pictures the model gives. `pave` names the
        keypad keys as sent with NumLock on ("") or off ("/sans")."""
        kp = lambda n: f"KP_{n}{pave}"  # noqa: E731
        # A key, then what it did to the model; or a toggle that runs the scene for some frames
        # and the model steps the picture is to be found among.
        etapes = [
            ("Right", ["deplacer cube 4 0 0"]), ("Up", ["deplacer cube 0 -4 0"]),
            ("a", ["deplacer cube 0 0 4"]), ("Left", ["deplacer cube -4 0 0"]),
            ("Down", ["deplacer cube 0 4 0"]), ("z", ["deplacer cube 0 0 -4"]),
            ("c", []), ("h", ["transformer sphere 2"]), ("j", ["transformer sphere 0.5"]),
            ("Left", ["deplacer sphere -4 0 0"]),
            ("c", []), ("h", ["transformer pyramide 2"]), ("j", ["transformer pyramide 0.5"]),
            (kp("Decimal"), ["traces on"]), ("Up", ["deplacer pyramide 0 -4 0"]),
            ("Right", ["deplacer pyramide 4 0 0"]),
            (kp(0), ["reinitialiser"]),
            (kp(7), ["pas x 1"]), (kp(7), ["pas x 1"]), (kp(8), ["pas x -1"]),
            ("tourne", kp(9), "tourner x"),
            (kp(4), ["pas y 1"]), (kp(5), ["pas y -1"]), (kp(5), ["pas y -1"]),
            ("tourne", kp(6), "tourner y"),
            (kp(1), ["pas z 1"]), (kp(2), ["pas z -1"]), (kp(1), ["pas z 1"]),
            ("tourne", kp(3), "tourner z"),
            ("v", []), ("tourne", "space", "forme pyramide cube"),
        ]
        self.demarrer()
        self.montre("depart")
        for n, e in enumerate(etapes):
            nom = f"{n:02d}-{e[1] if e[0] == 'tourne' else e[0]}".replace("/", "-")
            if e[0] == "tourne":
                # Switched on for a few frames, then off: some whole number of steps.
                self.page.taper(e[1])
                self.apres(6)
                self.page.taper(e[1])
                self.apres(2)
                reponse = self.modele.avec_toile(self.stable(), f"chercher TOILE {nom} 400 {e[2]}")
                self.assertRegex(reponse, r"^etapes [1-9]", nom)
            else:
                self.page.taper(e[0])
                for commande in e[1]:
                    self.modele(commande)
                self.montre(nom)

        # Return: the explosion is seeded from the clock, so only that it ran and stopped.
        avant = self.page.toile()
        self.page.taper("Return")
        self.apres(4)
        self.page.taper("Return")
        self.apres(2)
        self.assertNotEqual(self.stable(), avant, "Return did not explode the selection")

        self.page.taper("Escape")
        self.assertEqual(self.fin(), "0")
        self.assertIn("has ended", self.page.evaluer("document.getElementById('etat').textContent"))
        n = self.page.images()
        self.page.evaluer("new Promise(ok => setTimeout(ok, 300))")
        self.assertEqual(self.page.images(), n, "frames after Escape")
        self.assertEqual(self.messages(), "")

    def test_every_key_with_numlock_on(self):
        self.parcours("")

    def test_every_key_with_numlock_off(self):
        self.parcours("/sans")

    def test_a_held_key_acts_every_frame_until_its_release_and_repeats_are_dropped(self):
        self.demarrer()
        self.page.touche("Right", bas=True)
        debut = self.page.images()
        self.apres(8)
        # What the browser sends while a key stays down: repeated key-downs, faster than frames.
        for _ in range(20):
            self.page.touche("Right", bas=True, repetition=True)
        self.apres(4)
        self.page.touche("Right", bas=False)
        fin = self.page.images()
        ecran = self.stable()
        reponse = self.modele.avec_toile(ecran, "chercher TOILE tenue 400 deplacer cube 4 0 0")
        self.assertRegex(reponse, r"^etapes \d+$")
        pas = int(reponse.split()[1])
        # One move in each frame from the press to the release, give or take the frames that
        # may pass between a key's dispatch and the reading of the frame count; the twenty
        # repeats, taken one a frame, would add twenty.
        self.assertLessEqual(abs(pas - (fin - debut)), 4,
                             f"{pas} moves in {fin - debut} frames held")


class Page(Navigateur):
    def test_a_missing_car_file_is_named_on_the_page_and_ends_with_status_one(self):
        cas = [(["voiture2.txt"], "voiture2.txt"), (["voiture1.txt", "voiture2.txt"], "voiture1.txt")]
        for absents, nomme in cas:
            with self.subTest(absents=absents):
                self.onglet_neuf()
                retirer = "".join(f"Module.FS.unlink('/{f}');" for f in absents)
                self.ouvrir("window.Module = {onRuntimeInitialized: () => {%s}};" % retirer)
                self.assertEqual(self.fin(), "1")
                message = f"Impossible d'ouvrir le fichier {nomme}"
                self.assertEqual(self.messages(), message + "\n")
                self.assertIn(("error", message), self.page.console)
                self.assertEqual(self.page.images(), 0)

    def test_a_reset_without_voiture1_ends_with_status_one(self):
        self.demarrer()
        self.page.evaluer("Module.FS.unlink('/voiture1.txt')")
        self.page.taper("KP_0")
        self.assertEqual(self.fin(), "1")
        self.assertEqual(self.messages(), "Impossible d'ouvrir le fichier voiture1.txt\n")

    def test_full_screen_scales_the_canvas_sharp(self):
        self.demarrer()
        centre = self.page.evaluer(
            "(() => { const r = document.getElementById('plein-ecran').getBoundingClientRect();"
            " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        for t in ("mousePressed", "mouseReleased"):
            self.page.appeler("Input.dispatchMouseEvent", {"type": t, "x": centre[0],
                                                          "y": centre[1], "button": "left",
                                                          "clickCount": 1})
        self.assertTrue(self.page.attendre("document.fullscreenElement === Module.canvas"))
        self.assertEqual(self.page.evaluer("getComputedStyle(Module.canvas).imageRendering"),
                         "pixelated")


ASSIMP = "/usr/share/assimp/models/"  # assimp-testmodels
LAPIN = "/usr/share/glmark2/models/bunny.obj"  # glmark2-data
CAMION = ASSIMP + "glTF/CesiumMilkTruck/"
MOTEUR = ASSIMP + "glTF2/draco/"
CARS = ("voiture1.txt", "voiture2.txt")
ETAT = "document.getElementById('objet-etat').textContent"


class Objet(Navigateur):
    """The user's own object: files given to the page, converted in it, shown as the car and kept
    across reloads, against the Linux converter of the same build."""

    @classmethod
    def setUpClass(cls):
        if not ARGS.convertir:
            raise unittest.SkipTest("no Linux converter given (--convertir)")
        if not os.path.exists(os.path.join(ARGS.web, "conversion.js")):
            raise unittest.SkipTest("the page was built without its converter (offline)")
        manquants = [f for f in (LAPIN, CAMION, MOTEUR) if not os.path.exists(f)]
        if manquants:
            raise unittest.SkipTest(f"missing {manquants}: bash scripts/install-deps.sh outils")
        super().setUpClass()
        cls.nuages = tempfile.TemporaryDirectory()
        d = cls.nuages.name
        tore = nuages.tore()
        nuages.ecrire_pcd(d + "/scan.pcd", tore)
        nuages.ecrire_xyz(d + "/scan.xyz", tore)
        nuages.ecrire_pts(d + "/scan.pts", tore)
        nuages.ecrire_las(d + "/scan.las", tore)
        nuages.ply_du_scan(LAPIN, d + "/lapin.ply")
        nuages.ply_du_scan(LAPIN, d + "/grand.ply", 30)
        cls.linux_vus = {}

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.nuages.cleanup()

    def fixture(self, nom):
        return os.path.join(self.nuages.name, nom)

    def linux(self, modele):
        """What the Linux converter makes of a file: the two cars' bytes and its lines on
        standard error (a refusal's, or the remarks beside a car). Run from the file's folder on
        its name, so that its lines name the file as the page's do."""
        if modele not in self.linux_vus:
            dossier, nom = os.path.split(modele)
            sortie = tempfile.mkdtemp(dir=self.dossier.name)
            voitures, lignes = [], []
            for n, car in zip(("1", "2"), CARS):
                r = subprocess.run([ARGS.convertir, "--modele", n, nom, os.path.join(sortie, car)],
                                   cwd=dossier, stdin=subprocess.DEVNULL, capture_output=True,
                                   env=dict(os.environ, LC_ALL="C.UTF-8"), timeout=120)
                lignes = r.stderr.decode().splitlines()
                voitures.append(None)
                if r.returncode == 0:
                    with open(os.path.join(sortie, car), "rb") as f:
                        voitures[-1] = f.read()
            self.linux_vus[modele] = (voitures, lignes)
        return self.linux_vus[modele]

    def donner(self, chemins, voie):
        """Files given to the page: chosen with the file input, or dropped on the canvas."""
        self.page.evaluer(f"{ETAT} = ''")
        if voie == "choix":
            racine = self.page.appeler("DOM.getDocument")["root"]["nodeId"]
            n = self.page.appeler("DOM.querySelector",
                                  {"nodeId": racine, "selector": "#fichiers"})["nodeId"]
            self.page.appeler("DOM.setFileInputFiles", {"nodeId": n, "files": chemins})
        else:
            d = {"items": [], "files": chemins, "dragOperationsMask": 1}
            for t in ("dragEnter", "dragOver", "drop"):
                self.page.appeler("Input.dispatchDragEvent",
                                  {"type": t, "x": 512, "y": 384, "data": d})

    def issue(self, limite=60):
        """The page's line once the conversion has ended, and a car shown has been stored."""
        fini = (f"{ETAT} && !/^(Reading|Converting) /.test({ETAT}) && (!/^Your car: /.test({ETAT})"
                f" || /, kept in this browser\\.|storage refused/.test({ETAT}))")
        self.assertTrue(self.page.attendre(fini, limite), self.page.evaluer(ETAT))
        return self.page.evaluer(ETAT)

    def remarques(self):
        return self.page.evaluer("document.getElementById('objet-remarques').textContent")

    def voitures(self):
        """The two car files in the page's file system, byte for byte."""
        lire = ("(() => { const o = Module.FS.readFile('/%s'); let s = '';"
                " for (let i = 0; i < o.length; i += 0x8000)"
                " s += String.fromCharCode.apply(null, o.subarray(i, i + 0x8000));"
                " return btoa(s); })()")
        return [base64.b64decode(self.page.evaluer(lire % f)) for f in CARS]

    def fournies(self):
        octets = []
        for car in CARS:
            with open(os.path.join(ARGS.donnees, car), "rb") as f:
                octets.append(f.read())
        return octets

    def modele_de(self, voitures, reinitialise=True):
        """The model of a scene built on these two car files, and reset (keypad 0) unless
        `reinitialise` is false."""
        dossier = tempfile.mkdtemp(dir=self.dossier.name)
        for f, octets in zip(CARS, voitures):
            with open(os.path.join(dossier, f), "wb") as sortie:
                sortie.write(octets)
        m = Modele(dossier, dossier)
        self.addCleanup(m.fermer)
        if reinitialise:
            m("reinitialiser")
        return m

    def cliquer(self, identifiant):
        centre = self.page.evaluer(
            "(() => { const r = document.getElementById('%s').getBoundingClientRect();"
            " return [r.x + r.width / 2, r.y + r.height / 2]; })()" % identifiant)
        for t in ("mousePressed", "mouseReleased"):
            self.page.appeler("Input.dispatchMouseEvent", {"type": t, "x": centre[0],
                                                          "y": centre[1], "button": "left",
                                                          "clickCount": 1})

    def observer(self):
        """Watches a conversion from the page: the frames shown while it runs, and the progress
        bar (shown at once, rather than after a moment)."""
        self.page.evaluer("""Module.delaiBarreObjet = 1; window.vu = {barre: false, part: 0};
            (() => { const etat = document.getElementById('objet-etat');
              const barre = document.getElementById('progression');
              const o = new MutationObserver(() => {
                if (!barre.hidden) vu.barre = true;
                if (barre.hasAttribute('value')) vu.part = Math.max(vu.part, barre.value);
                if (/^Converting /.test(etat.textContent)) {
                  if (vu.debut === undefined) vu.debut = Module.images; }
                else if (vu.debut !== undefined && vu.fin === undefined) {
                  vu.fin = Module.images; vu.cachee = barre.hidden; o.disconnect(); }
              });
              o.observe(document.getElementById('cadre'),
                        {subtree: true, childList: true, characterData: true, attributes: true});
            })()""")

    def test_each_reader_gives_the_linux_converters_car(self):
        # The model, the files given with it, the way in, whether the canvas is compared (after
        # the reset that showed it, keypad 0's; the morph target stays the bundled one until a
        # load), and whether the conversion is watched.
        d = self.fixture
        cas = [
            (LAPIN, [], "choix", True),
            (ASSIMP + "OFF/Wuson.off", [], "depot", False),
            (ASSIMP + "STL/Spider_binary.stl", [], "choix", False),
            (ASSIMP + "PLY/Wuson.ply", [], "depot", False),
            # A .gltf given after its buffer and textures; Draco's mesh compression.
            (CAMION + "CesiumMilkTruck.gltf",
             [CAMION + f for f in ("CesiumMilkTruck.bin", "CesiumMilkTruck.png",
                                   "CesiumMilkTruck0FS.glsl", "CesiumMilkTruck0VS.glsl",
                                   "CesiumMilkTruck1FS.glsl", "CesiumMilkTruck1VS.glsl")],
             "choix", True),
            (MOTEUR + "2CylinderEngine.gltf", [MOTEUR + "2CylinderEngine.bin"], "depot", False),
            (d("scan.pcd"), [], "choix", False),  # 12 points without a return
            (d("scan.xyz"), [], "depot", False),
            (d("scan.pts"), [], "choix", False),
            (d("scan.las"), [], "depot", False),
            # Real scans from Debian (python3-pcl's examples): an organised Kinect scan with its
            # missing returns, and a laser scan of 460,400 points.
            (os.path.join(ARGS.scans, "milk_cartoon_all_small_clorox.pcd"), [], "depot", True),
            (os.path.join(ARGS.scans, "table_scene_lms400.pcd"), [], "choix", False),
            (d("lapin.ply"), [], "depot", True),  # a range scan's points
            (d("grand.ply"), [], "choix", False, True),  # a million of them, binary
        ]
        self.demarrer()
        for modele, autres, voie, toile, *observe in cas:
            nom = os.path.basename(modele)
            with self.subTest(nom):
                if not os.path.exists(modele):
                    self.skipTest(f"no {modele}: python3-pcl could not be fetched")
                (voiture1, voiture2), lignes = self.linux(modele)
                self.assertIsNotNone(voiture1, lignes)
                if observe:
                    self.observer()
                self.donner(autres + [modele], voie)
                self.assertEqual(self.issue(), f"Your car: {nom}, kept in this browser. The morph "
                                 "target (v) takes it at the next load.")
                self.assertEqual(self.voitures(), [voiture1, voiture2])
                self.assertEqual(self.remarques(), "\n".join(lignes))
                if observe:
                    # The page went on showing frames while the worker converted, with the bar
                    # following its progress, and hidden once done.
                    vu = self.page.evaluer("vu")
                    self.assertGreaterEqual(vu["fin"] - vu["debut"], 3, vu)
                    self.assertTrue(vu["barre"] and vu["cachee"], vu)
                    self.assertGreater(vu["part"], 0, vu)
                if toile:
                    self.montre(nom, self.modele_de([voiture1, self.fournies()[1]]))

    def test_a_refused_too_large_or_too_slow_file_gives_its_line_and_the_viewer_goes_on(self):
        # A limit on size of 3 MB, set before the page's scripts; the time limit set for one file.
        cas = [
            # the file, the way in, the time limit, the page's line
            (ASSIMP + "invalid/malformed2.obj", "choix", None, None),
            (ASSIMP + "PLY/pond.0.ply", "depot", None, None),  # a real scan, cut short
            (self.fixture("grand.ply"), "choix", None,
             r"^grand\.ply: too large \(16 MB; the page converts up to 3\.0 MB\): the car is "
             r"unchanged\.$"),
            (ASSIMP + "PLY/Wuson.ply", "depot", 1,
             r"^Wuson\.ply: stopped after 0\.001 s, the page's time limit: the car is "
             r"unchanged\.$"),
        ]
        self.ouvrir("window.Module = {tailleMaxObjet: 3e6};")
        self.assertTrue(self.page.attendre("(Module.images | 0) >= 1"), "no frame shown")
        fournies = self.fournies()
        for fichier, voie, temps, ligne in cas:
            nom = os.path.basename(fichier)
            with self.subTest(nom):
                self.page.evaluer(f"Module.tempsMaxObjet = {temps or 0}")
                self.donner([fichier], voie)
                if ligne:
                    self.assertRegex(self.issue(), ligne)
                else:
                    voitures, lignes = self.linux(fichier)
                    self.assertEqual(voitures, [None, None])
                    self.assertEqual([self.issue()], lignes)
                self.assertEqual(self.voitures(), fournies)
                # The viewer goes on: frames, and a key that acts.
                self.page.taper("Right")
                self.modele("deplacer cube 4 0 0")
                self.montre(nom)
        # The file after the one stopped is converted by a new worker.
        self.page.evaluer("Module.tempsMaxObjet = 0")
        self.donner([ASSIMP + "OFF/Wuson.off"], "depot")
        self.assertRegex(self.issue(), r"^Your car: Wuson\.off, kept in this browser\.")
        self.assertEqual(self.voitures(), self.linux(ASSIMP + "OFF/Wuson.off")[0])

    def test_the_converter_is_fetched_at_the_first_file_only(self):
        debut = len(self.serveur.demandes)
        self.demarrer()
        self.apres(10)
        convertisseur = ("/conversion.js", "/convertir_web.js", "/convertir_web.wasm")
        demandes = self.serveur.demandes[debut:]
        self.assertIn("/objet3d.wasm", demandes)
        self.assertFalse(set(convertisseur) & set(demandes), demandes)
        self.donner([ASSIMP + "OFF/Wuson.off"], "choix")
        self.assertRegex(self.issue(), r"^Your car: Wuson\.off, kept in this browser\.")
        self.assertTrue(set(convertisseur) <= set(self.serveur.demandes[debut:]),
                        self.serveur.demandes[debut:])

    def test_the_users_car_is_kept_across_reloads_until_the_bundled_car_is_brought_back(self):
        voitures, _ = self.linux(LAPIN)
        fournies = self.fournies()
        # A slow storage, as a busy disk makes it: the viewer's code and data are in long before
        # the stored car is, and the scene must wait for it.
        self.page.avant_chaque_page("""(() => {
            const ouvrir = IDBFactory.prototype.open;
            IDBFactory.prototype.open = function() {
              const r = ouvrir.apply(this, arguments);
              r.addEventListener('success', e => {
                e.stopImmediatePropagation();
                setTimeout(() => r.onsuccess && r.onsuccess(e), 500);
              });
              return r;
            };
          })()""")
        self.demarrer()
        self.donner([LAPIN], "depot")
        self.assertRegex(self.issue(), r"^Your car: bunny\.obj, kept in this browser\.")
        # Reloaded: both files are the user's before the scene is built, its first frame included.
        self.demarrer()
        self.assertEqual(self.voitures(), voitures)
        self.assertEqual(self.page.evaluer(ETAT), "Your car: bunny.obj, kept in this browser.")
        self.montre("rechargee", self.modele_de(voitures, reinitialise=False))
        # The bundled car, at once and after a reload.
        self.cliquer("fournie")
        self.assertTrue(self.page.attendre(f"/bundled car is back/.test({ETAT})"))
        self.assertEqual(self.voitures(), fournies)
        self.montre("fournie", self.modele_de([fournies[0], voitures[1]]))
        self.demarrer()
        self.assertEqual(self.voitures(), fournies)
        self.assertEqual(self.page.evaluer(ETAT), "")
        self.montre("fournie-rechargee")


def main():
    global ARGS
    p = argparse.ArgumentParser()
    for option in ("web", "modele", "donnees", "chromium", "echecs"):
        p.add_argument("--" + option, required=True)
    p.add_argument("--convertir")
    p.add_argument("--scans", default="")
    ARGS, reste = p.parse_known_args()
    if ARGS.convertir:
        ARGS.convertir = os.path.abspath(ARGS.convertir)
    unittest.main(argv=[sys.argv[0]] + reste, verbosity=2)


if __name__ == "__main__":
    main()
