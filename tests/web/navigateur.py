"""Headless Chromium driven through the DevTools protocol, over the pipe that Chromium opens with
--remote-debugging-pipe (fd 3 in, fd 4 out, one JSON message per NUL-ended record): no network
port and no package beyond Python's own. Also a local HTTP server for a build folder, and the
page's keys as Chromium reports them.
"""

import base64
import functools
import http.server
import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading


class ErreurProtocole(RuntimeError):
    pass


class Chromium:
    def __init__(self, programme, journal=None):
        self.profil = tempfile.mkdtemp(prefix="objet3d-chromium-")
        entree_r, entree_w = os.pipe()  # we write, Chromium reads on its fd 3
        sortie_r, sortie_w = os.pipe()  # Chromium writes on its fd 4, we read
        arguments = [
            programme, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + self.profil, "--remote-debugging-pipe",
            "--window-size=1400,900", "about:blank",
        ]
        # Chromium refuses to start as root inside its sandbox.
        if os.geteuid() == 0:
            arguments.insert(1, "--no-sandbox")

        def descripteurs():
            os.dup2(entree_r, 3)
            os.dup2(sortie_w, 4)

        # Its crash reports and caches go into the profile too, which goes at the end, and not
        # into the user's home folder.
        maison = {v: self.profil for v in ("HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME")}
        self.processus = subprocess.Popen(
            arguments, env=dict(os.environ, **maison), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=journal if journal is not None else subprocess.DEVNULL,
            pass_fds=(3, 4), preexec_fn=descripteurs, start_new_session=True)
        os.close(entree_r)
        os.close(sortie_w)
        self.ecriture = os.fdopen(entree_w, "wb", buffering=0)
        self.lecture = os.fdopen(sortie_r, "rb", buffering=0)
        self.suivant = 0
        self.attentes = {}
        self.evenements = {}
        self.verrou = threading.Lock()
        self.lecteur = threading.Thread(target=self._lire, daemon=True)
        self.lecteur.start()

    def _lire(self):
        tampon = b""
        while True:
            morceau = self.lecture.read(1 << 16)
            if not morceau:
                break
            tampon += morceau
            while b"\0" in tampon:
                message, tampon = tampon.split(b"\0", 1)
                m = json.loads(message)
                if "id" in m:
                    with self.verrou:
                        q = self.attentes.pop(m["id"], None)
                    if q is not None:
                        q.put(m)
                else:
                    cle = m.get("sessionId")
                    with self.verrou:
                        q = self.evenements.get(cle)
                    if q is not None:
                        q.put(m)
        with self.verrou:
            for q in self.attentes.values():
                q.put({"error": {"message": "Chromium has gone"}})
            self.attentes.clear()

    def envoyer(self, methode, parametres=None, session=None):
        """Sends a command without waiting; returns the queue its answer will arrive in."""
        with self.verrou:
            self.suivant += 1
            n = self.suivant
            q = queue.Queue()
            self.attentes[n] = q
        m = {"id": n, "method": methode, "params": parametres or {}}
        if session is not None:
            m["sessionId"] = session
        self.ecriture.write(json.dumps(m).encode() + b"\0")
        return q

    def appeler(self, methode, parametres=None, session=None, limite=60):
        try:
            r = self.envoyer(methode, parametres, session).get(timeout=limite)
        except queue.Empty:
            raise ErreurProtocole(f"{methode}: no answer within {limite} s") from None
        if "error" in r:
            raise ErreurProtocole(f"{methode}: {r['error'].get('message')}")
        return r.get("result", {})

    def onglet(self, largeur=1400, hauteur=900):
        cible = self.appeler("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.appeler("Target.attachToTarget",
                               {"targetId": cible, "flatten": True})["sessionId"]
        q = queue.Queue()
        with self.verrou:
            self.evenements[session] = q
        return Onglet(self, cible, session, q, largeur, hauteur)

    def fermer(self):
        try:
            self.appeler("Browser.close", limite=10)
        except ErreurProtocole:
            pass
        try:
            self.processus.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(self.processus.pid, 9)
            self.processus.wait()
        shutil.rmtree(self.profil, ignore_errors=True)

    def processus_enfants(self):
        """Chromium's processes: the browser and everything it started."""
        tous = {}
        for pid in os.listdir("/proc"):
            if pid.isdigit():
                try:
                    with open(f"/proc/{pid}/stat") as f:
                        champs = f.read().rsplit(")", 1)[1].split()
                    tous[int(pid)] = int(champs[1])
                except (OSError, IndexError):
                    pass
        les_siens = {self.processus.pid}
        change = True
        while change:
            change = False
            for pid, parent in tous.items():
                if parent in les_siens and pid not in les_siens:
                    les_siens.add(pid)
                    change = True
        return les_siens


