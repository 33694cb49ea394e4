#pragma once

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// n tâches indépendantes sur `fils` fils ; la première exception est relancée à la fin.
template <typename Tache>
void enParallele (int n, int fils, Tache tache)
{
    std::atomic<int> suivante { 0 };
    std::exception_ptr erreur;
    std::mutex verrou;
    std::vector<std::thread> ouvriers;
    for (int f = 0; f < std::max (1, std::min (fils, n)); ++f)
        ouvriers.emplace_back ([&]
        {
            for (int i = suivante++; i < n; i = suivante++)
            {
                try
                {
                    tache (i);
                }
                catch (...)
                {
                    const std::lock_guard<std::mutex> garde (verrou);
                    if (erreur == nullptr)
                        erreur = std::current_exception();
                }
            }
        });
    for (auto& o : ouvriers)
        o.join();
    if (erreur != nullptr)
        std::rethrow_exception (erreur);
}
