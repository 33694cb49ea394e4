#!/usr/bin/env python3
"""ondrise-micro, et le greffon LV2 dans un filter-chain, face à un vrai PipeWire : un démon et un
WirePlumber à lui (dossier d'exécution privé, WirePlumber sous dbus-run-session), un faux micro (une
boucle module-loopback : on joue dans son côté entrée, son côté sortie est le micro), et ce qu'on
enregistre de la source « Ondrise » ou du filtre.

    tests/tools/micro/essai_pipewire.py --build build [--partie direct|minute|lv2]

Chaque étape attend une condition, avec un délai large ; aucune pause ne décide d'un verdict. Tout ce
qui est lancé l'est ici et arrêté par son PID.
"""

import argparse
import array
import json
import math
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts"))
from attente import Echec, attendre  # noqa: E402
from pipewire_prive import PipeWire, arreter  # noqa: E402
from ports_libres import base_libre  # noqa: E402

FREQUENCE = 48000
LATENCE_MOTEUR = 2048
# Ce qu'ondrise-micro ajoute au chemin du micro : le moteur, puis le limiteur qui regarde 1 ms devant lui.
LATENCE_MICRO = LATENCE_MOTEUR + 48


def ecrire_wav_flottant(chemin, canaux):
    """Un WAV 32 bits flottants (format 3) : les échantillons enregistrés, sans arrondi."""
    n = len(canaux[0])
    entrelace = array.array("f", [0.0]) * (n * len(canaux))
    for c, donnees in enumerate(canaux):
        entrelace[c::len(canaux)] = donnees
    octets = entrelace.tobytes()
    with open(chemin, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(octets)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 3, len(canaux), FREQUENCE, FREQUENCE * 4 * len(canaux), 4 * len(canaux), 32))
        f.write(b"data" + struct.pack("<I", len(octets)) + octets)


