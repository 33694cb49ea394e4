# ccache quand il est là : une reconstruction après un seul fichier modifié prend quelques secondes.
# Les chemins relatifs au dépôt : deux constructions (Release, ASan, un autre clone) se partagent
# les objets qu'elles compilent à l'identique. La date de compilation que juce_core inscrit
# (__DATE__, __TIME__) ne compte pas : sinon ce fichier ne serait jamais repris du cache.
find_program(ONDRISE_CCACHE ccache)
if(ONDRISE_CCACHE)
    set(ONDRISE_LANCEUR ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_SLOPPINESS=time_macros
        ${ONDRISE_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${ONDRISE_LANCEUR})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${ONDRISE_LANCEUR})
endif()
