#!/usr/bin/env python3
"""ondrise-micro face à un vrai PipeWire : un démon et un WirePlumber à lui (dossier d'exécution
privé, WirePlumber sous dbus-run-session), un faux micro (pw-loopback : on joue dans son côté
entrée, son côté sortie est le micro), et ce qu'on enregistre de la source « Ondrise ».

    tests/tools/micro/essai_pipewire.py --build build [--partie direct|minute]

Chaque étape attend une condition, avec un délai large ; aucune pause ne décide d'un verdict. Tout ce
qui est lancé l'est ici et arrêté par son PID.
"""

import argparse
import array
import os
import random
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

DELAI = 30.0
FREQUENCE = 48000
LATENCE_MOTEUR = 2048


class Echec(Exception):
    pass


def attendre(condition, quoi, delai=DELAI):
    fin = time.monotonic() + delai
    while True:
        resultat = condition()
        if resultat:
            return resultat
        if time.monotonic() > fin:
            raise Echec(f"pas vu dans les {delai:.0f} s : {quoi}")
        time.sleep(0.05)


def arreter(proc, sig=signal.SIGTERM):
    if proc.poll() is None:
        proc.send_signal(sig)
        try:
            proc.wait(15)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def base_libre():
    for _ in range(200):
        base = random.randrange(30000, 60000, 10)
        try:
            for k in range(6):
                with socket.socket() as s:
                    s.bind(("127.0.0.1", base + k))
            return base
        except OSError:
            continue
    raise Echec("aucune plage de ports libre")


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
        lignes = self.sortie(["pw-link", "-o" if sens == "sortie" else "-i"]).split()
        ports = [p for p in lignes if p.startswith(noeud + ":") and "monitor" not in p]
        ordre = {"FL": 0, "MONO": 0, "FR": 1}
        return sorted(ports, key=lambda p: ordre.get(p.rsplit("_", 1)[-1], 9))

    def relier(self, sortie, entree):
        r = subprocess.run(["pw-link", sortie, entree], env=self.env, capture_output=True, text=True, timeout=30)
        if r.returncode != 0 and "exists" not in r.stderr:
            raise Echec(f"pw-link {sortie} {entree} : {r.stderr.strip()}")


