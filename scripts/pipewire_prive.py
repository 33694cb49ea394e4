"""Un PipeWire à soi pour les essais : un démon et son WirePlumber dans un dossier d'exécution privé,
jamais celui de la session de l'utilisateur. Tout ce qui est lancé l'est ici et arrêté par son PID."""

import os
import signal
import subprocess

from attente import Echec, attendre


def arreter(proc, sig=signal.SIGTERM):
    if proc.poll() is None:
        proc.send_signal(sig)
        try:
            proc.wait(15)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class PipeWire:
    """Un démon PipeWire et son WirePlumber, dans un dossier d'exécution privé."""

    def __init__(self, dossier):
        self.dossier = dossier
        self.env = dict(os.environ)
        for cle in ("XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME"):
            chemin = os.path.join(dossier, cle.lower())
            os.makedirs(chemin, mode=0o700, exist_ok=True)
            self.env[cle] = chemin
        self.env.pop("PIPEWIRE_REMOTE", None)
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.demon = self.gestionnaire = None

    def demarrer(self):
        journal = open(os.path.join(self.dossier, "pipewire.log"), "a")
        self.demon = subprocess.Popen(["pipewire"], env=self.env, stdout=journal, stderr=subprocess.STDOUT)
        attendre(lambda: os.path.exists(os.path.join(self.env["XDG_RUNTIME_DIR"], "pipewire-0")), "la prise de PipeWire")
        pid = os.path.join(self.dossier, "wireplumber.pid")
        if os.path.exists(pid):
            os.remove(pid)
        # WirePlumber veut un bus de session : dbus-run-session le donne ; son PID est noté pour
        # l'arrêter lui, le bus s'en va avec lui.
        self.gestionnaire = subprocess.Popen(["dbus-run-session", "--", "sh", "-c", f"echo $$ > {pid}; exec wireplumber"],
                                             env=self.env, stdout=journal, stderr=subprocess.STDOUT)
        self.pid_wireplumber = int(attendre(lambda: os.path.exists(pid) and open(pid).read().strip(), "WirePlumber lancé"))
        attendre(lambda: "default" in self.sortie(["pw-metadata", "0"]), "les métadonnées de WirePlumber")

    def arreter(self):
        if self.gestionnaire is not None and self.gestionnaire.poll() is None:
            try:
                os.kill(self.pid_wireplumber, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.gestionnaire.wait(15)
            except subprocess.TimeoutExpired:
                self.gestionnaire.kill()
        if self.demon is not None:
            arreter(self.demon)

    def sortie(self, commande):
        return subprocess.run(commande, env=self.env, capture_output=True, text=True, timeout=30).stdout

    def lancer(self, commande, **kw):
        return subprocess.Popen(commande, env=self.env, **kw)

    def noeud_present(self, nom):
        return f'node.name = "{nom}"' in self.sortie(["pw-cli", "ls", "Node"])

    def ports(self, noeud, sens):
        """Les ports d'un nœud, dans l'ordre des canaux (FL, FR ou MONO)."""
        # Une ligne par port : un nom de nœud peut avoir une espace (« Ondrise 2 »).
        lignes = [l.strip() for l in self.sortie(["pw-link", "-o" if sens == "sortie" else "-i"]).splitlines()]
        ports = [p for p in lignes if p.startswith(noeud + ":") and "monitor" not in p]
        ordre = {"FL": 0, "MONO": 0, "FR": 1}
        return sorted(ports, key=lambda p: ordre.get(p.rsplit("_", 1)[-1], 9))

    def relier(self, sortie, entree):
        r = subprocess.run(["pw-link", sortie, entree], env=self.env, capture_output=True, text=True, timeout=30)
        if r.returncode != 0 and "exists" not in r.stderr:
            raise Echec(f"pw-link {sortie} {entree} : {r.stderr.strip()}")
