# Le JUCE de Debian s'appuie sur les bibliothèques du système au lieu de ses copies embarquées.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ONDRISE_SYS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg libpng libjpeg zlib)

# FFTW en simple précision pour le chemin spectral ; sans elle, la FFT de JUCE prend le relais.
pkg_check_modules(FFTW3F ${ONDRISE_FFTW_REQUISE} IMPORTED_TARGET fftw3f)
