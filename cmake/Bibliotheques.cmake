# Une bibliothèque par dossier de source/, du bas vers le haut ; le plug-in (coquille, fenêtre,
# thème) est dans Plugin.cmake.

# Le moteur : le signal seul, sans JUCE ; il ne lie que FFTW.
file(GLOB_RECURSE ONDRISE_SOURCES_MOTEUR CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/source/engine/*.cpp ${CMAKE_SOURCE_DIR}/source/engine/*.h)
add_library(ondrise_moteur STATIC ${ONDRISE_SOURCES_MOTEUR})
target_include_directories(ondrise_moteur PUBLIC ${CMAKE_SOURCE_DIR}/source)
target_link_libraries(ondrise_moteur PRIVATE ${FFTW3F_THREADS} PkgConfig::FFTW3F)
ondrise_notre_code(ondrise_moteur)
# Sans errno à tenir ni exceptions flottantes à préserver (le moteur n'en arme aucune), les racines
# carrées et les choix entre flottants des boucles par case se vectorisent. Les valeurs calculées ne
# changent pas, contrairement à -ffast-math : aucune opération n'est réordonnée ni supposée finie.
if(NOT MSVC)
    target_compile_options(ondrise_moteur PRIVATE -fno-math-errno -fno-trapping-math)
endif()

# Le réseau des instances : trames, JSON, membre.
file(GLOB ONDRISE_SOURCES_RESEAU CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/source/network/*.cpp ${CMAKE_SOURCE_DIR}/source/network/*.h)
add_library(ondrise_reseau STATIC ${ONDRISE_SOURCES_RESEAU})
target_include_directories(ondrise_reseau PUBLIC ${CMAKE_SOURCE_DIR}/source)
target_link_libraries(ondrise_reseau PUBLIC ondrise_juce_evenements)
# Le propriétaire de l'autre bout d'une liaison : la table TCP de Windows.
if(WIN32)
    target_link_libraries(ondrise_reseau PRIVATE iphlpapi)
endif()
ondrise_notre_code(ondrise_reseau)

# La lecture des blocs d'état et du texte du motif, sur juce_core seul.
set(ONDRISE_SOURCES_ETAT ${CMAKE_SOURCE_DIR}/source/shell/BlocEtat.cpp ${CMAKE_SOURCE_DIR}/source/shell/BlocEtat.h
    ${CMAKE_SOURCE_DIR}/source/shell/TexteMotif.cpp ${CMAKE_SOURCE_DIR}/source/shell/TexteMotif.h)
add_library(ondrise_etat STATIC ${ONDRISE_SOURCES_ETAT})
target_include_directories(ondrise_etat PUBLIC ${CMAKE_SOURCE_DIR}/source)
target_link_libraries(ondrise_etat PUBLIC ondrise_juce_noyau)
ondrise_notre_code(ondrise_etat)