class Onglet:
    def __init__(self, chromium, cible, session, evenements, largeur, hauteur):
        self.c = chromium
        self.cible = cible
        self.session = session
        self.evenements = evenements
        self.console = []
        self.appeler("Page.enable")
        self.appeler("Runtime.enable")
        self.appeler("Emulation.setDeviceMetricsOverride",
                     {"width": largeur, "height": hauteur, "deviceScaleFactor": 1,
                      "mobile": False})

    def appeler(self, methode, parametres=None, limite=60):
        return self.c.appeler(methode, parametres, self.session, limite)

    def vider_evenements(self):
        while True:
            try:
                m = self.evenements.get_nowait()
            except queue.Empty:
                return
            if m.get("method") == "Runtime.consoleAPICalled":
                p = m["params"]
                self.console.append(
                    (p["type"], " ".join(str(a.get("value", a.get("description", "")))
                                         for a in p.get("args", []))))

    def avant_chaque_page(self, script):
        self.appeler("Page.addScriptToEvaluateOnNewDocument", {"source": script})

    def aller(self, url):
        self.appeler("Page.navigate", {"url": url})

    def evaluer(self, expression, limite=60):
        """The value of a JavaScript expression; a promise is waited for."""
        r = self.appeler("Runtime.evaluate",
                         {"expression": expression, "awaitPromise": True, "returnByValue": True,
                          "timeout": int(limite * 1000)}, limite=limite + 5)
        if "exceptionDetails" in r:
            d = r["exceptionDetails"]
            raise ErreurProtocole(f"{expression[:60]}: "
                                  f"{d.get('exception', {}).get('description', d.get('text'))}")
        self.vider_evenements()
        return r["result"].get("value")

    def attendre(self, condition, limite=20):
        """Waits in the page until a JavaScript condition holds; false if it did not in time."""
        return self.evaluer(
            "new Promise(ok => { const fin = performance.now() + %d;"
            " const voir = () => { let v = false; try { v = !!(%s); } catch (e) {}"
            " if (v || performance.now() > fin) ok(v); else setTimeout(voir, 2); }; voir(); })"
            % (int(limite * 1000), condition), limite=limite + 5)

    def images(self):
        return self.evaluer("Module.images | 0")

    def toile(self):
        """The canvas as R, G, B, A bytes, row after row."""
        b64 = self.evaluer(
            "(() => { const t = Module.canvas; const d = t.getContext('2d')"
            ".getImageData(0, 0, t.width, t.height).data; let s = '';"
            " for (let i = 0; i < d.length; i += 0x8000)"
            " s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));"
            " return btoa(s); })()")
        return base64.b64decode(b64)

    def capture(self):
        r = self.appeler("Page.captureScreenshot", {"format": "png"})
        return base64.b64decode(r["data"])

    def touche(self, nom, bas=True, repetition=False, attendre=True):
        """A key-down (or key-up) of a key as Chromium reports it."""
        t = TOUCHES[nom]
        p = {"type": ("keyDown" if "texte" in t else "rawKeyDown") if bas else "keyUp",
             "key": t["key"], "code": t["code"], "windowsVirtualKeyCode": t["vk"],
             "nativeVirtualKeyCode": t["vk"], "location": t.get("location", 0),
             "autoRepeat": repetition}
        if bas and "texte" in t:
            p["text"] = p["unmodifiedText"] = t["texte"]
        if attendre:
            return self.appeler("Input.dispatchKeyEvent", p)
        return self.c.envoyer("Input.dispatchKeyEvent", p, self.session)

    def taper(self, nom):
        """A press and its release taken by one frame of the viewer, as a short tap is. They are
        sent while the page is kept busy for a moment, so both wait in the page's input queue,
        which the page runs before its timers, and no frame can fall between them."""
        occupe = "{ const fin = performance.now() + 25; while (performance.now() < fin); }"
        attentes = [self.c.envoyer("Runtime.evaluate", {"expression": occupe}, self.session),
                    self.touche(nom, True, attendre=False), self.touche(nom, False, attendre=False)]
        for q in attentes:
            r = q.get(timeout=30)
            if "error" in r:
                raise ErreurProtocole(f"key {nom}: {r['error'].get('message')}")

    def fermer(self):
        self.c.appeler("Target.closeTarget", {"targetId": self.cible})


