#pragma once

#include <cstddef>

// Compte les allocations du fil qui l'active (operator new remplacé dans les exécutables de tests).
class CompteurAllocations
{
public:
    CompteurAllocations() noexcept;
    ~CompteurAllocations();

    size_t nombre() const noexcept;

    // Faux sous les sanitizers, qui remplacent eux-mêmes operator new.
    static bool disponible() noexcept;

private:
    size_t depart;
};
