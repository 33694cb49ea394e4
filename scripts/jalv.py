#!/usr/bin/python3
"""Ondrise.lv2 dans jalv (Debian 12 : 1.6.6), l'hôte LV2 de référence, sous un PipeWire à soi : son
interface générique (jalv.gtk3 -g) doit montrer chacun des dix-sept réglages à son défaut, celui
qu'annonce `ondrise-render --list-params`. Les valeurs se lisent dans l'arbre d'accessibilité de GTK
(AT-SPI), comme un lecteur d'écran les lit. À lancer sous un X et un bus de session à soi :

    xvfb-run -a dbus-run-session -- /usr/bin/python3 scripts/jalv.py [--lv2 DOSSIER] [--render ONDRISE-RENDER]

La console de jalv 1.6.6 (`controls`) n'y sert pas : pour un réglage par patch:writable, elle affiche
la valeur du port 0, quel que soit le greffon ; elle est imprimée pour mémoire.
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from attente import Echec, attendre  # noqa: E402
from pipewire_prive import PipeWire, arreter  # noqa: E402

import pyatspi  # noqa: E402

URI = "urn:brimela:ondrise"


def defauts_du_processeur(render):
    """Nom affiché → défaut, dans les unités de l'hôte, tels que le processeur les définit."""
    sortie = subprocess.run([render, "--list-params"], capture_output=True, text=True, check=True, timeout=60).stdout
    defauts = {}
    for ligne in sortie.splitlines():
        _, nom, _, defaut = ligne.split("\t")
        defauts[nom] = float(defaut.split()[1])
    return defauts


def reglages_montres():
    """Ce que la fenêtre de jalv montre : libellé → valeur de la case numérique de la même ligne."""
    app = next((a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == "jalv.gtk3"), None)
    if app is None:
        return {}
    libelles, cases = [], []

    def parcourir(noeud):
        role = noeud.getRole()
        if role in (pyatspi.ROLE_LABEL, pyatspi.ROLE_SPIN_BUTTON):
            x, y, l, h = noeud.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if role == pyatspi.ROLE_LABEL and noeud.name.endswith(":"):
                libelles.append((y + h / 2, noeud.name[:-1]))
            elif role == pyatspi.ROLE_SPIN_BUTTON:
                cases.append((y + h / 2, noeud.queryValue().currentValue))
        for i in range(noeud.childCount):
            parcourir(noeud.getChildAtIndex(i))

    parcourir(app)
    montres = {}
    for y, nom in libelles:
        proche = min(cases, key=lambda c: abs(c[0] - y), default=None)
        if proche is not None and abs(proche[0] - y) < 4:
            montres[nom] = proche[1]
    return montres


def main():
    racine = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--lv2", default=os.path.join(racine, "build/Ondrise_artefacts/Release/LV2"),
                   help="dossier qui contient Ondrise.lv2 (un paquet installé : /usr/lib/lv2)")
    p.add_argument("--render", default=os.path.join(racine, "build/bin/ondrise-render"))
    args = p.parse_args()
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ or "DISPLAY" not in os.environ:
        sys.exit("erreur : à lancer sous xvfb-run -a dbus-run-session -- (un X et un bus de session à soi)")

    attendus = defauts_du_processeur(args.render)
    with tempfile.TemporaryDirectory(prefix="ondrise-jalv-") as dossier:
        pw = PipeWire(os.path.join(dossier, "pw"))
        jalv = console = None
        try:
            pw.demarrer()
            env = dict(pw.env, LV2_PATH=args.lv2, DBUS_SESSION_BUS_ADDRESS=os.environ["DBUS_SESSION_BUS_ADDRESS"])
            journal = open(os.path.join(dossier, "jalv.log"), "w")
            jalv = subprocess.Popen(["pw-jack", "jalv.gtk3", "-g", URI], env=env, stdin=subprocess.DEVNULL,
                                    stdout=journal, stderr=subprocess.STDOUT)
            try:
                montres = attendre(lambda: jalv.poll() is None and (lambda m: m if len(m) == len(attendus) else None)(reglages_montres()),
                                   f"les {len(attendus)} réglages dans la fenêtre de jalv.gtk3", 60)
            except Echec:
                journal.flush()
                sys.exit(f"erreur : {open(journal.name).read().strip()[-400:]}\nmontrés : {reglages_montres()}")
            console = subprocess.run(["pw-jack", "jalv", URI], env=env, input="controls\n", capture_output=True,
                                     text=True, timeout=60).stdout
        finally:
            if jalv is not None:
                arreter(jalv)
            pw.arreter()

    faux = [f"{nom} : {montres.get(nom)} au lieu de {defaut:g}" for nom, defaut in attendus.items()
            if montres.get(nom) is None or abs(montres[nom] - defaut) > 1e-4 * max(1.0, abs(defaut))]
    for nom, defaut in attendus.items():
        print(f"{nom:24} {montres.get(nom)!s:>10}   (défaut {defaut:g})")
    print("console de jalv (valeur du port 0 pour chaque réglage) :",
          " ".join(l.split(" = ")[-1] for l in console.splitlines() if " = " in l))
    if faux:
        sys.exit("erreur : jalv ne montre pas le défaut de " + "; ".join(faux))
    print(f"ok : jalv.gtk3 montre les {len(attendus)} réglages à leur défaut")


if __name__ == "__main__":
    main()
