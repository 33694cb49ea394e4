#!/usr/bin/env python3
"""Mesure le délai entre un message d'une instance au chef et son arrivée dans une page abonnée à
la console (Server-Sent Events). Une instance jouée ici envoie N changements de piste l'un après
l'autre ; chaque délai va de l'envoi de la trame à la lecture de l'événement.

    /usr/bin/python3 scripts/console_latence.py --build build [-n 200]
"""

import argparse
import json
import os
import socket
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_navigateur import Chef, attendre, base_libre  # noqa: E402


def trame(message):
    charge = json.dumps(message, ensure_ascii=False).encode()
    return struct.pack("<II", 0x4252494D, len(charge)) + charge


def main():
    args = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    args.add_argument("--build", default="build")
    args.add_argument("-n", type=int, default=200)
    options = args.parse_args()

    env = dict(os.environ, BRIMELA_PORT_ESSAI=str(base_libre()))
    chef = Chef(os.path.join(options.build, "bin", "ondrise-chef"), env)
    try:
        port = attendre(lambda: chef.trouver("ecoute"), "le chef à l'écoute")["port"]
        membre = socket.create_connection(("127.0.0.1", port))
        membre.sendall(trame({"type": "bonjour", "id": "mesure", "plugin": "Ondrise", "role": "plugin",
                              "version": "1.0.0", "piste": "", "logiciel": "mesure", "parametres": []}))
        attendre(lambda: chef.trouver("arrivee"), "l'instance chez le chef")

        page = socket.create_connection(("127.0.0.1", chef.port))
        page.sendall(f"GET /evenements HTTP/1.1\r\nHost: 127.0.0.1:{chef.port}\r\n\r\n".encode())
        arrivees = {}
        pret = threading.Event()

        def lire():
            tampon = b""
            while True:
                morceau = page.recv(65536)
                if not morceau:
                    return
                maintenant = time.perf_counter()
                tampon += morceau
                if b"event: etat" in tampon:
                    pret.set()
                while b'"piste": "p' in tampon:
                    debut = tampon.index(b'"piste": "p') + 11
                    fin = tampon.index(b'"', debut)
                    arrivees.setdefault(int(tampon[debut:fin]), maintenant)
                    tampon = tampon[fin:]

        threading.Thread(target=lire, daemon=True).start()
        pret.wait(10)

        delais = []
        for i in range(options.n):
            envoi = time.perf_counter()
            membre.sendall(trame({"type": "piste", "piste": f"p{i}"}))
            attendre(lambda: i in arrivees, f"l'événement {i}", delai=10)
            delais.append((arrivees[i] - envoi) * 1000.0)
        delais.sort()
        print(f"{options.n} changements : médiane {delais[len(delais) // 2]:.2f} ms, "
              f"95e centile {delais[int(len(delais) * 0.95)]:.2f} ms, max {delais[-1]:.2f} ms")
    finally:
        chef.arreter()


if __name__ == "__main__":
    main()
