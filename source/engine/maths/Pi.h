#pragma once

// π, écrit une seule fois pour tout le code (M_PI n'est pas du C++ standard) ; en long double
// pour les références des tests.
namespace constantes
{
    inline constexpr long double piLong = 3.141592653589793238462643383279502884L;
    inline constexpr double pi = (double) piLong;
    inline constexpr double deuxPi = 2.0 * pi;
}
