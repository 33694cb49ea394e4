#pragma once

#include <xmmintrin.h>

// Les dénormaux ramenés à zéro (FTZ et DAZ) tant qu'il vit, comme le processeur le fait autour de
// chaque bloc.
class SansDenormaux
{
public:
    SansDenormaux() noexcept : avant (_mm_getcsr()) { _mm_setcsr (avant | 0x8040u); }
    ~SansDenormaux() { _mm_setcsr (avant); }

    SansDenormaux (const SansDenormaux&) = delete;
    SansDenormaux& operator= (const SansDenormaux&) = delete;

private:
    unsigned avant;
};
