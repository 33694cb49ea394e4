#include "Texture.h"

void Texture::preparer (double, int) {}

void Texture::debutEchantillon (int, const ValeursLissees&) noexcept {}

float Texture::traiter (int, float, float voix) noexcept
{
    return voix;
}

void Texture::finEchantillon() noexcept {}
