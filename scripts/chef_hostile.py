#!/usr/bin/env python3
"""ondrise-chef face à des membres gourmands : l'un annonce 100 000 paramètres (12 Mio par trame)
et recommence dès qu'il est coupé, l'autre inonde le chef de listes qui changent à chaque trame.
Pendant ce temps, un membre honnête arrive et reçoit chaque réglage de la console en moins d'une
seconde ; puis SIGTERM arrête le chef en moins d'une seconde, les gourmands toujours là.

Face aux autres comptes de l'ordinateur (lancé en root, l'essai joue « nobody » par setpriv) : la
console refuse leurs requêtes, le chef ferme leurs membres sans un mot, et une instance d'Ondrise
(dans ondrise-hote) ne dit rien au chef d'un autre compte, puis trouve celui de son compte.

    scripts/chef_hostile.py --build build      # CTest le lance

Chaque étape attend une condition ; les seules durées jugées sont celles que le chef doit tenir.
"""

import argparse
import http.client
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

from attente import Echec, attendre
from chef_json import FluxChef
from ports_libres import base_libre

MAGIE = 0x4252494D
DELAI_REPONSE = 1.0
ETRANGER = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", sys.executable, "-c"]

# Ce que « nobody » lance : une requête à la console, un membre, un chef qui compte ce qu'on lui dit.
REQUETES_ETRANGERES = """
import http.client, json, sys
port = int(sys.argv[1])
for methode, chemin, corps in (("GET", "/api/table", None),
                               ("POST", "/api/regler", json.dumps({"instance": 1, "parametre": "pitch", "brut": 3}))):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    c.request(methode, chemin, body=corps, headers={"Content-Type": "application/json"})
    print(c.getresponse().status)
"""
MEMBRE_ETRANGER = """
import json, socket, struct, sys
charge = json.dumps({"type": "bonjour", "id": "etranger", "plugin": "Ondrise", "parametres": []}).encode()
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
recu = b""
try:
    s.sendall(struct.pack("<II", 0x4252494D, len(charge)) + charge)
    while True:
        morceau = s.recv(4096)
        if not morceau:
            break
        recu += morceau
except OSError:
    pass
print(len(recu))
"""
CHEF_ETRANGER = """
import socket, sys
ecoute = socket.socket()
ecoute.bind(("127.0.0.1", int(sys.argv[1])))
ecoute.listen(8)
print("pret", flush=True)
while True:
    s, _ = ecoute.accept()
    s.settimeout(30)
    recu = 0
    try:
        while True:
            morceau = s.recv(4096)
            if not morceau:
                break
            recu += len(morceau)
    except OSError:
        pass
    print("recu", recu, flush=True)
    s.close()
"""


def trame(message):
    charge = json.dumps(message, separators=(", ", ": ")).encode()
    return struct.pack("<II", MAGIE, len(charge)) + charge


def entree(k, valeur):
    return {"id": f"p{k}", "nom": f"Paramètre {k}", "valeur": valeur, "brut": valeur, "texte": str(valeur), "pas": 2}


def bonjour(ident, parametres):
    return {"type": "bonjour", "id": ident, "plugin": "Ondrise", "role": "plugin", "version": "1.0.0",
            "piste": ident, "logiciel": "essai", "parametres": parametres}


class Chef(FluxChef):
    def __init__(self, binaire, env):
        super().__init__(binaire, env)
        self.port_reseau = attendre(lambda: self.trouver("ecoute"), "le chef à l'écoute")["port"]
        self.port_console = attendre(lambda: self.trouver("console"), "la console annoncée")["port"]

    def garder(self, evenement):
        # Les changements des gourmands défilent par milliers : seuls comptent les autres.
        return evenement.get("evenement") != "parametre"