def _touches():
    t = {
        "Escape": {"key": "Escape", "code": "Escape", "vk": 27},
        "Return": {"key": "Enter", "code": "Enter", "vk": 13, "texte": "\r"},
        "space": {"key": " ", "code": "Space", "vk": 32, "texte": " "},
        "Left": {"key": "ArrowLeft", "code": "ArrowLeft", "vk": 37},
        "Up": {"key": "ArrowUp", "code": "ArrowUp", "vk": 38},
        "Right": {"key": "ArrowRight", "code": "ArrowRight", "vk": 39},
        "Down": {"key": "ArrowDown", "code": "ArrowDown", "vk": 40},
    }
    for lettre in "achjvz":
        t[lettre] = {"key": lettre, "code": "Key" + lettre.upper(), "vk": ord(lettre.upper()),
                     "texte": lettre}
    # The keypad with NumLock on: digits. Off: what Chromium makes of them, the navigation keys.
    sans_verr = {0: ("Insert", 45), 1: ("End", 35), 2: ("ArrowDown", 40), 3: ("PageDown", 34),
                 4: ("ArrowLeft", 37), 5: ("Clear", 12), 6: ("ArrowRight", 39),
                 7: ("Home", 36), 8: ("ArrowUp", 38), 9: ("PageUp", 33)}
    for n in range(10):
        t[f"KP_{n}"] = {"key": str(n), "code": f"Numpad{n}", "vk": 96 + n, "location": 3,
                        "texte": str(n)}
        t[f"KP_{n}/sans"] = {"key": sans_verr[n][0], "code": f"Numpad{n}", "vk": sans_verr[n][1],
                             "location": 3}
    t["KP_Decimal"] = {"key": ".", "code": "NumpadDecimal", "vk": 110, "location": 3,
                       "texte": "."}
    t["KP_Decimal/sans"] = {"key": "Delete", "code": "NumpadDecimal", "vk": 46, "location": 3}
    return t


TOUCHES = _touches()


class Serveur:
    """A build folder served on 127.0.0.1, on a port of the system's choosing."""

    def __init__(self, dossier):
        demandes = self.demandes = []  # the paths asked for, in order

        class Gestionnaire(http.server.SimpleHTTPRequestHandler):
            extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                              ".wasm": "application/wasm", ".js": "text/javascript"}

            def do_GET(self):
                demandes.append(self.path.split("?", 1)[0])
                super().do_GET()

            # Every file asked for again: a test sees what each page asks for.
            def end_headers(self):
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Gestionnaire, directory=dossier))
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def fermer(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def capturer(dossier, sortie, programme="chromium"):
    """A picture of the page at its first frame: python3 navigateur.py BUILD_WEB OUT.png"""
    serveur = Serveur(dossier)
    c = Chromium(programme)
    try:
        o = c.onglet(1380, 860)
        o.aller(serveur.url + "index.html")
        o.attendre("(Module.images | 0) >= 2")
        with open(sortie, "wb") as f:
            f.write(o.capture())
    finally:
        c.fermer()
        serveur.fermer()


if __name__ == "__main__":
    import sys

    capturer(*sys.argv[1:])
