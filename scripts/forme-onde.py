#!/usr/bin/env python3
# La forme d'onde d'un son en image (PGM, gris) : pour chaque colonne, le minimum et le maximum des
# échantillons qu'elle couvre ; une ligne au zéro. Entrée : entiers de 16 bits mono bruts (sox -t raw).
#   python3 scripts/forme-onde.py ENTREE.raw SORTIE.pgm LARGEUR HAUTEUR
import struct
import sys

entree, sortie, largeur, hauteur = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
with open(entree, "rb") as f:
    donnees = f.read()
x = struct.unpack("<%dh" % (len(donnees) // 2), donnees)
image = bytearray([255] * (largeur * hauteur))
milieu = hauteur // 2
for colonne in range(largeur):
    image[milieu * largeur + colonne] = 190
for colonne in range(largeur):
    debut = colonne * len(x) // largeur
    fin = max(debut + 1, (colonne + 1) * len(x) // largeur)
    morceau = x[debut:fin]
    haut = milieu - int(max(morceau) / 32768.0 * (milieu - 2))
    bas = milieu - int(min(morceau) / 32768.0 * (milieu - 2))
    for ligne in range(max(0, haut), min(hauteur, bas + 1)):
        image[ligne * largeur + colonne] = 40
with open(sortie, "wb") as f:
    f.write(b"P5\n%d %d\n255\n" % (largeur, hauteur))
    f.write(bytes(image))
