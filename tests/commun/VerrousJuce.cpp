#include "CompteurVerrous.h"

// juce::SpinLock::enter, appelé hors de juce_core, passe ici (option --wrap de l'éditeur de liens) :
// un verrou qui tourne sans le noyau reste une attente. Même convention d'appel qu'une méthode.
#if defined (__linux__)
extern "C" void __real__ZNK4juce8SpinLock5enterEv (const void* verrou);
extern "C" void __wrap__ZNK4juce8SpinLock5enterEv (const void* verrou)
{
    CompteurVerrous::compter();
    __real__ZNK4juce8SpinLock5enterEv (verrou);
}
#endif
