# cmake -DFICHIER=…/dsp.ttl -P PortsAtomeOptionnels.cmake : les ports atome de dsp.ttl reçoivent
# lv2:connectionOptional (l'enveloppe de source/lv2 leur donne un tampon quand l'hôte n'en donne pas).
# Rejoué sur un fichier déjà traité, il ne change rien ; écrit d'un coup, par un fichier à côté.
file(READ "${FICHIER}" ttl)
set(propriete "\t\tlv2:portProperty lv2:connectionOptional ;\n")
string(REPLACE "atom:AtomPort ;\n${propriete}" "atom:AtomPort ;\n" ttl "${ttl}")
string(REPLACE "atom:AtomPort ;\n" "atom:AtomPort ;\n${propriete}" ttl "${ttl}")
# Compté par longueurs : les « ; » du turtle couperaient une liste CMake.
set(motif "atom:AtomPort ;\n${propriete}")
string(REPLACE "${motif}" "" reste "${ttl}")
string(LENGTH "${ttl}" longueur)
string(LENGTH "${reste}" longueurReste)
string(LENGTH "${motif}" longueurMotif)
math(EXPR nombre "(${longueur} - ${longueurReste}) / ${longueurMotif}")
if(NOT nombre EQUAL 2)
    message(FATAL_ERROR "${FICHIER} : ${nombre} ports atome trouvés, 2 attendus")
endif()
file(WRITE "${FICHIER}.nouveau" "${ttl}")
file(RENAME "${FICHIER}.nouveau" "${FICHIER}")