class Membre:
    """Un membre qui parle en trames brutes."""

    def __init__(self, port):
        self.socket = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.tampon = b""

    def envoyer(self, message):
        self.socket.sendall(trame(message))

    def lire(self, delai):
        fin = time.monotonic() + delai
        while True:
            if len(self.tampon) >= 8:
                magie, longueur = struct.unpack("<II", self.tampon[:8])
                if magie != MAGIE:
                    raise Echec("magie fausse reçue du chef")
                if len(self.tampon) >= 8 + longueur:
                    charge, self.tampon = self.tampon[8:8 + longueur], self.tampon[8 + longueur:]
                    return json.loads(charge)
            reste = fin - time.monotonic()
            if reste <= 0:
                return None
            self.socket.settimeout(reste)
            try:
                morceau = self.socket.recv(65536)
            except socket.timeout:
                return None
            if not morceau:
                return None
            self.tampon += morceau

    def fermer(self):
        self.socket.close()


def gourmand_enorme(port, arret):
    """Un « bonjour » de 100 000 paramètres, renvoyé à chaque nouvelle connexion."""
    octets = trame(bonjour("enorme", [entree(k, 0.5) for k in range(100000)]))
    while not arret.is_set():
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
                s.sendall(octets)
                s.recv(1)
        except OSError:
            pass


