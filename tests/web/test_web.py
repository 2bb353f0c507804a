"""The web build of the viewer in headless Chromium, driven through the DevTools protocol with
the keys as Chromium reports them, its canvas checked against the end-to-end tests' model of the
frames (tests/e2e/modele.*, through modele_web).

  test_web.py --web BUILD_WEB --modele MODELE_WEB --donnees DATA --chromium CHROMIUM --echecs DIR
"""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from navigateur import Chromium, Serveur  # noqa: E402

ARGS = None
TITRE = "Kelvarne - Objet 3D"


class Modele:
    """modele_web, one command a line, one answer a line."""

    def __init__(self, dossier):
        os.makedirs(ARGS.echecs, exist_ok=True)
        self.toile = os.path.join(dossier, "toile.rgba")
        self.p = subprocess.Popen([ARGS.modele, ARGS.donnees, ARGS.echecs], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True)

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
        self.ouvrir()
        self.assertTrue(self.page.attendre("(Module.images | 0) >= 1"), "no frame shown")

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

    def montre(self, nom):
        """After a tap: the frames that took its press and release are shown, and the canvas is
        the model's picture, pixel for pixel."""
        self.apres(2)
        reponse = self.modele.avec_toile(self.stable(), f"comparer TOILE {nom}")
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


def main():
    global ARGS
    p = argparse.ArgumentParser()
    for option in ("web", "modele", "donnees", "chromium", "echecs"):
        p.add_argument("--" + option, required=True)
    ARGS, reste = p.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + reste, verbosity=2)


if __name__ == "__main__":
    main()
