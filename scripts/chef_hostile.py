#!/usr/bin/env python3
"""ondrise-chef face à des membres gourmands : l'un annonce 100 000 paramètres (12 Mio par trame)
et recommence dès qu'il est coupé, l'autre inonde le chef de listes qui changent à chaque trame.
Pendant ce temps, un membre honnête arrive et reçoit chaque réglage de la console en moins d'une
seconde ; puis SIGTERM arrête le chef en moins d'une seconde, les gourmands toujours là.

    scripts/chef_hostile.py --build build      # CTest le lance

Chaque étape attend une condition ; les seules durées jugées sont celles que le chef doit tenir.
"""

import argparse
import http.client
import json
import os
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

from attente import Echec, attendre
from ports_libres import base_libre

MAGIE = 0x4252494D
DELAI_REPONSE = 1.0


def trame(message):
    charge = json.dumps(message, separators=(", ", ": ")).encode()
    return struct.pack("<II", MAGIE, len(charge)) + charge


def entree(k, valeur):
    return {"id": f"p{k}", "nom": f"Paramètre {k}", "valeur": valeur, "brut": valeur, "texte": str(valeur), "pas": 2}


def bonjour(ident, parametres):
    return {"type": "bonjour", "id": ident, "plugin": "Ondrise", "role": "plugin", "version": "1.0.0",
            "piste": ident, "logiciel": "essai", "parametres": parametres}


class Chef:
    def __init__(self, binaire, env):
        self.proc = subprocess.Popen([binaire, "serve", "--json", "--http-port", "0"], env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
        self.verrou = threading.Lock()
        self.evenements = []
        threading.Thread(target=self._lire, daemon=True).start()
        self.port_reseau = attendre(lambda: self.trouver("ecoute"), "le chef à l'écoute")["port"]
        self.port_console = attendre(lambda: self.trouver("console"), "la console annoncée")["port"]

    def _lire(self):
        for ligne in self.proc.stdout:
            try:
                e = json.loads(ligne)
            except ValueError:
                continue
            # Les changements des gourmands défilent par milliers : seuls comptent les autres.
            if e.get("evenement") != "parametre":
                with self.verrou:
                    self.evenements.append(e)

    def trouver(self, type_, **champs):
        with self.verrou:
            return next((e for e in self.evenements if e["evenement"] == type_
                         and all(e.get(k) == v for k, v in champs.items())), None)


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


def main():
    args = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    args.add_argument("--build", default="build", help="dossier de construction (défaut : build)")
    options = args.parse_args()

    binaire = os.path.join(options.build, "bin", "ondrise-chef")
    env = dict(os.environ, BRIMELA_PORT_ESSAI=str(base_libre()))
    chef = Chef(binaire, env)
    arret = threading.Event()
    try:
        essai_gourmands(chef, arret)
        essai_arret(chef)
        return 0
    except Echec as e:
        print(f"ÉCHEC : {e}", file=sys.stderr)
        return 1
    finally:
        arret.set()
        if chef.proc.poll() is None:
            chef.proc.kill()


if __name__ == "__main__":
    sys.exit(main())
