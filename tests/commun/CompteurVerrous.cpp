#include "CompteurVerrous.h"

#include <atomic>

namespace
{
    thread_local size_t verrous = 0;
    thread_local int actifs = 0;
}

CompteurVerrous::CompteurVerrous() noexcept : depart (verrous) { ++actifs; }
CompteurVerrous::~CompteurVerrous() { --actifs; }
size_t CompteurVerrous::nombre() const noexcept { return verrous - depart; }

void CompteurVerrous::compter() noexcept
{
    if (actifs > 0)
        ++verrous;
}

#if defined (__linux__) && ! defined (__SANITIZE_ADDRESS__) && ! defined (__SANITIZE_THREAD__)
 #include <dlfcn.h>
 #include <pthread.h>
 #include <semaphore.h>

bool CompteurVerrous::disponible() noexcept { return true; }

namespace
{
    // La vraie fonction, cherchée une fois sans verrou ni allocation statique gardée : ces
    // remplaçantes servent dès le chargement, avant l'initialisation des statiques.
    template <typename Fonction>
    Fonction reelle (std::atomic<Fonction>& cache, const char* nom) noexcept
    {
        auto f = cache.load (std::memory_order_acquire);
        if (f == nullptr)
        {
            f = reinterpret_cast<Fonction> (dlsym (RTLD_NEXT, nom));
            cache.store (f, std::memory_order_release);
        }
        return f;
    }
}

 #define ONDRISE_REMPLACER(retour, nom, parametres, arguments)                 \
    extern "C" retour nom parametres                                           \
    {                                                                          \
        static std::atomic<retour (*) parametres> cache { nullptr };           \
        CompteurVerrous::compter();                                            \
        return reelle (cache, #nom) arguments;                                 \
    }

ONDRISE_REMPLACER (int, pthread_mutex_lock, (pthread_mutex_t* m), (m))
ONDRISE_REMPLACER (int, pthread_mutex_trylock, (pthread_mutex_t* m), (m))
ONDRISE_REMPLACER (int, pthread_mutex_timedlock, (pthread_mutex_t* m, const timespec* t), (m, t))
ONDRISE_REMPLACER (int, pthread_rwlock_rdlock, (pthread_rwlock_t* v), (v))
ONDRISE_REMPLACER (int, pthread_rwlock_wrlock, (pthread_rwlock_t* v), (v))
ONDRISE_REMPLACER (int, pthread_spin_lock, (pthread_spinlock_t* s), (s))
ONDRISE_REMPLACER (int, pthread_cond_wait, (pthread_cond_t* c, pthread_mutex_t* m), (c, m))
ONDRISE_REMPLACER (int, pthread_cond_timedwait, (pthread_cond_t* c, pthread_mutex_t* m, const timespec* t), (c, m, t))
ONDRISE_REMPLACER (int, sem_wait, (sem_t* s), (s))
ONDRISE_REMPLACER (int, sem_timedwait, (sem_t* s, const timespec* t), (s, t))
#else
bool CompteurVerrous::disponible() noexcept { return false; }
#endif
