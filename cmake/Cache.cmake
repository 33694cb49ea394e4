# ccache quand il est là : une reconstruction après un seul fichier modifié prend quelques secondes.
find_program(ONDRISE_CCACHE ccache)
if(ONDRISE_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${ONDRISE_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${ONDRISE_CCACHE})
endif()
