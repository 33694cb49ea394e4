"""Une plage de ports libres sur 127.0.0.1, pour un chef du réseau (P) et sa console (P+10) d'essai."""

import random
import socket


def base_libre():
    """Une base P telle que P..P+5 soient libres sur 127.0.0.1 ; OSError si aucune n'est trouvée."""
    for _ in range(200):
        base = random.randrange(30000, 60000, 10)
        try:
            for k in range(6):
                with socket.socket() as s:
                    s.bind(("127.0.0.1", base + k))
            return base
        except OSError:
            continue
    raise OSError("aucune plage de ports libre")
