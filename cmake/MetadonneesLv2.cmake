# cmake -DPAQUET=…/Ondrise.lv2 -P MetadonneesLv2.cmake : dsp.ttl et ui.ttl, tels que JUCE les écrit,
# rendus conformes aux schémas de LV2 (sord_validate) :
#   - le greffon est aussi un doap:Project (doap:maintainer et doap:release le demandent) ;
#   - pas de foaf:mbox ni de foaf:homepage vides (<> : l'adresse de dsp.ttl lui-même) ;
#   - pas de lv2:portProperty sur les lv2:Parameter (propriété des seuls ports) ;
#   - la clé d'état que JUCE écrit (celle des préréglages) est une propriété déclarée, nommée ;
#   - dans ui.ttl, ui:noUserResize est une fonction, opts:interface une donnée d'extension.
# Rejoué sur un fichier déjà traité, il ne change rien ; un motif de JUCE introuvable est une erreur
# (une autre version de JUCE écrit autre chose : à revoir). Chaque fichier est écrit d'un coup.

# Remplace avant par apres dans la variable texte, sauf si apres y est déjà. Un retrait (apres vide)
# déjà fait ne se voit pas : il passe.
function(remplacer texte avant apres fichier)
    if(NOT apres STREQUAL "")
        string(FIND "${${texte}}" "${apres}" dejaFait)
        if(dejaFait GREATER_EQUAL 0)
            return()
        endif()
    endif()
    string(FIND "${${texte}}" "${avant}" position)
    if(position LESS 0 AND NOT apres STREQUAL "")
        message(FATAL_ERROR "${fichier} : motif introuvable :\n${avant}")
    endif()
    string(REPLACE "${avant}" "${apres}" resultat "${${texte}}")
    set(${texte} "${resultat}" PARENT_SCOPE)
endfunction()

function(ecrire fichier texte)
    file(WRITE "${fichier}.nouveau" "${texte}")
    file(RENAME "${fichier}.nouveau" "${fichier}")
endfunction()

set(dsp "${PAQUET}/dsp.ttl")
file(READ "${dsp}" ttl)
remplacer(ttl "<urn:brimela:ondrise>\n\tui:ui <urn:brimela:ondrise:UI> ;\n\ta lv2:Plugin ;\n"
              "<urn:brimela:ondrise>\n\tui:ui <urn:brimela:ondrise:UI> ;\n\ta lv2:Plugin , doap:Project ;\n" "${dsp}")
remplacer(ttl "\t\tfoaf:homepage <> ;\n" "" "${dsp}")
remplacer(ttl "\t\tfoaf:mbox <> ;\n" "" "${dsp}")
remplacer(ttl "\tlv2:portProperty lv2:enumeration , lv2:toggled ;\n" "" "${dsp}")
set(cle "plug:StateString\n\ta rdf:Property ;\n\trdfs:label \"État d'Ondrise\" ;\n\trdfs:comment \"Tous les réglages : le bloc d'état du greffon, encodé en base 64.\" .\n\n")
remplacer(ttl "\nplug:pitch\n" "\n${cle}plug:pitch\n" "${dsp}")
ecrire("${dsp}" "${ttl}")

set(ui "${PAQUET}/ui.ttl")
file(READ "${ui}" ttl)
remplacer(ttl "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;\n" "\t\topts:interface ,\n\t\tui:resize ;\n" "${ui}")
remplacer(ttl "\t\tui:noUserResize ,\n\t\topts:interface ,\n\t\topts:options ;\n" "\t\tui:noUserResize ,\n\t\topts:options ;\n" "${ui}")
ecrire("${ui}" "${ttl}")
