"""ondrise-chef serve --json vu par un essai : son flux d'événements, une ligne JSON chacun, lu par un
fil à part ; un essai attend l'événement qu'il veut (attente.attendre), jamais une durée."""

import json
import subprocess
import threading


class FluxChef:
    """Le chef lancé sur des ports libres ; `garder` choisit les événements retenus, `recevoir` est
    appelé pour chacun sous le verrou."""

    def __init__(self, binaire, env, stdin=subprocess.DEVNULL):
        self.proc = subprocess.Popen([binaire, "serve", "--json", "--http-port", "0"], env=env,
                                     stdin=stdin, stdout=subprocess.PIPE, text=True)
        self.verrou = threading.Lock()
        self.evenements = []
        threading.Thread(target=self._lire, daemon=True).start()

    def garder(self, evenement):
        return True

    def recevoir(self, evenement):
        pass

    def _lire(self):
        for ligne in self.proc.stdout:
            try:
                e = json.loads(ligne)
            except ValueError:
                continue
            if self.garder(e):
                with self.verrou:
                    self.evenements.append(e)
                    self.recevoir(e)

    def trouver(self, type_, **champs):
        with self.verrou:
            return next((e for e in self.evenements if e["evenement"] == type_
                         and all(e.get(k) == v for k, v in champs.items())), None)