def gourmand_inondant(port, arret):
    """Des listes de 2 000 paramètres qui changent toutes à chaque trame, sans fin."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
            s.sendall(trame(bonjour("inondant", [entree(k, 0.0) for k in range(2000)])))
            n = 0
            while not arret.is_set():
                n += 1
                s.sendall(trame({"type": "parametres", "parametres": [entree(k, n % 7 / 7) for k in range(2000)]}))
    except OSError:
        pass


def regler(port_console, instance, brut):
    c = http.client.HTTPConnection("127.0.0.1", port_console, timeout=10)
    c.request("POST", "/api/regler", body=json.dumps({"instance": instance, "parametre": "pitch", "brut": brut}),
              headers={"Content-Type": "application/json"})
    statut = c.getresponse().status
    c.close()
    return statut


def essai_gourmands(chef, arret):
    for f in (gourmand_enorme, gourmand_inondant):
        threading.Thread(target=f, args=(chef.port_reseau, arret), daemon=True).start()
    attendre(lambda: chef.trouver("arrivee", id="inondant"), "le membre inondant chez le chef")

    honnete = Membre(chef.port_reseau)
    if (honnete.lire(10) or {}).get("type") != "bienvenue":
        raise Echec("le membre honnête n'a pas reçu « bienvenue »")
    debut = time.monotonic()
    honnete.envoyer(bonjour("honnete", [{"id": "pitch", "nom": "Pitch", "valeur": 0.5, "brut": 0.0,
                                          "texte": "0 st", "pas": 2147483647}]))
    arrivee = attendre(lambda: chef.trouver("arrivee", id="honnete"), "le membre honnête chez le chef")
    if time.monotonic() - debut > DELAI_REPONSE:
        raise Echec(f"le membre honnête annoncé en {time.monotonic() - debut:.2f} s")

    for brut in (-3.0, 5.5, 12.0):
        debut = time.monotonic()
        statut = regler(chef.port_console, arrivee["instance"], brut)
        message = honnete.lire(10)
        duree = time.monotonic() - debut
        if statut != 202 or message is None or message.get("brut") != brut:
            raise Echec(f"réglage {brut} : statut {statut}, reçu {message}")
        if duree > DELAI_REPONSE:
            raise Echec(f"réglage {brut} reçu en {duree:.2f} s")
        print(f"réglage {brut} reçu en {duree * 1000:.0f} ms pendant que deux membres inondent le chef")
    honnete.fermer()


def essai_arret(chef):
    debut = time.monotonic()
    chef.proc.send_signal(signal.SIGTERM)
    try:
        code = chef.proc.wait(DELAI_REPONSE)
    except subprocess.TimeoutExpired:
        raise Echec("SIGTERM n'a pas arrêté le chef en une seconde")
    print(f"arrêté en {(time.monotonic() - debut) * 1000:.0f} ms, code {code}")
    if code != 0:
        raise Echec(f"code de sortie {code} après SIGTERM")


def essai_autres_comptes(chef, chef_etranger, hote_bin, vst3, env):
    sortie = subprocess.run(ETRANGER + [REQUETES_ETRANGERES, str(chef.port_console)], capture_output=True, text=True, timeout=60)
    if sortie.stdout.split() != ["403", "403"]:
        raise Echec(f"requêtes d'un autre compte à la console : {sortie.stdout.split()} {sortie.stderr}")
    c = http.client.HTTPConnection("127.0.0.1", chef.port_console, timeout=10)
    c.request("GET", "/api/table")
    if c.getresponse().status != 200:
        raise Echec("la console refuse son propre compte")
    print("console : 403 pour un autre compte, 200 pour le sien")

    sortie = subprocess.run(ETRANGER + [MEMBRE_ETRANGER, str(chef.port_reseau)], capture_output=True, text=True, timeout=60)
    if sortie.stdout.strip() != "0":
        raise Echec(f"un membre d'un autre compte a reçu {sortie.stdout.strip()} octets du chef {sortie.stderr}")
    print("chef : le membre d'un autre compte fermé sans « bienvenue »")

    # Le chef étranger tient le premier port, que l'instance essaie d'abord.
    hote = subprocess.Popen([hote_bin, vst3], env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, text=True)
    try:
        attendre(lambda: chef.trouver("arrivee", plugin="Ondrise"), "l'instance d'ondrise-hote chez le chef de son compte")
        recus = attendre(lambda: [l for l in chef_etranger.lignes() if l.startswith("recu")], "l'instance essayant le chef étranger")
        if any(l != "recu 0" for l in recus):
            raise Echec(f"le chef d'un autre compte a reçu : {recus}")
        print(f"instance : rien dit au chef d'un autre compte ({len(recus)} essai(s)), annoncée au sien")
    finally:
        hote.communicate("\n", timeout=30)


class ChefEtranger:
    def __init__(self, port):
        self.proc = subprocess.Popen(ETRANGER + [CHEF_ETRANGER, str(port)], stdout=subprocess.PIPE, text=True)
        self.verrou = threading.Lock()
        self.sortie = []
        threading.Thread(target=self._lire, daemon=True).start()
        attendre(lambda: "pret" in self.lignes(), "le chef de l'autre compte à l'écoute")

    def _lire(self):
        for ligne in self.proc.stdout:
            with self.verrou:
                self.sortie.append(ligne.strip())

    def lignes(self):
        with self.verrou:
            return list(self.sortie)


def main():
    args = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    args.add_argument("--build", default="build", help="dossier de construction (défaut : build)")
    options = args.parse_args()

    binaire = os.path.join(options.build, "bin", "ondrise-chef")
    hote_bin = os.path.join(options.build, "bin", "ondrise-hote")
    vst3 = os.path.join(options.build, "Ondrise_artefacts", "Release", "VST3", "Ondrise.vst3")
    base = base_libre()
    env = dict(os.environ, BRIMELA_PORT_ESSAI=str(base))
    autres_comptes = os.geteuid() == 0 and shutil.which("setpriv") is not None
    chef_etranger = ChefEtranger(base) if autres_comptes else None
    chef = Chef(binaire, env)
    arret = threading.Event()
    try:
        if autres_comptes:
            essai_autres_comptes(chef, chef_etranger, hote_bin, vst3, env)
        else:
            print("autres comptes : essai sauté (il faut root et setpriv pour jouer « nobody »)")
        essai_gourmands(chef, arret)
        essai_arret(chef)
        return 0
    except Echec as e:
        print(f"ÉCHEC : {e}", file=sys.stderr)
        return 1
    finally:
        arret.set()
        for p in (chef.proc, chef_etranger.proc if chef_etranger else None):
            if p is not None and p.poll() is None:
                p.kill()


if __name__ == "__main__":
    sys.exit(main())