class FauxMicro:
    """pw-loopback : ce qu'on joue dans « faux-micro-entree » sort de la source « faux-micro »."""

    def __init__(self, pw, canaux):
        self.pw, self.canaux = pw, canaux
        self.proc = None

    def brancher(self):
        position = "[ MONO ]" if self.canaux == 1 else "[ FL FR ]"
        self.proc = self.pw.lancer(["pw-loopback", "-n", "faux", "-m", position,
                                    "--capture-props", "media.class=Audio/Sink node.name=faux-micro-entree",
                                    "--playback-props", "media.class=Audio/Source node.name=faux-micro node.description=Faux"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        attendre(lambda: self.pw.noeud_present("faux-micro"), "le faux micro")

    def debrancher(self):
        arreter(self.proc)
        attendre(lambda: not self.pw.noeud_present("faux-micro"), "le faux micro retiré")

    def jouer(self, wav):
        r = subprocess.run(["pw-play", "--target", "faux-micro-entree", wav], env=self.pw.env, timeout=180)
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


class Essai:
    def __init__(self, build, dossier):
        self.build, self.dossier = build, dossier
        self.micro_bin = os.path.join(build, "bin", "ondrise-micro")
        self.render = os.path.join(build, "bin", "ondrise-render")
        self.chef_bin = os.path.join(build, "bin", "ondrise-chef")
        self.comparer = os.path.join(build, "bin", "ondrise-comparer")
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
        etat = os.path.join(self.config, "ondrise", "micro.etat")
        os.makedirs(os.path.dirname(etat), exist_ok=True)
        abime = b"<?xml pas un etat"
        with open(etat, "wb") as f:
            f.write(abime)
        sans_pipewire = dict(self.pw.env, XDG_RUNTIME_DIR=os.path.join(self.dossier, "vide"), **{"XDG_CONFIG_HOME": self.config})
        os.makedirs(sans_pipewire["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        cas = [
            ("état retenu abîmé", ["--character", "robot"], "n'est pas un état d'Ondrise"),
            ("personnage inconnu", ["--sans-memoire", "--character", "Gargouille"], "personnage inconnu"),
            ("paramètre inconnu", ["--sans-memoire", "--param", "pitche=3"], "paramètre inconnu"),
            ("option inconnue", ["--sans-memoire", "--vite"], "option inconnue"),
            ("PipeWire absent", ["--sans-memoire"], "PipeWire ne répond pas"),
        ]
        for quoi, arguments, attendu in cas:
            r = subprocess.run([self.micro_bin] + arguments, env=sans_pipewire, capture_output=True, text=True, timeout=60)
            lignes = (r.stdout + r.stderr).strip().splitlines()
            if r.returncode == 0 or len(lignes) != 1 or attendu not in lignes[0]:
                raise Echec(f"{quoi} : code {r.returncode}, sortie {lignes!r} (attendu une ligne « {attendu} »)")
        with open(etat, "rb") as f:
            if f.read() != abime:
                raise Echec("l'état abîmé a été réécrit")
        os.remove(etat)
        self.note(f"entrées refusées : {len(cas)} cas, une ligne et un code non nul chacun, état abîmé intact")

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

    def enregistrer(self, jouer, nom="enregistreur"):
        """Joue dans le faux micro et enregistre, dans les mêmes trames, le micro et la source."""
        ports = self.pw.ports("faux-micro", "sortie") + self.pw.ports("Ondrise", "sortie")
        enr = Enregistreur(self.pw, nom, ports)
        attendre(lambda: enr.trames() > FREQUENCE // 4, "l'enregistrement")
        jouer()
        debut = enr.trames()
        attendre(lambda: enr.trames() > debut + LATENCE_MOTEUR + 8192, "la fin du son dans l'enregistrement")
        return enr.arreter()

    def decalage(self, micro, sortie):
        """Le retard de la sortie sur le micro quand elle en est une copie (mix = 0), et l'écart crête.
        Le chemin mouillé, multiplié par un mix nul, laisse des restes de l'ordre de 1e-9 (−180 dB) :
        au-delà de 1e-6, c'est un échantillon perdu ou déplacé."""
        a, b = premier_non_nul(micro), premier_non_nul(sortie)
        if a is None or b is None:
            raise Echec("silence enregistré")
        retard = b - a
        n = len(micro) - retard
        ecart = max(abs(micro[i] - sortie[retard + i]) for i in range(n)) if retard >= 0 else 1.0
        if ecart > 1e-6:
            raise Echec(f"la sortie n'est pas le micro retardé (retard trouvé {retard}, écart {ecart:.3g})")
        return retard, ecart

    def comparer_au_rendu(self, voies, quoi, arguments):
        """La source, comparée à ondrise-render du micro enregistré dans les mêmes trames, mêmes
        réglages, alignée sur le retard mesuré."""
        entree = self.fichier("micro-enregistre.wav")
        rendu = self.fichier("rendu.wav")
        ecrire_wav_flottant(entree, voies[:2])
        subprocess.run([self.render, entree, "-o", rendu, "--bits", "32f", "--block", "1024"] + arguments, check=True)
        attendu = lire_wav_flottant(rendu)
        ecarts, differents, energie = [], 0, 0.0
        for c in range(2):
            sortie = voies[2 + c][self.retard:]
            n = min(len(sortie), len(attendu[c]))
            ecarts.append(max(abs(sortie[i] - attendu[c][i]) for i in range(n)))
            differents += sum(1 for i in range(n) if sortie[i] != attendu[c][i])
            energie += sum(v * v for v in attendu[c][:n])
        if energie == 0.0:
            raise Echec("rendu silencieux")
        return max(ecarts), differents

    def voix_seche(self):
        """mix = 0 : la source rend le micro, retardé du seul traitement, canal par canal."""
        stereo = self.fichier("stereo.wav")
        # Deux canaux distincts : la voix à gauche, plus tard et plus bas à droite.
        subprocess.run(["sox", self.voix, stereo, "remix", "1", "1v0.5", "delay", "0", "0.1"], check=True)
        voies = self.enregistrer(lambda: self.faux.jouer(stereo))
        mesures = [self.decalage(voies[c], voies[2 + c]) for c in range(2)]
        if mesures[0][0] != mesures[1][0]:
            raise Echec(f"canaux décalés différemment : {mesures}")
        self.retard = mesures[0][0]
        if self.retard != LATENCE_MOTEUR:
            raise Echec(f"retard de {self.retard} échantillons entre le micro et la source, {LATENCE_MOTEUR} attendus")
        self.note(f"voix sèche (robot, mix 0) : la source suit le micro de {self.retard} échantillons sur les deux canaux "
                  f"(même cycle du graphe), écart crête {max(m[1] for m in mesures):.2g} sur {len(voies[0])} trames")

    def voix_transformee(self):
        """Robot à fond : comparé à ondrise-render comme une oreille compare (hauteur, niveau, spectre).
        L'égalité à l'échantillon n'est pas possible ici : la sortie du moteur dépend de tout ce qu'il
        a traité depuis son départ, silence compris (phases du décaleur et de la porteuse), et le
        processeur du micro est parti plus tôt que l'enregistrement, à un instant qu'il ne voit pas."""
        voies = self.enregistrer(lambda: self.faux.jouer(self.voix))
        ecart, differents = self.comparer_au_rendu(voies, "robot", ["--character", "robot"])
        gauche = lire_wav_flottant(self.fichier("rendu.wav"))[0]
        n = min(len(gauche), len(voies[2]) - self.retard)
        source, rendu_mono = self.fichier("source-alignee.wav"), self.fichier("rendu-gauche.wav")
        ecrire_wav_flottant(source, [voies[2][self.retard:self.retard + n]])
        ecrire_wav_flottant(rendu_mono, [gauche[:n]])
        r = subprocess.run([self.comparer, source, rendu_mono], capture_output=True, text=True)
        import re
        cents = re.search(r"\(([-0-9.]+) cents\)", r.stdout)
        niveaux = re.search(r"niveau ([-0-9.]+) / ([-0-9.]+) dBFS", r.stdout)
        # La hauteur à 5 cents près et le niveau à 0,5 dB : la même voix de robot, sur la même note.
        if r.returncode != 0 or not cents or not niveaux or abs(float(cents.group(1))) > 5 \
                or abs(float(niveaux.group(1)) - float(niveaux.group(2))) > 0.5:
            raise Echec(f"robot : la source et ondrise-render ne se ressemblent pas : {r.stdout.strip()} {r.stderr.strip()}")
        self.note(f"robot (mix 100) : aligné sur {self.retard} échantillons, {differents} échantillons différents "
                  f"(écart crête {ecart:.3g}) ; ondrise-comparer : {r.stdout.strip()}")

    # --- Réseau ---

    def changement_par_le_chef(self):
        """Un réglage envoyé par ondrise-chef s'entend en moins de 0,5 s."""
        chef = subprocess.Popen([self.chef_bin, "--json"], env=dict(os.environ, BRIMELA_PORT_ESSAI=str(self.port)),
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        lignes = []
        threading.Thread(target=lambda: [lignes.append(l) for l in chef.stdout], daemon=True).start()
        try:
            arrivee = attendre(lambda: next((l for l in lignes if '"arrivee"' in l and "ondrise-micro" in l), None),
                               "ondrise-micro arrivé chez le chef", delai=60)
            if "micro virtuel" not in arrivee:
                raise Echec(f"l'hôte annoncé ne dit pas le micro : {arrivee[:200]}")
            ports = self.pw.ports("faux-micro", "sortie")[:1] + self.pw.ports("Ondrise", "sortie")[:1]
            enr = Enregistreur(self.pw, "ecoute-chef", ports)
            longue = self.fichier("longue.wav")
            subprocess.run(["sox", self.voix, longue, "repeat", "3"], check=True)
            joueur = self.pw.lancer(["pw-play", "--target", "faux-micro-entree", longue])
            attendre(lambda: enr.trames() > FREQUENCE * 2, "deux secondes enregistrées")
            # Tout ce qui est lu avant l'envoi précède l'envoi : l'écart mesuré majore le vrai.
            envoi = enr.trames()
            chef.stdin.write("set 1 mix 100\n")
            chef.stdin.flush()
            attendre(lambda: enr.trames() > envoi + FREQUENCE, "une seconde après l'envoi")
            voies = enr.arreter()
            joueur.wait(60)
        finally:
            arreter(chef)
        micro, sortie = voies
        change = next((i for i in range(self.retard, len(sortie)) if abs(sortie[i] - micro[i - self.retard]) > 1e-6), None)
        if change is None or change < envoi:
            raise Echec(f"changement jamais entendu, ou avant l'envoi (trame {change}, envoi {envoi})")
        # Le cycle en cours à l'envoi sort un quantum plus tard : il compte dans le délai.
        delai = (change - envoi + 1024) / FREQUENCE
        if delai > 0.5:
            raise Echec(f"mix 100 entendu {delai:.3f} s après l'envoi")
        self.note(f"ondrise-chef : « set 1 mix 100 » entendu au plus {1000 * delai:.0f} ms après l'envoi (500 ms permis)")

    # --- Micro débranché, PipeWire relancé ---

    def debranchement(self):
        perdus, branches = self.micro.compter("micro perdu"), self.micro.compter("micro branché")
        self.faux.debrancher()
        attendre(lambda: self.micro.compter("micro perdu") == perdus + 1, "« micro perdu » au journal")
        if not self.pw.noeud_present("Ondrise"):
            raise Echec("la source Ondrise a disparu avec le micro")
        self.faux.brancher()
        attendre(lambda: self.micro.compter("micro branché") == branches + 1, "« micro branché » au journal")
        voies = self.enregistrer(lambda: self.faux.jouer(self.voix), nom="apres-retour")
        if premier_non_nul(voies[2]) is None:
            raise Echec("aucun son après le retour du micro")
        # Quelques secondes de plus : pas d'autre ligne.
        attendre(lambda: True, "")
        if self.micro.compter("micro perdu") != perdus + 1 or self.micro.compter("micro branché") != branches + 1:
            raise Echec(f"lignes en trop au journal :\n{self.micro.journal()}")
        self.note("micro débranché puis rebranché : une ligne chaque fois, la source reste listée, le son reprend")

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
        voies = self.enregistrer(lambda: self.faux.jouer(self.voix), nom="apres-relance")
        if premier_non_nul(voies[2]) is None:
            raise Echec("aucun son après la relance de PipeWire")
        self.note("PipeWire arrêté puis relancé : une ligne chaque fois, source republiée, le son reprend")

    def quantum(self, q):
        subprocess.run(["pw-metadata", "-n", "settings", "0", "clock.force-quantum", str(q)], env=self.pw.env,
                       check=True, capture_output=True)

    # --- Soixante secondes au quantum 256 ---

    def longue_duree(self, secondes):
        self.quantum(256)
        micro = Micro(self.pw, self.micro_bin, ["--sans-memoire", "--entree", "faux-micro", "--character", "robot"], self.env_micro)
        try:
            attendre(lambda: micro.compter("micro branché") == 1, "ondrise-micro relié au micro")
            longue = self.fichier("minute.wav")
            subprocess.run(["sox", self.voix, longue, "repeat", "20", "trim", "0", str(secondes)], check=True)
            enr = Enregistreur(self.pw, "minute", self.pw.ports("Ondrise", "sortie"))
            attendre(lambda: enr.trames() > 0, "l'enregistrement")
            self.faux.jouer(longue)
            voies = enr.arreter()
            if premier_non_nul(voies[0]) is None:
                raise Echec("silence pendant la minute")
            attendre(lambda: micro.compter("latence :") >= 2 and "+ 256 (quantum" in micro.journal(), "le quantum 256 vu par le traitement")
        finally:
            code = micro.arreter()
        bilan = next((l for l in micro.lignes if l.startswith("arrêt :")), None)
        if code != 0 or bilan is None:
            raise Echec(f"arrêt : code {code}, journal\n{micro.journal()}")
        cycles, decrochages = (int(m) for m in bilan.replace(",", "").split() if m.isdigit())
        duree = len(voies[0]) / FREQUENCE
        if decrochages != 0 or cycles < 0.95 * duree * FREQUENCE / 256:
            raise Echec(f"{bilan} pour {duree:.1f} s enregistrées")
        self.note(f"quantum 256 : {duree:.1f} s enregistrées, {cycles} cycles de 256, {decrochages} décrochage "
                  f"(tampons manquants ou position du graphe qui saute)")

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
                self.longue_duree(60)
                return
            self.micro_inconnu()
            self.micro = Micro(self.pw, self.micro_bin, ["--entree", "faux-micro", "--character", "robot", "--param", "mix=0"],
                               self.env_micro)
            try:
                attendre(lambda: self.micro.compter("micro branché") == 1, "ondrise-micro relié au faux micro")
                attendre(lambda: self.pw.noeud_present("Ondrise"), "la source Ondrise")
                self.voix_seche()
                self.changement_par_le_chef()
                self.voix_transformee()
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
            self.pw.arreter()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--partie", choices=["direct", "minute"], default="direct",
                   help="direct : refus, voix, chef, micro débranché, PipeWire relancé ; minute : 60 s au quantum 256")
    args = p.parse_args()
    with tempfile.TemporaryDirectory(prefix="ondrise-micro-") as dossier:
        essai = Essai(os.path.abspath(args.build), dossier)
        try:
            essai.lancer(args.partie)
        except Echec as e:
            print(f"ÉCHEC : {e}", flush=True)
            return 1
    print(f"{len(essai.mesures)} passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
