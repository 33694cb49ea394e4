#include "CompteurAllocations.h"

#include <cstdlib>
#include <new>

#ifdef _WIN32
 #include <malloc.h>
#endif

namespace
{
    thread_local size_t allocations = 0;
    thread_local int actifs = 0;
}

CompteurAllocations::CompteurAllocations() noexcept : depart (allocations) { ++actifs; }
CompteurAllocations::~CompteurAllocations() { --actifs; }
size_t CompteurAllocations::nombre() const noexcept { return allocations - depart; }

#if ! defined (__SANITIZE_ADDRESS__) && ! defined (__SANITIZE_THREAD__)
namespace
{
    void* allouer (std::size_t taille)
    {
        if (actifs > 0)
            ++allocations;
        if (auto* p = std::malloc (taille == 0 ? 1 : taille))
            return p;
        throw std::bad_alloc();
    }

    void* allouerAligne (std::size_t taille, std::align_val_t alignement)
    {
        if (actifs > 0)
            ++allocations;
        const auto a = static_cast<std::size_t> (alignement);
       #ifdef _WIN32
        // Pas d'aligned_alloc dans le runtime de Windows : sa paire _aligned_malloc/_aligned_free.
        if (auto* p = _aligned_malloc (taille == 0 ? 1 : taille, a))
       #else
        if (auto* p = std::aligned_alloc (a, (taille + a - 1) / a * a))
       #endif
            return p;
        throw std::bad_alloc();
    }

    void libererAligne (void* p) noexcept
    {
       #ifdef _WIN32
        _aligned_free (p);
       #else
        std::free (p);
       #endif
    }
}

bool CompteurAllocations::disponible() noexcept { return true; }

void* operator new (std::size_t taille) { return allouer (taille); }
void* operator new[] (std::size_t taille) { return allouer (taille); }
void* operator new (std::size_t taille, std::align_val_t a) { return allouerAligne (taille, a); }
void* operator new[] (std::size_t taille, std::align_val_t a) { return allouerAligne (taille, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { libererAligne (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { libererAligne (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { libererAligne (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { libererAligne (p); }
#else
bool CompteurAllocations::disponible() noexcept { return false; }
#endif
