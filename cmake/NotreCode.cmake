# Ce qui ne vaut que pour notre code : les avertissements recommandés par JUCE, en erreurs quand
# ONDRISE_WERROR est allumé (la CI l'allume), et les sanitizers. Les sources de JUCE, compilées avec
# -w, n'en sont pas touchées.
#
# ASan et UBSan surveillent notre code, pas celui de JUCE : ses sources se compilent exactement
# comme dans la construction Release, si bien que ccache en rend les objets au lieu de les refaire ;
# notre code seul est instrumenté, en -O1 avec les seules lignes pour le débogueur. Les allocations
# et les fuites de JUCE restent vues à l'exécution (malloc est intercepté).
set(ONDRISE_OPTIONS_SANITIZER "")
if(ONDRISE_SANITIZE STREQUAL "address")
    set(ONDRISE_OPTIONS_SANITIZER -fsanitize=address,undefined -fno-sanitize-recover=undefined)
elseif(ONDRISE_SANITIZE STREQUAL "thread")
    set(ONDRISE_OPTIONS_SANITIZER -fsanitize=thread)
elseif(NOT ONDRISE_SANITIZE STREQUAL "")
    message(FATAL_ERROR "ONDRISE_SANITIZE inconnu : ${ONDRISE_SANITIZE}")
endif()
# Avec -g, ccache tient compte du dossier de compilation, écrit dans les informations de débogage :
# ramené au dépôt (« . »), il est le même d'un clone à l'autre, qui reprend alors les objets du cache.
if(ONDRISE_OPTIONS_SANITIZER)
    add_link_options(${ONDRISE_OPTIONS_SANITIZER})
    list(APPEND ONDRISE_OPTIONS_SANITIZER -O1 -g1 -fno-omit-frame-pointer -fdebug-prefix-map=${CMAKE_SOURCE_DIR}=.)
endif()
# TSan, lui, doit voir toutes les synchronisations : les fils de JUCE se joignent par des atomiques de
# ses propres sources, et sans elles chaque fin de fil passerait pour une course. Les cibles
# libFuzzer aussi ont ASan et UBSan partout : le fuzzeur cherche dans ce que JUCE lit pour nous (le
# XML d'un état, le JSON des trames) ; la couverture qui le guide reste sur notre code.
if(ONDRISE_OPTIONS_SANITIZER AND (ONDRISE_FUZZ OR ONDRISE_SANITIZE STREQUAL "thread"))
    add_compile_options(${ONDRISE_OPTIONS_SANITIZER})
    set(ONDRISE_OPTIONS_SANITIZER "")
endif()

# SOURCES : les seules sources à instrumenter, quand la cible compile aussi des modules de JUCE.
function(ondrise_notre_code cible)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES")
    target_link_libraries(${cible} PRIVATE juce::juce_recommended_warning_flags)
    if(ONDRISE_WERROR)
        target_compile_options(${cible} PRIVATE $<IF:$<CXX_COMPILER_ID:MSVC>,/WX,-Werror>)
    endif()
    if(ONDRISE_FUZZ)
        target_compile_options(${cible} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    if(ONDRISE_OPTIONS_SANITIZER AND ARG_SOURCES)
        set_property(SOURCE ${ARG_SOURCES} APPEND PROPERTY COMPILE_OPTIONS ${ONDRISE_OPTIONS_SANITIZER})
    elseif(ONDRISE_OPTIONS_SANITIZER)
        target_compile_options(${cible} PRIVATE ${ONDRISE_OPTIONS_SANITIZER})
    endif()
endfunction()
