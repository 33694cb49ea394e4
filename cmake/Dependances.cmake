# Le JUCE de Debian s'appuie sur les bibliothèques du système au lieu de ses copies embarquées.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ONDRISE_SYS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)

# FFTW en simple précision pour le chemin spectral. Obligatoire : la FFT de secours de JUCE prend
# un verrou à chaque appel et ne doit jamais tourner sur le fil audio ; les tests et les bancs
# la gardent seulement comme point de comparaison. Sa bibliothèque de fils apporte le verrou du
# planificateur, partagé avec les autres greffons du processus.
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
find_library(FFTW3F_THREADS fftw3f_threads HINTS ${FFTW3F_LIBRARY_DIRS} REQUIRED)