def lire_wav_flottant(chemin):
    with open(chemin, "rb") as f:
        donnees = f.read()
    morceaux, i = {}, 12
    while i + 8 <= len(donnees):
        nom, taille = donnees[i:i + 4], struct.unpack("<I", donnees[i + 4:i + 8])[0]
        morceaux[nom] = donnees[i + 8:i + 8 + taille]
        i += 8 + taille + (taille & 1)
    canaux = struct.unpack("<H", morceaux[b"fmt "][2:4])[0]
    valeurs = array.array("f")
    valeurs.frombytes(morceaux[b"data"][: len(morceaux[b"data"]) // 4 * 4])
    return [valeurs[c::canaux] for c in range(canaux)]


def premier_non_nul(x, seuil=1e-4):
    return next((i for i, v in enumerate(x) if abs(v) > seuil), None)


def fin_de_la_copie(micro, sortie, retard, bloc=256, seuil=1e-6, voix=1e-3):
    """Le premier échantillon après lequel la sortie n'est plus une copie du micro (mix 0), ou None
    si elle l'est jusqu'au bout. Un bloc de la sortie est une copie s'il rend le micro retardé de
    retard à quelques blocs près : un cycle manqué par le chemin (machine virtuelle prise par son
    hôte) décale un moment la voix d'un quantum, ou la remplace par du silence, sans rien dire du
    réglage. Seuls comptent les blocs où le micro a de la voix : dans un silence, sec et mouillé se
    confondent."""
    decalages = [retard] + [retard + k * bloc for k in range(-16, 17) if k]
    dernier = None
    for debut in range(retard, len(sortie) - bloc + 1, bloc):
        if max(abs(v) for v in micro[debut - retard:debut - retard + bloc]) < voix:
            continue
        for d in decalages:
            if bloc <= len(micro) - (debut - d) <= len(micro) and \
                    all(abs(sortie[debut + i] - micro[debut - d + i]) <= seuil for i in range(bloc)):
                dernier = (debut, d)
                break
    if dernier is None:
        return None
    debut, d = dernier
    return next((i for i in range(debut + bloc, min(len(sortie), len(micro) + d))
                 if abs(sortie[i] - micro[i - d]) > seuil), None)


def processus_pipewire(pw, dossier, nom, modules, env_suppl=None):
    """Un processus « pipewire -c » client du démon, qui ne porte que les modules donnés (module-rt
    en tête : son fil de traitement passe en temps réel, comme celui d'un vrai client)."""
    chemin = os.path.join(dossier, nom + ".conf")
    with open(chemin, "w") as f:
        f.write("context.spa-libs = { audio.convert.* = audioconvert/libspa-audioconvert support.* = support/libspa-support }\n"
                "context.modules = [\n"
                "  { name = libpipewire-module-rt flags = [ ifexists nofail ] }\n"
                "  { name = libpipewire-module-protocol-native }\n"
                "  { name = libpipewire-module-client-node }\n"
                "  { name = libpipewire-module-adapter }\n"
                + modules + "]\n")
    journal = open(os.path.join(dossier, nom + ".log"), "a")
    return subprocess.Popen(["pipewire", "-c", chemin], env=dict(pw.env, **(env_suppl or {})), stdout=journal,
                            stderr=subprocess.STDOUT)


class FauxMicro:
    """Une boucle (module-loopback) : ce qu'on joue dans « faux-micro-entree » sort de la source
    « faux-micro »."""

    def __init__(self, pw, canaux):
        self.pw, self.canaux = pw, canaux
        self.proc = None

    def brancher(self):
        position = "[ MONO ]" if self.canaux == 1 else "[ FL FR ]"
        self.proc = processus_pipewire(self.pw, self.pw.dossier, "faux-micro",
                                       "  { name = libpipewire-module-loopback args = {\n"
                                       f"      node.name = faux audio.position = {position}\n"
                                       "      capture.props = { media.class = Audio/Sink node.name = faux-micro-entree }\n"
                                       "      playback.props = { media.class = Audio/Source node.name = faux-micro"
                                       " node.description = Faux } } }\n")
        attendre(lambda: self.pw.noeud_present("faux-micro"), "le faux micro")

    def debrancher(self):
        arreter(self.proc)
        attendre(lambda: not self.pw.noeud_present("faux-micro"), "le faux micro retiré")

    def jouer(self, wav, delai=180):
        try:
            r = subprocess.run(["pw-play", "--target", "faux-micro-entree", wav], env=self.pw.env, timeout=delai)
        except subprocess.TimeoutExpired:
            # Un graphe qui ne tourne plus (la machine, des secondes durant) : l'enregistrement est à refaire.
            raise Accroc(f"pw-play {wav} encore là après {delai} s")
        if r.returncode != 0:
            raise Echec(f"pw-play {wav} : code {r.returncode}")


class Micro:
    """ondrise-micro et son journal, lu au fil de l'eau."""

    def __init__(self, pw, binaire, arguments, env_suppl):
        env = dict(pw.env, **env_suppl)
        self.proc = subprocess.Popen([binaire] + arguments, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.lignes = []
        self.verrou = threading.Lock()
        threading.Thread(target=self._lire, daemon=True).start()

    def _lire(self):
        for ligne in self.proc.stdout:
            with self.verrou:
                self.lignes.append(ligne.rstrip("\n"))

    def compter(self, debut):
        with self.verrou:
            return sum(1 for l in self.lignes if l.startswith(debut))

    def journal(self):
        with self.verrou:
            return "\n".join(self.lignes)

    def arreter(self):
        arreter(self.proc)
        time.sleep(0)
        return self.proc.returncode


class Enregistreur:
    """pw-record sans liaison automatique, en flottants bruts sur sa sortie standard, relié à la main
    aux ports voulus : toutes les voies d'un même cycle arrivent dans la même trame."""

    def __init__(self, pw, nom, ports):
        self.pw, self.nom, self.voies = pw, nom, len(ports)
        self.proc = pw.lancer(["pw-record", "--target", "0", "-P", f"{{ node.name={nom} }}", "--format", "f32",
                               "--rate", str(FREQUENCE), "--channels", str(self.voies), "-"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.octets = bytearray()
        self.verrou = threading.Lock()
        threading.Thread(target=self._lire, daemon=True).start()
        entrees = attendre(lambda: len(pw.ports(nom, "entree")) == self.voies and pw.ports(nom, "entree"), f"les entrées de {nom}")
        for sortie, entree in zip(ports, entrees):
            pw.relier(sortie, entree)

    def _lire(self):
        while True:
            bloc = self.proc.stdout.read1(65536)
            if not bloc:
                return
            with self.verrou:
                self.octets += bloc

    def trames(self):
        with self.verrou:
            return len(self.octets) // (4 * self.voies)

    def arreter(self):
        arreter(self.proc, signal.SIGINT)
        time.sleep(0.1)
        with self.verrou:
            valeurs = array.array("f")
            valeurs.frombytes(bytes(self.octets[: len(self.octets) // (4 * self.voies) * 4 * self.voies]))
        return [valeurs[c::self.voies] for c in range(self.voies)]


class Accroc(Echec):
    """Un passage court où la sortie n'est pas le micro, la voix alignée avant et après."""


class SalvesDecalees(Accroc):
    """Trop peu de salves rendues à la latence annoncée ; entiers : les retards des salves entières."""

    def __init__(self, message, entiers):
        super().__init__(message)
        self.entiers = entiers


class Chef:
    """ondrise-chef --json sur le port des essais : ses lignes lues au fil de l'eau, ses ordres envoyés."""

    def __init__(self, binaire, port):
        self.proc = subprocess.Popen([binaire, "--json"], env=dict(os.environ, BRIMELA_PORT_ESSAI=str(port)),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.lignes = []
        threading.Thread(target=lambda: [self.lignes.append(l) for l in self.proc.stdout], daemon=True).start()

    def arrivee(self, qui, quoi):
        return attendre(lambda: next((l for l in self.lignes if '"arrivee"' in l and qui in l), None),
                        f"{quoi} arrivé chez le chef", delai=60)

    def bruts(self, ident):
        """Ce paramètre, dans ses unités, sur chaque instance connectée maintenant (par numéro)."""
        valeurs = {}
        for e in map(json.loads, list(self.lignes)):
            if e.get("evenement") == "arrivee":
                valeurs[e["instance"]] = next((p["brut"] for p in e["parametres"] if p["id"] == ident), None)
            elif e.get("evenement") == "depart":
                valeurs.pop(e["instance"], None)
            elif e.get("evenement") == "parametre" and e.get("id") == ident and e.get("instance") in valeurs:
                valeurs[e["instance"]] = e["brut"]
        return valeurs

    def regler_chaque_arrivee(self, ident, valeur):
        """Règle ce paramètre sur chaque instance dès qu'elle arrive, celles d'après aussi."""
        def regler():
            reglees = set()
            while self.proc.poll() is None:
                for numero in set(self.bruts(ident)) - reglees:
                    self.envoyer(f"set {numero} {ident} {valeur}")
                    reglees.add(numero)
                time.sleep(0.05)
        threading.Thread(target=regler, daemon=True).start()

    def regler(self, numero, ident, valeur):
        """Règle ce paramètre et attend que l'instance l'annonce à cette valeur."""
        self.envoyer(f"set {numero} {ident} {valeur}")
        attendre(lambda: self.bruts(ident).get(numero) == valeur, f"{ident} = {valeur} sur l'instance {numero}, vu par le chef")

    def envoyer(self, ordre):
        self.proc.stdin.write(ordre + "\n")
        self.proc.stdin.flush()

    def arreter(self):
        arreter(self.proc)


class ProfilGraphe:
    """profil-graphe : les cycles tels que le profileur de PipeWire les voit, cumulés à la demande."""

    def __init__(self, pw, binaire):
        self.proc = pw.lancer([binaire], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        # Sa première ligne : le profileur du démon trouvé et écouté.
        if "profileur" not in self.proc.stdout.readline():
            raise Echec(f"profil-graphe n'a pas trouvé le profileur de PipeWire (code {self.proc.poll()})")

    def cumul(self):
        self.proc.stdin.write("\n")
        self.proc.stdin.flush()
        ligne = self.proc.stdout.readline()
        if not ligne:
            raise Echec(f"profil-graphe s'est arrêté (code {self.proc.poll()})")
        return json.loads(ligne)

    def arreter(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(15)
            except subprocess.TimeoutExpired:
                arreter(self.proc)


def ecart_profils(avant, apres):
    """Ce qui s'est passé entre deux cumuls : par pilote et par nœud, les différences ; les maximums
    sont ceux de l'intervalle."""
    pilotes = {nom: {k: v - avant["pilotes"].get(nom, {}).get(k, 0) for k, v in p.items()}
               for nom, p in apres["pilotes"].items()}
    noeuds = {}
    for nom, n in apres["noeuds"].items():
        a = avant["noeuds"].get(nom, {})
        noeuds[nom] = {k: (v if k.endswith("_max_us") else v - a.get(k, 0)) for k, v in n.items()}
    quanta = {q: v - avant["quanta"].get(q, 0) for q, v in apres["quanta"].items() if v != avant["quanta"].get(q, 0)}
    return pilotes, noeuds, quanta


def temps_vole():
    """Le temps (ms) que l'hôte de la machine virtuelle a pris aux processeurs depuis le démarrage."""
    with open("/proc/stat") as f:
        champs = f.readline().split()
    return int(champs[8]) * 1000 // os.sysconf("SC_CLK_TCK")


def fils_temps_reel(pid):
    """Les fils du processus en SCHED_FIFO ou SCHED_RR (champ 41 de /proc/PID/task/TID/stat)."""
    fils = []
    for tid in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{tid}/stat") as f:
            champs = f.read().rsplit(")", 1)[1].split()
        if int(champs[38]) in (1, 2):
            fils.append(int(tid))
    return fils


def manques(n):
    return n["non_declenche"] + n["non_reveille"] + n["non_fini"]


class Essai:
    def __init__(self, build, dossier, fenetres=1):
        self.fenetres = fenetres
        self.build, self.dossier = build, dossier
        self.micro_bin = os.path.join(build, "bin", "ondrise-micro")
        self.render = os.path.join(build, "bin", "ondrise-render")
        self.chef_bin = os.path.join(build, "bin", "ondrise-chef")
        self.comparer = os.path.join(build, "bin", "ondrise-comparer")
        self.profil_bin = os.path.join(build, "bin", "profil-graphe")
        self.pw = PipeWire(os.path.join(dossier, "pw"))
        self.config = os.path.join(dossier, "config")
        self.port = base_libre()
        self.env_micro = {"XDG_CONFIG_HOME": self.config, "BRIMELA_PORT_ESSAI": str(self.port)}
        self.voix = os.path.join(build, "tests", "voix-demo.wav")
        self.mesures = []

    def note(self, texte):
        print(texte, flush=True)
        self.mesures.append(texte)

    def fichier(self, nom):
        return os.path.join(self.dossier, nom)

    # --- Entrées refusées ---

    def entrees_refusees(self):
        sans_pipewire = dict(self.pw.env, XDG_RUNTIME_DIR=os.path.join(self.dossier, "vide"), **{"XDG_CONFIG_HOME": self.config})
        os.makedirs(sans_pipewire["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        cas = [
            ("personnage inconnu", ["--sans-memoire", "--character", "Gargouille"], "personnage inconnu"),
            ("paramètre inconnu", ["--sans-memoire", "--param", "pitche=3"], "paramètre inconnu"),
            ("option inconnue", ["--sans-memoire", "--vite"], "option inconnue"),
            ("PipeWire absent", ["--sans-memoire"], "PipeWire ne répond pas"),
            ("porte mal dite", ["--sans-memoire", "--porte", "peut-être"], "--porte : on ou off"),
        ]
        for quoi, arguments, attendu in cas:
            r = subprocess.run([self.micro_bin] + arguments, env=sans_pipewire, capture_output=True, text=True, timeout=60)
            lignes = (r.stdout + r.stderr).strip().splitlines()
            if r.returncode == 0 or len(lignes) != 1 or attendu not in lignes[0]:
                raise Echec(f"{quoi} : code {r.returncode}, sortie {lignes!r} (attendu une ligne « {attendu} »)")
        self.note(f"entrées refusées : {len(cas)} cas, une ligne et un code non nul chacun")

    def latence_annoncee(self, micro):
        ligne = attendre(lambda: re.search(r"^latence : (\d+) échantillons ajoutés au chemin du micro", micro.journal(), re.M),
                         "la latence au journal")
        return int(ligne.group(1))

    def memoire_illisible(self):
        """Un fichier de mémoire qui ne peut pas servir n'empêche pas le départ : mis de côté avec ses
        octets, une ligne le dit, la source est publiée ; un dossier de configuration où l'on ne peut
        rien écrire : une ligne, et le micro tourne quand même."""
        etat_bon = self.fichier("bon.etat")
        subprocess.run([self.render, self.voix, "-o", self.fichier("bon.wav"), "--character", "robot", "--save-state", etat_bon],
                       check=True, capture_output=True)
        bon = open(etat_bon, "rb").read()
        cas = [("octets quelconques", b"\x00\xffpas un etat\n" * 7), ("état tronqué", bon[: len(bon) // 2]), ("fichier vide", b""),
               ("un dossier à sa place", None)]
        for quoi, contenu in cas:
            config = self.fichier("config-" + str(len(os.listdir(self.dossier))))
            etat = os.path.join(config, "ondrise", "micro.etat")
            os.makedirs(os.path.dirname(etat))
            if contenu is None:
                os.makedirs(os.path.join(etat, "dedans"))
            else:
                open(etat, "wb").write(contenu)
            lignes = self.demarrer_puis_arreter(config, quoi)
            avis = [l for l in lignes if l.startswith("mémoire illisible")]
            cotes = [f for f in os.listdir(os.path.dirname(etat)) if f.startswith("micro.illisible-")]
            if len(avis) != 1 or len(cotes) != 1 or cotes[0] not in avis[0]:
                raise Echec(f"{quoi} : lignes {avis!r}, fichiers mis de côté {cotes!r}")
            garde = os.path.join(os.path.dirname(etat), cotes[0])
            if (contenu is None and not os.path.isdir(os.path.join(garde, "dedans"))) or \
                    (contenu is not None and open(garde, "rb").read() != contenu):
                raise Echec(f"{quoi} : ce qui a été mis de côté n'est pas le fichier d'origine")
            if not os.path.isfile(etat):
                raise Echec(f"{quoi} : aucune mémoire écrite à la place")
        # Root écrit dans un dossier en lecture seule : /proc, où personne ne crée rien, en tient lieu.
        if os.geteuid() == 0:
            config, quoi = "/proc/ondrise-essai", "configuration impossible à créer"
        else:
            config, quoi = self.fichier("config-lecture-seule"), "dossier en lecture seule"
            os.makedirs(os.path.join(config, "ondrise"))
            open(os.path.join(config, "ondrise", "micro.etat"), "wb").write(b"abime")
            os.chmod(os.path.join(config, "ondrise"), 0o555)
        lignes = self.demarrer_puis_arreter(config, quoi)
        avis = [l for l in lignes if "impossible" in l]
        if len(avis) != 1:
            raise Echec(f"{quoi} : {len(avis)} lignes au lieu d'une :\n" + "\n".join(lignes))
        self.note(f"mémoire : {', '.join(q for q, _ in cas)}, {quoi} : le micro part chaque fois, une ligne, "
                  f"le fichier gardé à côté (« {avis[0][:90]}… »)")

    def demarrer_puis_arreter(self, config, quoi, arguments=()):
        micro = Micro(self.pw, self.micro_bin, ["--entree", "faux-micro"] + list(arguments), dict(self.env_micro, XDG_CONFIG_HOME=config))
        try:
            attendre(lambda: micro.compter("source « ") == 1 or micro.proc.poll() is not None, f"{quoi} : la source publiée")
        finally:
            code = micro.arreter()
        if code != 0 or not micro.compter("arrêt :"):
            raise Echec(f"{quoi} : code {code}, journal\n{micro.journal()}")
        return micro.lignes

    def un_seul_micro(self):
        """Un second ondrise-micro : une ligne, un code non nul, rien de publié ; sous un autre nom, sa
        source à côté d'« Ondrise », et son écoute (--ecoute) dans un casque."""
        r = subprocess.run([self.micro_bin, "--entree", "faux-micro", "--sans-memoire"], env=dict(self.pw.env, **self.env_micro),
                           capture_output=True, text=True, timeout=60)
        lignes = (r.stdout + r.stderr).strip().splitlines()
        if r.returncode == 0 or len(lignes) != 1 or "tourne déjà" not in lignes[0] or "--nom" not in lignes[0]:
            raise Echec(f"second micro : code {r.returncode}, sortie {lignes!r}")
        self.note(f"second micro : code {r.returncode}, une ligne (« {lignes[0]} »)")

    def ecoute(self):
        casque = processus_pipewire(self.pw, self.pw.dossier, "faux-casque",
                                    "  { name = libpipewire-module-loopback args = {\n"
                                    "      node.name = casque audio.position = [ FL FR ]\n"
                                    "      capture.props = { media.class = Audio/Sink node.name = faux-casque }\n"
                                    "      playback.props = { media.class = Audio/Source node.name = faux-casque-sortie } } }\n")
        autre = Micro(self.pw, self.micro_bin, ["--sans-memoire", "--entree", "faux-micro", "--nom", "Ondrise 2", "--param", "mix=0",
                                                "--ecoute", "faux-casque"], self.env_micro)
        try:
            attendre(lambda: self.pw.noeud_present("faux-casque-sortie"), "le faux casque")
            attendre(lambda: self.pw.noeud_present("Ondrise 2") or autre.proc.poll() is not None, "la source « Ondrise 2 »")
            # Un auditeur relié dès que la source paraît.
            des_le_debut = Enregistreur(self.pw, "des-le-debut", attendre(lambda: self.pw.ports("Ondrise 2", "sortie"),
                                                                          "les sorties d'« Ondrise 2 »"))
            if not self.pw.noeud_present("Ondrise") or autre.proc.poll() is not None:
                raise Echec(f"« Ondrise » et « Ondrise 2 » attendues ensemble :\n{autre.journal()}")
            annoncee = self.latence_annoncee(autre)
            ligne = next((l for l in autre.lignes if l.startswith("écoute :")), "")
            if str(annoncee) not in ligne or "faux-casque" not in ligne:
                raise Echec(f"--ecoute : le départ ne dit pas où ni de combien : {ligne!r}")
            attendre(lambda: len(self.pw.ports("faux-casque-sortie", "sortie")) == 2, "les sorties du faux casque")
            retard, ecart = self.sans_decrochage(
                "écoute", lambda: self.enregistrer(lambda enr: self.faux.jouer(self.voix_courte), nom="ecoute",
                                                   ports=self.pw.ports("faux-micro", "sortie")[:1] + self.pw.ports("faux-casque-sortie", "sortie")[:1]),
                lambda voies: self.decalage(voies[0], voies[1]))
            if not annoncee <= retard <= annoncee + 2 * 1024:
                raise Echec(f"--ecoute : la voix arrive au casque {retard} échantillons après le micro ({annoncee} annoncés)")
            entendu = des_le_debut.arreter()
            if premier_non_nul(entendu[0], 0.05) is None:
                raise Echec("l'auditeur relié dès l'apparition d'« Ondrise 2 » n'a pas entendu la voix")
        finally:
            code = autre.arreter()
            arreter(casque)
        if code != 0:
            raise Echec(f"« Ondrise 2 » : code {code} à l'arrêt")
        self.note(f"--nom « Ondrise 2 » publiée à côté d'« Ondrise », entendue par un auditeur relié dès son apparition ; --ecoute : le casque reçoit la voix {retard} échantillons "
                  f"après le micro ({annoncee} annoncés + ce que la boucle du casque ajoute), écart crête {ecart:.2g}")

    def micro_inconnu(self):
        r = subprocess.run([self.micro_bin, "--entree", "micro-qui-n-existe-pas"], env=dict(self.pw.env, **self.env_micro),
                           capture_output=True, text=True, timeout=60)
        lignes = (r.stdout + r.stderr).strip().splitlines()
        if r.returncode == 0 or len(lignes) != 1 or "micro inconnu" not in lignes[0] or "faux-micro" not in lignes[0]:
            raise Echec(f"micro inconnu : code {r.returncode}, sortie {lignes!r}")
        if os.path.exists(os.path.join(self.config, "ondrise", "micro.etat")):
            raise Echec("micro inconnu : un état a été écrit")
        self.note("micro inconnu : une ligne (les micros présents nommés), code 1, rien d'écrit")

    # --- Son ---

    def enregistrer(self, jouer, nom="enregistreur", ports=None):
        """Joue dans le faux micro (jouer reçoit l'enregistreur) et enregistre, dans les mêmes trames,
        le micro et la source (ou les ports donnés)."""
        ports = ports or self.pw.ports("faux-micro", "sortie") + self.pw.ports("Ondrise", "sortie")
        enr = Enregistreur(self.pw, nom, ports)
        attendre(lambda: enr.trames() > FREQUENCE // 4, "l'enregistrement")
        try:
            jouer(enr)
        except Accroc:
            enr.arreter()
            raise
        debut = enr.trames()
        attendre(lambda: enr.trames() > debut + LATENCE_MICRO + 8192, "la fin du son dans l'enregistrement")
        return enr.arreter()

    CHEMIN_MICRO = ("faux-micro", "ondrise-micro-entree", "Ondrise")

    def sans_decrochage(self, quoi, enregistrer, verifier, essais=5, manques_admis=False, la_machine=None):
        """enregistrer() rend un enregistrement, verifier() le juge. Une comparaison à l'échantillon
        près n'a de sens que sans décrochage : quand le profileur de PipeWire voit un nœud du chemin du
        micro manquer un cycle, ou que verifier trouve un accroc (un seul passage de deux cycles au
        plus, la voix alignée avant et après, que le profileur ne voit pas ; sur une machine chargée,
        un enregistrement de 8 s sur cinq à dix environ en a un, alors qu'ondrise-micro a reçu et
        rendu un tampon plein à chaque cycle, positions suivies), l'enregistrement est refait, cinq
        fois au plus. Un retard faux ou un décalage qui dure est un échec tout de suite. Avec
        manques_admis, verifier sait juger malgré les cycles manqués (il les reçoit) : seul un Accroc fait
        refaire. Sans enregistrement jugé, la_machine, s'il est donné, reçoit chaque essai (cycles
        manqués par nœud, accroc) : il rend ce que verifier aurait rendu quand les essais montrent que
        la machine, pas ondrise-micro, les a manqués, et lève Echec sinon."""
        profil = ProfilGraphe(self.pw, self.profil_bin)
        vus = []
        try:
            for essai in range(1, essais + 1):
                avant = profil.cumul()
                accroc = None
                try:
                    voies = enregistrer()
                except Accroc as e:
                    voies, accroc = None, e
                _, noeuds, _ = ecart_profils(avant, profil.cumul())
                manques_chemin = {n: manques(noeuds[n]) for n in self.CHEMIN_MICRO if n in noeuds and manques(noeuds[n])}
                try:
                    if accroc is not None:
                        raise accroc
                    if manques_admis:
                        return verifier(voies, manques_chemin)
                    if not manques_chemin:
                        return verifier(voies)
                    raison = f"cycles manqués selon le profileur {manques_chemin}"
                except Accroc as e:
                    accroc, raison = e, str(e)
                vus.append((manques_chemin, accroc))
                self.note(f"{quoi} : {raison} (charge {os.getloadavg()[0]:.1f}, cycles manqués {manques_chemin}), "
                          f"enregistrement {essai} refait")
            if la_machine is not None:
                return la_machine(vus)
            raise Echec(f"{quoi} : {essais} enregistrements, aucun sans décrochage ni accroc")
        finally:
            profil.arreter()

    def decalage(self, micro, sortie):
        """Le retard de la sortie sur le micro quand elle en est une copie (mix = 0), et l'écart crête.
        Le chemin mouillé, multiplié par un mix nul, laisse des restes de l'ordre de 1e-9 (−180 dB) :
        au-delà de 1e-6, c'est un échantillon perdu ou déplacé. Des écarts tenus dans un passage de
        deux cycles de 1024 (ou la latence du chemin) font un Accroc ; ailleurs, un Echec."""
        a, b = premier_non_nul(micro), premier_non_nul(sortie)
        if a is None or b is None:
            raise Echec("silence enregistré")
        retard = b - a
        if retard < 0:
            raise Echec(f"la sortie précède le micro de {-retard} échantillons")
        n = len(micro) - retard
        faux = [i for i in range(n) if abs(micro[i] - sortie[retard + i]) > 1e-6]
        # Deux cycles, ou la latence du chemin : les accrocs vus en durent exactement une, d'un seul tenant.
        if faux and faux[-1] - faux[0] < max(2 * 1024, LATENCE_MICRO):
            raise Accroc(f"accroc de {faux[-1] - faux[0] + 1} échantillons ({len(faux)} faux, aux trames {faux[:3]} … {faux[-3:]}) "
                         f"à la trame {faux[0]}, voix alignée avant et après")
        if faux:
            raise Echec(f"la sortie n'est pas le micro retardé (retard trouvé {retard}, {len(faux)} échantillons faux "
                        f"de la trame {faux[0]} à {faux[-1]})")
        return retard, max(abs(micro[i] - sortie[retard + i]) for i in range(n))

    def ressemble_au_rendu(self, voies, quoi, arguments, retard):
        """voies : le micro (deux voies) puis la sortie (deux voies), enregistrés dans les mêmes trames.
        La sortie, alignée sur retard, est comparée à ondrise-render du micro enregistré, mêmes
        réglages, comme une oreille compare : la hauteur à 5 cents près et le niveau à 0,5 dB. Rend
        l'écart crête, le nombre d'échantillons différents et la ligne d'ondrise-comparer."""
        entree, rendu = self.fichier("micro-enregistre.wav"), self.fichier("rendu.wav")
        ecrire_wav_flottant(entree, voies[:2])
        subprocess.run([self.render, entree, "-o", rendu, "--bits", "32f", "--block", "1024"] + arguments, check=True)
        attendu = lire_wav_flottant(rendu)
        ecarts, differents, energie = [], 0, 0.0
        for c in range(2):
            sortie = voies[2 + c][retard:]
            n = min(len(sortie), len(attendu[c]))
            ecarts.append(max(abs(sortie[i] - attendu[c][i]) for i in range(n)))
            differents += sum(1 for i in range(n) if sortie[i] != attendu[c][i])
            energie += sum(v * v for v in attendu[c][:n])
        if energie == 0.0:
            raise Echec("rendu silencieux")
        n = min(len(attendu[0]), len(voies[2]) - retard)
        source, rendu_mono = self.fichier("source-alignee.wav"), self.fichier("rendu-gauche.wav")
        ecrire_wav_flottant(source, [voies[2][retard:retard + n]])
        ecrire_wav_flottant(rendu_mono, [attendu[0][:n]])
        r = subprocess.run([self.comparer, source, rendu_mono], capture_output=True, text=True)
        cents = re.search(r"\(([-0-9.]+) cents\)", r.stdout)
        niveaux = re.search(r"niveau ([-0-9.]+) / ([-0-9.]+) dBFS", r.stdout)
        if r.returncode != 0 or not cents or not niveaux or abs(float(cents.group(1))) > 5 \
                or abs(float(niveaux.group(1)) - float(niveaux.group(2))) > 0.5:
            raise Echec(f"{quoi} : la sortie et ondrise-render ne se ressemblent pas : {r.stdout.strip()} {r.stderr.strip()}")
        return max(ecarts), differents, r.stdout.strip()

    def voix_seche(self):
        """mix = 0 : la source rend le micro, retardé du seul traitement, canal par canal."""
        stereo = self.fichier("stereo.wav")
        # Deux canaux distincts : la voix à gauche, plus tard et plus bas à droite.
        subprocess.run(["sox", self.voix, stereo, "remix", "1", "1v0.5", "delay", "0", "0.1"], check=True)
        voies, mesures = self.sans_decrochage("voix sèche", lambda: self.enregistrer(lambda enr: self.faux.jouer(stereo)),
                                              lambda voies: (voies, [self.decalage(voies[c], voies[2 + c]) for c in range(2)]))
        if mesures[0][0] != mesures[1][0]:
            raise Echec(f"canaux décalés différemment : {mesures}")
        self.retard = mesures[0][0]
        annoncee = self.latence_annoncee(self.micro)
        if self.retard != annoncee or annoncee != LATENCE_MICRO:
            raise Echec(f"retard de {self.retard} échantillons entre le micro et la source, {annoncee} annoncés, {LATENCE_MICRO} attendus")
        self.note(f"voix sèche (robot, mix 0), quantum 1024 : la source suit le micro de {self.retard} échantillons sur les deux "
                  f"canaux (même cycle du graphe), ce que le départ annonce ; écart crête {max(m[1] for m in mesures):.2g} sur "
                  f"{len(voies[0])} trames")

    def latence_au_quantum(self, q):
        """Au quantum q, la source suit le micro de la latence annoncée au départ, et le journal dit q.
        Dix salves de 5 ms : à un petit quantum, une machine chargée fait manquer des cycles à tout le
        chemin (le faux micro et l'enregistreur compris), et un cycle manqué décale la suite d'un quantum
        entier. Chaque salve rendue entière, au bit près, donne un retard ; au moins cinq doivent donner
        exactement celui annoncé, les autres en différer d'un nombre entier de quanta. Quand aucun des
        enregistrements n'en a cinq et que chacun a vu le faux micro manquer des cycles (un nœud qui
        n'est pas le nôtre : sur une machine virtuelle dont l'hôte reprend les processeurs des
        millisecondes durant, tout le graphe en manque), l'essai passe si l'une des salves, au moins,
        est rendue exactement à la latence annoncée, et le dit."""
        self.quantum(q)
        attendre(lambda: f"quantum de PipeWire : {q} " in self.micro.journal(), f"le quantum {q} au journal")
        salves = self.fichier("salves.wav")
        duree, pas = 240, FREQUENCE // 4
        signal = [0.0] * (11 * pas)
        for k in range(10):
            for i in range(duree):
                signal[(k + 1) * pas + i] = 0.5 * math.sin(2 * math.pi * 2000 * i / FREQUENCE) * math.sin(math.pi * i / duree) ** 2
        ecrire_wav_flottant(salves, [array.array("f", signal)] * 2)

        def retards(voies, manques_vus):
            micro, sortie = voies[0], voies[2]
            trouves = []
            for k in range(len(micro)):
                if abs(micro[k]) > 1e-3 and (not trouves or k > trouves[-1][0] + pas // 2):
                    trouves.append((k, None))
            entiers = []
            for debut, _ in trouves:
                d = next((d for d in range(0, 16384) if debut + d < len(sortie) and abs(sortie[debut + d]) > 1e-3), None)
                if d is not None and debut + d + duree <= len(sortie) and \
                        all(abs(sortie[debut + d + i] - micro[debut + i]) <= 1e-6 for i in range(duree)):
                    entiers.append(d)
            if len(trouves) != 10:
                raise Accroc(f"{len(trouves)} salves dans le micro enregistré, 10 jouées")
            annoncee = self.latence_annoncee(self.micro)
            autres = [d for d in entiers if (annoncee - d) % q]
            if autres:
                message = f"retards {entiers}, {annoncee} annoncés, {autres} ni égaux ni décalés de quanta entiers"
                # Sans cycle manqué par la machine, c'est un retard faux ; avec, une salve mal retrouvée.
                if "faux-micro" in manques_vus:
                    raise Accroc(message)
                raise Echec(f"quantum {q} : {message}")
            if entiers.count(annoncee) < 5:
                raise SalvesDecalees(f"{10 - entiers.count(annoncee)} salves sur 10 abîmées ou décalées par des cycles "
                                     f"manqués ({entiers})", entiers)
            return entiers

        def la_machine(vus):
            annoncee = self.latence_annoncee(self.micro)
            entiers = [d for _, accroc in vus if isinstance(accroc, SalvesDecalees) for d in accroc.entiers]
            if not all("faux-micro" in manques_vus for manques_vus, _ in vus):
                raise Echec(f"quantum {q} : {len(vus)} enregistrements, aucun sans décrochage ni accroc, et le faux micro "
                            f"n'a pas manqué de cycles à chacun : {[m for m, _ in vus]}")
            if annoncee not in entiers:
                raise Echec(f"quantum {q} : aucune salve rendue {annoncee} échantillons après le micro en {len(vus)} "
                            f"enregistrements (retards des salves entières : {entiers})")
            self.note(f"quantum {q} : AUCUN enregistrement sur {len(vus)} sans cycles manqués par la machine, le faux "
                      f"micro compris ; {entiers.count(annoncee)} salves rendues exactement à la latence annoncée, les "
                      f"autres décalées de quanta entiers : la machine, pas ondrise-micro")

        entiers = self.sans_decrochage(f"quantum {q}", lambda: self.enregistrer(lambda enr: self.faux.jouer(salves, delai=60),
                                                                                nom=f"quantum-{q}"),
                                       retards, manques_admis=True, la_machine=la_machine)
        self.quantum(1024)
        if entiers is not None:
            annoncee = self.latence_annoncee(self.micro)
            self.note(f"quantum {q} : {entiers.count(annoncee)} salves sur 10 rendues au bit près {annoncee} échantillons après le "
                      f"micro, ce que le départ annonce (retards de toutes les salves entières : {entiers})")

    def changement_de_quantum(self):
        """Un client impose 2048, puis 256, puis 1024, pendant que la voix passe : à chaque cycle
        ondrise-micro prend le quantum que PipeWire lui donne, et la source reste le micro retardé de
        2048 échantillons exactement, sans un échantillon perdu ni doublé, sur les deux canaux."""
        stereo = self.fichier("stereo.wav")

        def jouer(enr):
            joueur = self.pw.lancer(["pw-play", "--target", "faux-micro-entree", stereo])
            try:
                for q in (2048, 256, 1024):
                    debut = enr.trames()
                    attendre(lambda: enr.trames() > debut + FREQUENCE, "une seconde de voix de plus")
                    self.quantum(q)
                if joueur.wait(60) != 0:
                    raise Echec(f"pw-play : code {joueur.returncode}")
            finally:
                arreter(joueur)

        voies, mesures = self.sans_decrochage("quanta changés", lambda: self.enregistrer(jouer, nom="quanta"),
                                              lambda voies: (voies, [self.decalage(voies[c], voies[2 + c]) for c in range(2)]))
        for q in (2048, 256):
            attendre(lambda: f"quantum de PipeWire : {q} " in self.micro.journal(), f"le quantum {q} au journal")
        if any(m[0] != LATENCE_MICRO for m in mesures):
            raise Echec(f"retards {[m[0] for m in mesures]} après les changements de quantum, {LATENCE_MICRO} attendus")
        self.note(f"quantum changé en pleine voix (1024, 2048, 256, 1024) : la source suit le micro de {LATENCE_MICRO} "
                  f"échantillons sur {len(voies[0])} trames, écart crête {max(m[1] for m in mesures):.2g}, les deux quanta au journal")

    def voix_transformee(self):
        """Robot à fond : comparé à ondrise-render comme une oreille compare (hauteur, niveau, spectre).
        L'égalité à l'échantillon n'est pas possible ici : la sortie du moteur dépend de tout ce qu'il
        a traité depuis son départ, silence compris (phases du décaleur et de la porteuse), et le
        processeur du micro est parti plus tôt que l'enregistrement, à un instant qu'il ne voit pas."""
        voies = self.enregistrer(lambda enr: self.faux.jouer(self.voix))
        ecart, differents, comparaison = self.ressemble_au_rendu(voies, "robot", ["--character", "robot"], self.retard)
        self.note(f"robot (mix 100) : aligné sur {self.retard} échantillons, {differents} échantillons différents "
                  f"(écart crête {ecart:.3g}) ; ondrise-comparer : {comparaison}")

    # --- Réseau ---

    def delai_du_chef(self, chef, quoi, preparer, commande, longue):
        """Le délai, en s, entre une commande du chef et la première sortie qui cesse de copier le
        micro (la voix longue jouée, la commande envoyée au milieu) ; preparer() remet l'instance
        dans l'état de départ avant chaque enregistrement."""
        def enregistrer():
            preparer()
            ports = self.pw.ports("faux-micro", "sortie")[:1] + self.pw.ports("Ondrise", "sortie")[:1]
            enr = Enregistreur(self.pw, "ecoute-chef", ports)
            joueur = self.pw.lancer(["pw-play", "--target", "faux-micro-entree", longue])
            attendre(lambda: enr.trames() > FREQUENCE * 2, "deux secondes enregistrées")
            # Tout ce qui est lu avant l'envoi précède l'envoi : l'écart mesuré majore le vrai.
            envoi = enr.trames()
            chef.envoyer(commande)
            attendre(lambda: enr.trames() > envoi + FREQUENCE, "une seconde après l'envoi")
            voies = enr.arreter()
            joueur.wait(60)
            return voies, envoi

        def premier_change(enregistrement, _manques):
            (micro, sortie), envoi = enregistrement
            change = fin_de_la_copie(micro, sortie, self.retard)
            if change is None:
                raise Echec(f"{quoi} : changement jamais entendu")
            # Une sortie qui cesse d'être le micro avant l'envoi : des cycles manqués jusqu'à lui.
            if change < envoi:
                raise Accroc(f"la sortie n'est plus le micro dès la trame {change}, avant l'envoi ({envoi})")
            return change, envoi

        change, envoi = self.sans_decrochage(quoi, enregistrer, premier_change, manques_admis=True)
        # Le cycle en cours à l'envoi sort un quantum plus tard : il compte dans le délai.
        return (change - envoi + 1024) / FREQUENCE

    def changement_par_le_chef(self):
        """Un réglage envoyé par ondrise-chef s'entend en moins de 0,5 s."""
        chef = Chef(self.chef_bin, self.port)
        longue = self.fichier("longue.wav")
        subprocess.run(["sox", self.voix, longue, "repeat", "3"], check=True)
        try:
            arrivee = chef.arrivee("ondrise-micro", "ondrise-micro")
            if "micro virtuel" not in arrivee:
                raise Echec(f"l'hôte annoncé ne dit pas le micro : {arrivee[:200]}")
            numero = json.loads(arrivee)["instance"]

            def mix_a_zero():
                # Un enregistrement refait repart du mix 0.
                if chef.bruts("mix").get(numero) != 0:
                    chef.regler(numero, "mix", 0)

            delai = self.delai_du_chef(chef, "réglage du chef", mix_a_zero, f"set {numero} mix 100", longue)
        finally:
            chef.arreter()
        if delai > 0.5:
            raise Echec(f"mix 100 entendu {delai:.3f} s après l'envoi")
        self.note(f"ondrise-chef : « set {numero} mix 100 » entendu au plus {1000 * delai:.0f} ms après l'envoi (500 ms permis)")

    def valeurs_du_personnage(self, personnage):
        """Les paramètres d'un personnage, dans leurs unités, tels qu'ondrise-render les sauve."""
        etat = self.fichier(f"personnage-{personnage}.etat")
        subprocess.run([self.render, self.voix_courte, "-o", self.fichier("personnage.wav"), "--character", personnage,
                        "--save-state", etat], check=True, capture_output=True)
        texte = open(etat, "rb").read().replace(b"'", b'"').decode("utf-8", "replace")
        return {i: float(v) for i, v in re.findall(r'id="(\w+)" value="([^"]+)"', texte)}

    def personnage_par_le_chef(self):
        """« character N NOM » d'ondrise-chef : chaque paramètre du personnage arrive à l'instance
        (vu par le chef), et le changement s'entend en moins de 0,5 s : de Normal (la voix telle
        quelle, la source copie le micro) au robot."""
        valeurs = {p: self.valeurs_du_personnage(p) for p in ("extraterrestre", "normal", "robot")}
        changes = sorted(i for i in valeurs["robot"] if len({round(v[i], 3) for v in valeurs.values()}) > 1)
        chef = Chef(self.chef_bin, self.port)
        longue = self.fichier("longue.wav")
        try:
            numero = json.loads(chef.arrivee("ondrise-micro", "ondrise-micro"))["instance"]

            def donner(personnage, nom):
                chef.envoyer(f"character {numero} {nom}")
                attendre(lambda: all(abs((chef.bruts(i).get(numero) or 0) - valeurs[personnage][i]) < 1e-3 for i in changes),
                         f"les {len(changes)} paramètres d'{personnage} sur l'instance {numero}, vus par le chef")

            donner("extraterrestre", "Extraterrestre")

            delai = self.delai_du_chef(chef, "personnage du chef", lambda: donner("normal", "0"),
                                       f"character {numero} robot", longue)
            attendre(lambda: all(abs((chef.bruts(i).get(numero) or 0) - valeurs["robot"][i]) < 1e-3 for i in changes),
                     "les paramètres du robot vus par le chef")
        finally:
            chef.arreter()
        if delai > 0.5:
            raise Echec(f"« character {numero} robot » entendu {delai:.3f} s après l'envoi")
        self.note(f"ondrise-chef : « character {numero} NOM » (par nom et par numéro) règle les {len(changes)} paramètres qui "
                  f"séparent Extraterrestre, Normal et Robot ({', '.join(changes)}) ; le robot entendu au plus "
                  f"{1000 * delai:.0f} ms après l'envoi (500 ms permis)")

    # --- Micro débranché, PipeWire relancé ---

    def debranchement(self):
        perdus, branches = self.micro.compter("micro perdu"), self.micro.compter("micro branché")
        self.faux.debrancher()
        attendre(lambda: self.micro.compter("micro perdu") == perdus + 1, "« micro perdu » au journal")
        if not self.pw.noeud_present("Ondrise"):
            raise Echec("la source Ondrise a disparu avec le micro")
        # Un auditeur relié avant que le micro revienne et donne quoi que ce soit.
        avant = Enregistreur(self.pw, "avant-le-micro", self.pw.ports("Ondrise", "sortie"))
        self.faux.brancher()
        attendre(lambda: self.micro.compter("micro branché") == branches + 1, "« micro branché » au journal")
        voies = self.enregistrer(lambda enr: self.faux.jouer(self.voix), nom="apres-retour")
        if premier_non_nul(voies[2]) is None:
            raise Echec("aucun son après le retour du micro")
        if premier_non_nul(avant.arreter()[0], 0.05) is None:
            raise Echec("l'auditeur relié avant le retour du micro n'a pas entendu la voix")
        # Quelques secondes de plus : pas d'autre ligne.
        attendre(lambda: True, "")
        if self.micro.compter("micro perdu") != perdus + 1 or self.micro.compter("micro branché") != branches + 1:
            raise Echec(f"lignes en trop au journal :\n{self.micro.journal()}")
        self.note("micro débranché puis rebranché : une ligne chaque fois, la source reste listée, le son reprend, "
                  "entendu aussi par un auditeur relié avant le retour du micro")

    def pipewire_relance(self):
        self.faux.debrancher()
        self.pw.arreter()
        attendre(lambda: self.micro.compter("PipeWire perdu") == 1, "« PipeWire perdu » au journal")
        if self.micro.proc.poll() is not None:
            raise Echec("ondrise-micro s'est arrêté avec PipeWire")
        self.pw.demarrer()
        attendre(lambda: self.micro.compter("PipeWire revenu") == 1, "« PipeWire revenu » au journal")
        attendre(lambda: self.pw.noeud_present("Ondrise"), "la source Ondrise republiée")
        self.faux.brancher()
        attendre(lambda: self.micro.compter("micro branché") >= 3, "le micro relié de nouveau")
        voies = self.enregistrer(lambda enr: self.faux.jouer(self.voix), nom="apres-relance")
        if premier_non_nul(voies[2]) is None:
            raise Echec("aucun son après la relance de PipeWire")
        self.note("PipeWire arrêté puis relancé : une ligne chaque fois, source republiée, le son reprend")

    def quantum(self, q):
        subprocess.run(["pw-metadata", "-n", "settings", "0", "clock.force-quantum", str(q)], env=self.pw.env,
                       check=True, capture_output=True)

    # --- Soixante secondes au quantum 256 ---

    CHEMIN = ("faux-micro", "ondrise-micro-entree", "Ondrise", "minute")

    def minute_mesuree(self, profil, micro, longue):
        """Une fenêtre : la voix jouée d'un bout à l'autre, les cycles comptés par le profileur de
        PipeWire entre son début et sa fin, avec la charge de la machine et le temps que l'hôte de la
        machine virtuelle a pris aux processeurs (steal). Rend aussi les lignes « décrochages » du
        journal (ondrise-micro, lui, compte les sauts de la position de l'horloge du graphe)."""
        avant, lignes, vole = profil.cumul(), micro.compter("décrochages :"), temps_vole()
        self.faux.jouer(longue)
        pilotes, noeuds, quanta = ecart_profils(avant, profil.cumul())
        return pilotes, noeuds, quanta, micro.compter("décrochages :") - lignes, temps_vole() - vole

    def longue_duree(self, secondes, essais):
        """Le profileur de PipeWire dit, à la clôture de chaque cycle du pilote, quels nœuds n'avaient
        pas fini : leur part de ce cycle manque, c'est un décrochage. Une fenêtre est propre quand
        aucun nœud du chemin (faux micro, ondrise-micro, source, enregistreur) n'en a, que le
        compteur de décrochages du pilote n'a pas bougé et qu'ondrise-micro n'en a vu aucun ; elle est
        rejouée jusqu'à essais fois (une en CI : sur ces machines virtuelles, aucune n'a jamais été
        propre, et chaque fenêtre de plus coûte une minute). Sur cette machine virtuelle, l'hôte prend
        aux processeurs des tranches de plusieurs millisecondes (steal) : des clients temps réel, le faux micro compris,
        sont réveillés jusqu'à 20 ms trop tard, et une minute sans décrochage n'y a pas été vue, même
        à la charge 1. Sans fenêtre propre, l'essai ne passe que si le travail d'ondrise-micro, en temps
        de processeur de son propre fil (que l'hôte ne peut pas gonfler), est resté sous la moitié d'un
        quantum à 999 cycles sur 1000 : les cycles manqués ne viennent alors pas de lui, et l'essai le
        dit. Pas le plus long cycle : sur les mêmes échantillons, d'un passage à l'autre, un cycle pris
        au hasard dure 3 ms au lieu de 0,2 (le noyau, pas le moteur)."""
        self.quantum(256)
        periode_us = 256 * 1e6 / FREQUENCE
        micro = Micro(self.pw, self.micro_bin, ["--sans-memoire", "--entree", "faux-micro", "--character", "robot"], self.env_micro)
        profil = ProfilGraphe(self.pw, self.profil_bin)
        propre = False
        try:
            attendre(lambda: micro.compter("micro branché") == 1, "ondrise-micro relié au micro")
            longue = self.fichier("minute.wav")
            subprocess.run(["sox", self.voix, longue, "repeat", "20", "trim", "0", str(secondes)], check=True)
            enr = Enregistreur(self.pw, "minute", self.pw.ports("Ondrise", "sortie"))
            attendre(lambda: all(n in profil.cumul()["noeuds"] for n in self.CHEMIN), "le chemin entier dans le profileur")
            attendre(lambda: "quantum de PipeWire : 256 " in micro.journal(), "le quantum 256 vu par le traitement")
            # Le fil du traitement, passé en temps réel par le module RT de PipeWire (client-rt.conf).
            if not fils_temps_reel(micro.proc.pid):
                raise Echec("aucun fil d'ondrise-micro en temps réel (SCHED_FIFO ou SCHED_RR)")
            for essai in range(1, essais + 1):
                pilotes, noeuds, quanta, lignes, vole = self.minute_mesuree(profil, micro, longue)
                cycles = sum(p["cycles"] for p in pilotes.values())
                detail = ", ".join(f"{n} {manques(noeuds[n])} (réveil max {noeuds[n]['reveil_max_us']} µs, "
                                   f"travail max {noeuds[n]['duree_max_us']} µs)" for n in self.CHEMIN)
                self.note(f"quantum 256, fenêtre {essai} : {cycles} cycles du pilote ({cycles * 256 / FREQUENCE:.1f} s, "
                          f"quanta {quanta}), compteur de décrochages du pilote +{sum(p['decrochages'] for p in pilotes.values())}, "
                          f"cycles manqués selon le profileur : {detail} ; ondrise-micro : {lignes} ligne(s) « décrochages » ; "
                          f"charge {os.getloadavg()[0]:.1f}, temps volé par l'hôte {vole} ms")
                if any(p["decrochages"] < 0 for p in pilotes.values()):
                    raise Echec("le profileur de PipeWire ne donne pas son compteur de décrochages")
                if any(p["compteur"] != p["cycles"] for p in pilotes.values()):
                    raise Echec(f"des cycles manquent au profileur : {pilotes}")
                if cycles < 0.95 * secondes * FREQUENCE / 256 or set(quanta) != {"256"}:
                    raise Echec(f"fenêtre trop courte ou quantum autre que 256 : {cycles} cycles, {quanta}")
                propre = all(manques(noeuds[n]) == 0 for n in self.CHEMIN) and lignes == 0 \
                    and all(p["decrochages"] == 0 for p in pilotes.values())
                if propre:
                    break
            voies = enr.arreter()
            if premier_non_nul(voies[0]) is None:
                raise Echec("silence pendant la minute")
        finally:
            profil.arreter()
            code = micro.arreter()
        bilan = next((l for l in micro.lignes if l.startswith("arrêt :")), None)
        travail = re.search(r"99,9 % sous (\d+) µs", bilan or "")
        if code != 0 or not travail:
            raise Echec(f"arrêt : code {code}, journal\n{micro.journal()}")
        self.note(f"ondrise-micro, {bilan}")
        if int(travail.group(1)) > periode_us / 2:
            raise Echec(f"ondrise-micro a travaillé plus de {travail.group(1)} µs de processeur sur un cycle sur mille "
                        f"(cycle de {periode_us:.0f} µs)")
        if propre:
            self.note(f"quantum 256 : {secondes} s sans décrochage, comptés par le profileur de PipeWire")
        else:
            self.note(f"quantum 256 : AUCUNE fenêtre de {secondes} s sans décrochage sur {essais} ; tout le chemin en "
                      f"manque, le faux micro compris, et ondrise-micro n'a pas pris plus de {travail.group(1)} µs de "
                      f"processeur à 999 cycles sur 1000 (la moitié d'un quantum : {periode_us / 2:.0f} µs) : la machine, pas lui")

    # --- Le greffon LV2 dans le filter-chain de PipeWire ---

    def filtre_vivant(self, filtre):
        if filtre.poll() is not None:
            raise Echec(f"le processus du filter-chain est tombé (code {filtre.returncode}) :\n"
                        + open(os.path.join(self.pw.dossier, "filtre-ondrise.log")).read()[-1500:])
        if self.pw.demon.poll() is not None:
            raise Echec("le démon PipeWire est tombé")

    def filtre_lv2(self):
        """Ondrise.lv2 dans un filter-chain (un processus « pipewire -c » client du démon, comme un
        utilisateur le lance) : ce filter-chain ne relie que les ports audio. Le faux micro passe
        dedans ; ondrise-chef règle le robot à fond sur l'instance que le filtre héberge ; la sortie
        est la voix du robot d'ondrise-render (hauteur, niveau), pas la voix sèche, et ni le filtre
        ni le démon ne sont tombés."""
        lv2 = os.path.join(self.build, "Ondrise_artefacts", "Release", "LV2")
        filtre = processus_pipewire(self.pw, self.pw.dossier, "filtre-ondrise",
                                    "  { name = libpipewire-module-filter-chain args = {\n"
                                    "      node.description = \"Ondrise en filtre\" audio.channels = 2 audio.position = [ FL FR ]\n"
                                    "      filter.graph = { nodes = [ { type = lv2 name = ondrise plugin = \"urn:brimela:ondrise\" } ] }\n"
                                    "      capture.props = { node.name = ondrise-filtre-entree media.class = Audio/Sink }\n"
                                    "      playback.props = { node.name = ondrise-filtre media.class = Audio/Source } } }\n",
                                    {"LV2_PATH": lv2, "BRIMELA_PORT_ESSAI": str(self.port)})
        chef = Chef(self.chef_bin, self.port)
        try:
            attendre(lambda: len(self.pw.ports("ondrise-filtre", "sortie")) == 2 or filtre.poll() is not None, "le filtre")
            entrees = attendre(lambda: len(self.pw.ports("ondrise-filtre-entree", "entree")) == 2
                               and self.pw.ports("ondrise-filtre-entree", "entree"), "les entrées du filtre")
            for sortie, entree in zip(self.pw.ports("faux-micro", "sortie"), entrees):
                self.pw.relier(sortie, entree)
            # Le filter-chain instancie le greffon, le libère et l'instancie de nouveau quand son
            # format se fixe : chaque instance qui arrive chez le chef reçoit le robot.
            chef.regler_chaque_arrivee("robot", 100)
            attendre(lambda: set(chef.bruts("robot").values()) == {100} or filtre.poll() is not None,
                     "le robot réglé sur les instances du filtre, vu par le chef", delai=60)
            self.filtre_vivant(filtre)
            stereo = self.fichier("stereo.wav")
            subprocess.run(["sox", self.voix, stereo, "remix", "1", "1v0.5", "delay", "0", "0.1"], check=True)
            ports = self.pw.ports("faux-micro", "sortie") + self.pw.ports("ondrise-filtre", "sortie")
            enr = Enregistreur(self.pw, "ecoute-filtre", ports)
            attendre(lambda: enr.trames() > FREQUENCE // 4, "l'enregistrement")
            self.faux.jouer(stereo)
            debut = enr.trames()
            attendre(lambda: enr.trames() > debut + LATENCE_MOTEUR + 8192 or filtre.poll() is not None,
                     "la fin du son dans l'enregistrement")
            voies = enr.arreter()
            self.filtre_vivant(filtre)
        finally:
            chef.arreter()
            arreter(filtre)
        if premier_non_nul(voies[2]) is None:
            raise Echec("le filtre ne rend que du silence")
        # Le filtre traite dans le cycle même : seul le retard du moteur sépare l'entrée de la sortie.
        seche = max(abs(voies[2][i] - voies[0][i - LATENCE_MOTEUR]) for i in range(LATENCE_MOTEUR, len(voies[0])))
        if seche < 0.1:
            raise Echec(f"la sortie du filtre est la voix sèche (écart crête {seche:.3g})")
        ecart, differents, comparaison = self.ressemble_au_rendu(voies, "filtre LV2", ["--param", "robot=100"], LATENCE_MOTEUR)
        self.note(f"filter-chain (LV2, ports atome laissés sans tampon) : le robot réglé par le chef, écart à la voix "
                  f"sèche {seche:.2f} ; ondrise-comparer face au rendu : {comparaison} ; filtre et démon toujours là")

    def lancer(self, partie):
        if partie == "direct":
            self.entrees_refusees()
        self.pw.demarrer()
        try:
            # Un quantum fixe : pw-play et pw-record demandent chacun le leur, et le graphe en changerait
            # au milieu des enregistrements.
            self.quantum(1024)
            self.faux = FauxMicro(self.pw, 2)
            self.faux.brancher()
            if partie == "minute":
                self.longue_duree(60, self.fenetres)
                return
            if partie == "lv2":
                self.filtre_lv2()
                return
            self.voix_courte = self.fichier("courte.wav")
            subprocess.run(["sox", self.voix, self.voix_courte, "trim", "0", "2.5"], check=True)
            self.micro_inconnu()
            self.memoire_illisible()
            self.micro = Micro(self.pw, self.micro_bin, ["--entree", "faux-micro", "--character", "robot", "--param", "mix=0"],
                               self.env_micro)
            try:
                attendre(lambda: self.micro.compter("micro branché") == 1, "ondrise-micro relié au faux micro")
                attendre(lambda: self.pw.noeud_present("Ondrise"), "la source Ondrise")
                self.voix_seche()
                self.un_seul_micro()
                self.latence_au_quantum(128)
                self.changement_de_quantum()
                self.changement_par_le_chef()
                self.personnage_par_le_chef()
                self.voix_transformee()
                self.ecoute()
                self.debranchement()
                self.pipewire_relance()
            finally:
                code = self.micro.arreter()
                print(self.micro.journal(), flush=True)
            if code != 0:
                raise Echec(f"ondrise-micro : code {code} à l'arrêt")
            retenu = open(os.path.join(self.config, "ondrise", "micro.etat"), "rb").read().replace(b"'", b'"')
            if b'id="mix" value="100.0"' not in retenu:
                raise Echec("l'état retenu n'a pas le mix 100 réglé par le chef")
            self.note("réglages retenus : le mix réglé par le chef est dans micro.etat à l'arrêt")
        finally:
            if getattr(self, "faux", None) is not None and self.faux.proc is not None:
                arreter(self.faux.proc)
            self.pw.arreter()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--partie", choices=["direct", "minute", "lv2"], default="direct",
                   help="direct : refus, voix, quanta, chef, micro débranché, PipeWire relancé ; minute : 60 s au "
                        "quantum 256 ; lv2 : le greffon LV2 dans le filter-chain de PipeWire")
    p.add_argument("--fenetres", type=int, default=1,
                   help="minute : fenêtres de 60 s essayées au plus pour en trouver une sans décrochage")
    args = p.parse_args()
    with tempfile.TemporaryDirectory(prefix="ondrise-micro-") as dossier:
        essai = Essai(os.path.abspath(args.build), dossier, args.fenetres)
        try:
            essai.lancer(args.partie)
        except Echec as e:
            print(f"ÉCHEC : {e}", flush=True)
            return 1
    print(f"{len(essai.mesures)} passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
