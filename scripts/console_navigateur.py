#!/usr/bin/env python3
"""La console web d'ondrise-chef dans un vrai navigateur (Chromium sans écran, par WebDriver),
face à une application autonome Ondrise vivante.

    scripts/console_navigateur.py --build build            # l'essai (CTest le lance)
    scripts/console_navigateur.py --build build --captures docs   # les captures du README

Le chef et l'application prennent une base de ports à eux (BRIMELA_PORT_ESSAI), un HOME jetable et
un écran X à eux (le script se relance sous xvfb-run). Chaque étape attend une condition, avec un délai
large ; aucune pause ne décide d'un verdict.
"""

import argparse
import http.client
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import urllib.request

from attente import DELAI, Echec, attendre
from chef_json import FluxChef
from ports_libres import base_libre

LARGEUR_EDITEUR, HAUTEUR_EDITEUR = 980, 624


def arreter(proc):
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()


class Chef(FluxChef):
    """ondrise-chef serve --json : son flux d'événements tient l'état des instances tel que le
    protocole le rapporte."""

    def __init__(self, binaire, env):
        self.instances = {}
        super().__init__(binaire, env, stdin=subprocess.PIPE)
        console = attendre(lambda: self.trouver("console"), "la console annoncée")
        self.port = console["port"]
        self.url = console["adresse"]

    def recevoir(self, e):
        if e["evenement"] == "arrivee":
            self.instances[e["instance"]] = {p["id"]: p for p in e["parametres"]}
        elif e["evenement"] == "parametre":
            self.instances.setdefault(e["instance"], {})[e["id"]] = e
        elif e["evenement"] == "depart":
            self.instances.pop(e["instance"], None)

    def brut(self, instance, id_):
        with self.verrou:
            p = self.instances.get(instance, {}).get(id_)
            return None if p is None else p["brut"]

    def arreter(self):
        arreter(self.proc)


class Autonome:
    """L'application autonome sous l'écran X courant ; un clic dans sa fenêtre est un geste fait
    côté plug-in."""

    def __init__(self, binaire, env):
        self.proc = subprocess.Popen([binaire], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def fenetre(self):
        sortie = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.proc.pid)],
                                capture_output=True, text=True, timeout=DELAI).stdout.split()
        if not sortie:
            raise Echec("fenêtre de l'application autonome introuvable")
        geometrie = subprocess.run(["xdotool", "getwindowgeometry", "--shell", sortie[-1]],
                                   capture_output=True, text=True).stdout
        g = dict(l.split("=") for l in geometrie.split())
        return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])

    def cliquer_pilule(self, index):
        # L'éditeur occupe le bas de la fenêtre (au-dessus : barre de titre et bandeau de JUCE) ;
        # les pilules, six par rangée, comme les place la fenêtre du plug-in.
        x, y, w, h = self.fenetre()
        marge, largeur = 16, (LARGEUR_EDITEUR - 2 * 16 - 40) // 6
        px = x + (w - LARGEUR_EDITEUR) // 2 + marge + (index % 6) * (largeur + 8) + largeur // 2
        py = y + h - HAUTEUR_EDITEUR + 46 + 38 + 34 * (index // 6) + 14
        subprocess.run(["xdotool", "mousemove", "--sync", str(px), str(py), "click", "1"], check=True)

    def arreter(self):
        arreter(self.proc)


def navigateur(dossier, largeur=1360, hauteur=900):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
              "--hide-scrollbars", f"--window-size={largeur},{hauteur}", f"--user-data-dir={dossier}"):
        options.add_argument(a)
    return webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"), options=options)


def requete_brute(port, octets, delai=5.0):
    """Envoie des octets tels quels et rend le code de statut HTTP de la réponse (0 si aucune)."""
    with socket.create_connection(("127.0.0.1", port), timeout=delai) as s:
        s.sendall(octets)
        reponse = b""
        try:
            while b"\r\n" not in reponse:
                morceau = s.recv(4096)
                if not morceau:
                    break
                reponse += morceau
        except socket.timeout:
            pass
    try:
        return int(reponse.split(b" ", 2)[1])
    except (IndexError, ValueError):
        return 0


def requete(port, methode, chemin, corps=None, entetes=None):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    tous = {"Content-Type": "application/json"} if corps is not None else {}
    tous.update(entetes or {})
    c.request(methode, chemin, body=None if corps is None else json.dumps(corps), headers=tous)
    r = c.getresponse()
    r.read()
    c.close()
    return r.status


