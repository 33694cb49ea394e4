"""Les essais de bout en bout attendent une condition, jamais une durée fixe : ce qui n'arrive pas
dans le délai (large) est un échec qui dit ce qu'on attendait."""

import time

DELAI = 30.0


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
