# Compilation croisée vers Windows 64 bits avec le mingw-w64 de Debian. Les compilateurs « -posix »
# fournissent std::thread et std::mutex, dont JUCE a besoin.
# ONDRISE_PREFIXE_WINDOWS : le préfixe des bibliothèques statiques construites par
# scripts/bibliotheques-windows.sh (passé par -D ou par l'environnement).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(ONDRISE_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ONDRISE_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ONDRISE_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ONDRISE_TRIPLET}-windres)
set(CMAKE_AR ${ONDRISE_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ONDRISE_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT ONDRISE_PREFIXE_WINDOWS AND DEFINED ENV{ONDRISE_PREFIXE_WINDOWS})
    set(ONDRISE_PREFIXE_WINDOWS $ENV{ONDRISE_PREFIXE_WINDOWS})
endif()
# Les essais de compilation de CMake relisent ce fichier : le préfixe doit les suivre.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ONDRISE_PREFIXE_WINDOWS)

set(CMAKE_FIND_ROOT_PATH /usr/${ONDRISE_TRIPLET} ${ONDRISE_PREFIXE_WINDOWS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Seulement des bibliothèques statiques : les produits n'importent que des DLL du système.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# pkg-config ne lit que les .pc de la cible.
if(ONDRISE_PREFIXE_WINDOWS)
    set(ENV{PKG_CONFIG_LIBDIR} "${ONDRISE_PREFIXE_WINDOWS}/lib/pkgconfig:${ONDRISE_PREFIXE_WINDOWS}/share/pkgconfig:/usr/${ONDRISE_TRIPLET}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

find_program(ONDRISE_WINE NAMES wine wine64)
if(ONDRISE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ONDRISE_WINE})
endif()
