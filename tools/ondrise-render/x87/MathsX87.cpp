// Pour ondrise-render-x87 seulement : les fonctions mathématiques de la bibliothèque C sont ce qu'un
// rendu Linux et un rendu Windows ne partagent pas (les plans FFTW sont estimés, donc les mêmes).
// Liées par --wrap, elles passent toutes ici par les mêmes instructions x87 du processeur : si les
// deux rendus deviennent identiques, l'écart venait des arrondis des bibliothèques.
#include <cmath>

namespace
{
    using ld = long double;

    // The operand goes in and the result comes out through st(0), the top of the x87 stack, hence
    // the "0" constraint tying x to r.
    ld sinX87 (ld x)  { ld r; asm ("fsin" : "=t" (r) : "0" (x)); return r; }
    ld cosX87 (ld x)  { ld r; asm ("fcos" : "=t" (r) : "0" (x)); return r; }
    // fpatan computes atan2(st(1), st(0)) and pops one register. So x sits on top, y below it, and
    // st(1) is listed as clobbered to tell the compiler that y is gone.
    ld atan2X87 (ld y, ld x) { ld r; asm ("fpatan" : "=t" (r) : "0" (x), "u" (y) : "st(1)"); return r; }
    // fyl2x gives st(1) * log2(st(0)) and pops; a 1 in st(1) leaves the plain logarithm.
    ld log2X87 (ld x) { ld r; asm ("fyl2x" : "=t" (r) : "0" (x), "u" ((ld) 1) : "st(1)"); return r; }
    ld entierX87 (ld x) { ld r; asm ("frndint" : "=t" (r) : "0" (x)); return r; }

    ld exp2X87 (ld t)
    {
        if (std::isnan (t)) return t;
        // These bounds lie outside the exponent range of long double, and they also catch the
        // infinities, for which t - i would be NaN.
        if (t > 20000) return HUGE_VALL;
        if (t < -20000) return 0;
        // f2xm1 only accepts operands from -1 to 1, so t is split. For t = 2.75, i = 3 and the
        // rest is -0.25; 2^-0.25 is about 0.841, and fscale multiplies it by 2^3 to give about
        // 6.727.
        const auto i = entierX87 (t);
        ld r;
        asm ("f2xm1" : "=t" (r) : "0" (t - i));
        r += 1;
        asm ("fscale" : "=t" (r) : "0" (r), "u" (i));
        return r;
    }

    constexpr ld log2e = 1.442695040888963407359924681001892137L;
    constexpr ld ln2 = 0.693147180559945309417232121458176568L;
    constexpr ld log10De2 = 0.301029995663981195213738894724493027L;

    ld logX87 (ld x)
    {
        if (std::isnan (x) || x < 0) return NAN;
        if (x == 0) return -HUGE_VALL;
        if (std::isinf (x)) return x;
        return log2X87 (x) * ln2;
    }

    ld powX87 (ld x, ld y)
    {
        // Tested before NaN because anything to the power 0 is 1, NaN included.
        if (y == 0) return 1;
        if (std::isnan (x) || std::isnan (y)) return NAN;
        if (x == 0) return y > 0 ? 0 : HUGE_VALL;
        if (x < 0)
        {
            // A negative base has a real power only for a whole exponent.
            if (entierX87 (y) != y) return NAN;
            const auto m = exp2X87 (y * log2X87 (-x));
            // Parity test: for y = 3, 1.5 rounds to 2 and 2 * 2 is not 3, so the result is
            // negated; y = 4 gives 4 back and stays positive.
            return entierX87 (y / 2) * 2 == y ? m : -m;
        }
        return exp2X87 (y * log2X87 (x));
    }

    ld tanhX87 (ld x)
    {
        // Past 20, tanh differs from 1 by less than a double can show, and the quotient below
        // would end up as infinity over infinity.
        if (x > 20) return 1;
        if (x < -20) return -1;
        const auto e = exp2X87 (2 * x * log2e);
        return (e - 1) / (e + 1);
    }
}

// C linkage keeps the names unmangled, as the linker's --wrap option looks for exactly __wrap_
// followed by the function name.
extern "C"
{
    double __wrap_sin (double x)              { return (double) sinX87 (x); }
    double __wrap_cos (double x)              { return (double) cosX87 (x); }
    float __wrap_sinf (float x)               { return (float) sinX87 (x); }
    float __wrap_cosf (float x)               { return (float) cosX87 (x); }
    void __wrap_sincos (double x, double* s, double* c) { *s = (double) sinX87 (x); *c = (double) cosX87 (x); }
    void __wrap_sincosf (float x, float* s, float* c)   { *s = (float) sinX87 (x); *c = (float) cosX87 (x); }
    double __wrap_atan2 (double y, double x)  { return (double) atan2X87 (y, x); }
    float __wrap_atan2f (float y, float x)    { return (float) atan2X87 (y, x); }
    double __wrap_exp (double x)              { return (double) exp2X87 (x * log2e); }
    float __wrap_expf (float x)               { return (float) exp2X87 (x * log2e); }
    double __wrap_exp2 (double x)             { return (double) exp2X87 (x); }
    float __wrap_exp2f (float x)              { return (float) exp2X87 (x); }
    double __wrap_log (double x)              { return (double) logX87 (x); }
    float __wrap_logf (float x)               { return (float) logX87 (x); }
    // Dividing by ln2 returns to the base 2 logarithm, then log10De2 changes base: for 1000, 9.966
    // * 0.30103 = 3.
    double __wrap_log10 (double x)            { return (double) (logX87 (x) / ln2 * log10De2); }
    float __wrap_log10f (float x)             { return (float) (logX87 (x) / ln2 * log10De2); }
    double __wrap_pow (double x, double y)    { return (double) powX87 (x, y); }
    float __wrap_powf (float x, float y)      { return (float) powX87 (x, y); }
    double __wrap_tanh (double x)             { return (double) tanhX87 (x); }
    float __wrap_tanhf (float x)              { return (float) tanhX87 (x); }
}
