# Branche Windows 64 bits (compilation croisée : cmake/Mingw64.cmake et scripts/construire-windows.sh).
# Pas de LV2 sous Windows ; les bibliothèques viennent, statiques, du préfixe construit depuis les
# paquets source de Debian.
set(ONDRISE_FORMATS VST3 Standalone)

# M_PI n'est visible sous mingw en C++ strict qu'avec _USE_MATH_DEFINES ; FLAC est lié en statique.
add_compile_definitions(_USE_MATH_DEFINES FLAC__NO_DLL)

# FLAC (paquet source de Debian) est compilé avec la protection de pile, qui demande
# libssp, en fin de chaque ligne de liaison.
string(APPEND CMAKE_CXX_STANDARD_LIBRARIES " -lssp")

# Le chef lit sa console avec poll(), propre à POSIX, et sa console web prend le cpp-httplib de
# Debian pour Linux (sa bibliothèque, elle, sert aux tests du réseau) ; la fenêtre se teste par X11.
# Le micro virtuel parle à PipeWire, propre à Linux.
set(ONDRISE_OUTILS_EXCLUS ondrise-chef ondrise-micro)
set(ONDRISE_TESTS_EXCLUS editor console)

# Un hôte Windows charge la DLL au fond du paquet, pas le dossier.
set(ONDRISE_VST3_DLL /Contents/x86_64-win/Ondrise.vst3)