def controle(driver, numero, id_):
    return driver.find_element("css selector", f'article[data-instance="{numero}"] .controle[data-id="{id_}"]')


def brut_page(driver, numero, id_):
    try:
        valeur = controle(driver, numero, id_).get_attribute("data-brut")
        return None if valeur is None else float(valeur)
    except Exception:
        return None


def essai_navigateur(chef, autonome, numero, driver, table):
    from selenium.webdriver.common.action_chains import ActionChains

    driver.get(chef.url)
    carte = f'article[data-instance="{numero}"]'
    attendre(lambda: driver.find_elements("css selector", carte), "la carte de l'instance")
    meta = driver.find_element("css selector", f"{carte} .meta").text
    arrivee = chef.trouver("arrivee")
    attendu = f'{arrivee["plugin"]} {arrivee["version"]} · {arrivee["logiciel"]}'
    if meta != attendu:
        raise Echec(f"carte : « {meta} » au lieu de « {attendu} »")
    pilules = driver.find_elements("css selector", f"{carte} .pilule")
    if [p.text for p in pilules] != [p["nom"] for p in table["personnages"]]:
        raise Echec("les douze pilules ne portent pas les noms des personnages")
    if len(driver.find_elements("css selector", f"{carte} .controle")) != 17:
        raise Echec("il faut dix-sept contrôles")
    print("carte : vue avec les données de l'instance")

    # Un curseur glissé dans la page règle le plug-in ; l'écho revient dans la page.
    curseur = driver.find_element("css selector", f"{carte} #c{numero}-pitch")
    largeur = curseur.size["width"]
    ActionChains(driver).click_and_hold(curseur).move_by_offset(largeur // 5, 0).move_by_offset(largeur // 10, 0) \
        .release().perform()
    attendre(lambda: (chef.brut(numero, "pitch") or 0) > 5, "le pitch du plug-in monter (relu par le protocole)")
    attendre(lambda: brut_page(driver, numero, "pitch") == chef.brut(numero, "pitch"), "la page suivre l'écho du pitch")
    print(f"curseur : pitch = {chef.brut(numero, 'pitch')} dans le plug-in et dans la page")

    # Un personnage choisi dans la fenêtre du plug-in se voit dans la page.
    autonome.cliquer_pilule(3)
    attendre(lambda: brut_page(driver, numero, "robot") == 100 and brut_page(driver, numero, "crush") == 15,
             "« Robot », choisi dans le plug-in, dans la page")
    attendre(lambda: driver.find_element("css selector", f'{carte} .pilule[data-personnage="3"]')
             .get_attribute("aria-pressed") == "true", "la pilule « Robot » allumée dans la page")
    print("plug-in -> page : « Robot » vu dans la page")

    # Éteints : les contrôles que la table dit allumés par un paramètre qui n'est pas engagé.
    def eteints_attendus():
        return {p["id"] for p in table["parametres"] if p["allumePar"] and (chef.brut(numero, p["allumePar"]) or 0) < 0.5}

    def eteints_page():
        return {c.get_attribute("data-id") for c in driver.find_elements("css selector", f"{carte} .controle.eteint")}

    attendre(lambda: "noteRobot" not in eteints_page() and "freqRing" in eteints_page()
             and eteints_page() == eteints_attendus(), "les contrôles éteints d'après la table")
    print(f"éteints d'après la table : {sorted(eteints_page())}")

    # Une pilule de la page règle les quinze valeurs du personnage.
    index = 4
    driver.find_element("css selector", f'{carte} .pilule[data-personnage="{index}"]').click()
    valeurs = table["personnages"][index]["valeurs"]
    if len(valeurs) != 15:
        raise Echec("un personnage règle quinze valeurs")
    attendre(lambda: all(chef.brut(numero, i) is not None and abs(chef.brut(numero, i) - v) < 1e-3
                         for i, v in valeurs.items()),
             "les quinze valeurs de « Extraterrestre » dans le plug-in")
    attendre(lambda: driver.find_element("css selector", f'{carte} .pilule[data-personnage="{index}"]')
             .get_attribute("aria-pressed") == "true", "la pilule « Extraterrestre » allumée")
    print("pilule : les quinze valeurs de « Extraterrestre » relues par le protocole")


def essai_garde(chef, numero):
    port = chef.port
    refus = [
        (f"GET / HTTP/1.1\r\nHost: evil.example:{port}\r\n\r\n", {403}, "Host d'un autre site"),
        (f"GET / HTTP/1.1\r\nHost: 127.0.0.1.evil.example:{port}\r\n\r\n", {403}, "Host qui commence comme le bon"),
        (f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port + 1}\r\n\r\n", {403}, "Host sur un autre port"),
        ("GET / HTTP/1.1\r\n\r\n", {400, 403}, "sans Host"),
        ("N'IMPORTE QUOI\r\n\r\n", {400}, "ligne de requête illisible"),
        (f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nX: {'a' * 20000}\r\n\r\n", {400, 431}, "en-tête démesuré"),
        (f"POST /api/regler HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nContent-Length: abc\r\n\r\n", {400, 411, 415}, "longueur illisible"),
    ]
    for octets, statuts, quoi in refus:
        obtenu = requete_brute(port, octets.encode("latin-1"))
        if obtenu not in statuts:
            raise Echec(f"{quoi} : statut {obtenu}, attendu {sorted(statuts)}")

    ecritures = [
        ({"Origin": "http://evil.example"}, {"instance": numero, "parametre": "mix", "brut": 3}, 403, "Origin d'un autre site"),
        ({"Sec-Fetch-Site": "cross-site"}, {"instance": numero, "parametre": "mix", "brut": 3}, 403, "Sec-Fetch-Site cross-site"),
        ({}, {"instance": numero, "parametre": "inconnu", "brut": 3}, 404, "paramètre inconnu"),
        ({}, {"instance": 999, "parametre": "mix", "brut": 3}, 404, "instance inconnue"),
        ({}, {"instance": numero, "parametre": "mix"}, 400, "sans valeur"),
        ({}, {"instance": numero, "parametre": "mix", "brut": "3"}, 400, "valeur en texte"),
        ({}, {"instance": numero, "parametre": "mix", "valeur": 7}, 400, "valeur normalisée hors de 0..1"),
        ({"Content-Type": "text/plain"}, {"instance": numero, "parametre": "mix", "brut": 3}, 415, "pas du JSON"),
    ]
    for entetes, corps, statut, quoi in ecritures:
        obtenu = requete(port, "POST", "/api/regler", corps, {"Host": f"127.0.0.1:{port}", **entetes})
        if obtenu != statut:
            raise Echec(f"{quoi} : statut {obtenu}, attendu {statut}")
    if requete(port, "POST", "/api/personnage", {"instance": numero, "personnage": 12}) != 404:
        raise Echec("personnage 12 : 404 attendu")
    if requete(port, "GET", "/", entetes={"Host": f"localhost:{port}"}) != 200:
        raise Echec("localhost:PORT doit être servi")

    # Une écriture de la console elle-même passe ; celles refusées n'ont rien changé.
    ok = requete(port, "POST", "/api/regler", {"instance": numero, "parametre": "mix", "brut": 42},
                 {"Origin": f"http://127.0.0.1:{port}", "Sec-Fetch-Site": "same-origin"})
    if ok != 202:
        raise Echec(f"écriture de la console : statut {ok}")
    attendre(lambda: chef.brut(numero, "mix") == 42, "mix à 42")
    if 3 in [e.get("brut") for e in chef.evenements if e.get("id") == "mix"]:
        raise Echec("une écriture refusée a atteint le plug-in")
    print("garde : Host, Origin et requêtes malformées refusés, le serveur répond toujours")


def essai_foule(chef, numero, driver):
    """Cent « onglets » dont aucun ne lit : la console en sert ce qu'elle peut, refuse le reste,
    et le chef comme la page ouverte restent vifs."""
    muets = []
    statuts = []
    for _ in range(100):
        s = socket.create_connection(("127.0.0.1", chef.port), timeout=10)
        s.sendall(f"GET /evenements HTTP/1.1\r\nHost: 127.0.0.1:{chef.port}\r\n\r\n".encode())
        muets.append(s)
    for s in muets:
        try:
            statuts.append(int(s.recv(64).split(b" ", 2)[1]))
        except (socket.timeout, IndexError, ValueError):
            statuts.append(0)
    if statuts.count(200) == 0 or statuts.count(503) == 0 or statuts.count(200) + statuts.count(503) != 100:
        raise Echec(f"cent flux : {statuts.count(200)} servis, {statuts.count(503)} refusés, le reste sans réponse")
    try:
        if requete(chef.port, "GET", "/api/table") != 200:
            raise Echec("la table n'est plus servie pendant la foule")
        requete(chef.port, "POST", "/api/regler", {"instance": numero, "parametre": "sortie", "brut": -6})
        attendre(lambda: chef.brut(numero, "sortie") == -6, "sortie réglée pendant la foule")
        attendre(lambda: brut_page(driver, numero, "sortie") == -6, "la page ouverte suivre pendant la foule")
    finally:
        for s in muets:
            s.close()
    print(f"foule : {statuts.count(200)} flux servis, {statuts.count(503)} refusés (503), chef et page vifs")


def captures(chef, numero, driver, dossier):
    requete(chef.port, "POST", "/api/personnage", {"instance": numero, "personnage": 9})
    requete(chef.port, "POST", "/api/regler", {"instance": numero, "parametre": "mix", "brut": 80})
    attendre(lambda: chef.brut(numero, "sequence") == 1 and chef.brut(numero, "mix") == 80, "« Arpège » appliqué")
    driver.get(chef.url)
    carte = f'article[data-instance="{numero}"]'
    attendre(lambda: brut_page(driver, numero, "mix") == 80, "la page à jour")
    attendre(lambda: driver.find_element("css selector", f'{carte} .pilule[data-personnage="9"]')
             .get_attribute("aria-pressed") == "true", "« Arpège » allumé")
    for schema, nom in (("dark", "sombre"), ("light", "claire")):
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                               {"features": [{"name": "prefers-color-scheme", "value": schema}]})
        attendre(lambda: driver.execute_script(
            f"return matchMedia('(prefers-color-scheme: {schema})').matches"), f"le thème {nom}")
        metrique = {"width": 1100, "height": 1200, "deviceScaleFactor": 1, "mobile": False}
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrique)
        hauteur = driver.execute_script("return document.querySelector('main').getBoundingClientRect().bottom")
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {**metrique, "height": int(hauteur) + 24})
        chemin = os.path.join(dossier, f"console-{nom}.png")
        driver.save_screenshot(chemin)
        print(f"capture : {chemin}")


def main():
    args = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    args.add_argument("--build", default="build", help="dossier de construction (défaut : build)")
    args.add_argument("--captures", metavar="DOSSIER", help="écrit console-sombre.png et console-claire.png")
    options = args.parse_args()

    # Un écran X à soi : la fenêtre de l'application autonome ne gêne pas les tests qui tournent à
    # côté sur l'écran commun, et les clics visent un écran vide.
    if os.environ.get("ONDRISE_ECRAN_PROPRE") != "1":
        os.environ["ONDRISE_ECRAN_PROPRE"] = "1"
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24 -noreset",
                               sys.executable, *sys.argv])

    chef_bin = os.path.join(options.build, "bin", "ondrise-chef")
    autonome_bin = os.path.join(options.build, "Ondrise_artefacts", "Release", "Standalone", "Ondrise")
    for b in (chef_bin, autonome_bin):
        if not os.access(b, os.X_OK):
            print(f"console_navigateur : {b} introuvable (construire ondrise-chef et Ondrise_Standalone)", file=sys.stderr)
            return 2

    maison = tempfile.mkdtemp(prefix="ondrise-console-")
    env = dict(os.environ, BRIMELA_PORT_ESSAI=str(base_libre()), HOME=maison)
    chef = autonome = driver = None
    try:
        chef = Chef(chef_bin, env)
        autonome = Autonome(autonome_bin, env)
        numero = attendre(lambda: chef.trouver("arrivee"), "l'application autonome chez le chef")["instance"]
        with urllib.request.urlopen(f"{chef.url}api/table", timeout=10) as r:
            table = json.load(r)
        driver = navigateur(os.path.join(maison, "chromium"))
        if options.captures:
            captures(chef, numero, driver, options.captures)
        else:
            essai_navigateur(chef, autonome, numero, driver, table)
            essai_garde(chef, numero)
            essai_foule(chef, numero, driver)
        return 0
    except Echec as e:
        print(f"ÉCHEC : {e}", file=sys.stderr)
        if driver is not None:
            chemin = os.path.join(tempfile.gettempdir(), "ondrise-console-echec.png")
            driver.save_screenshot(chemin)
            print(f"capture de la page au moment de l'échec : {chemin}", file=sys.stderr)
        return 1
    finally:
        if driver is not None:
            driver.quit()
        for p in (autonome, chef):
            if p is not None:
                p.arreter()
        shutil.rmtree(maison, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
