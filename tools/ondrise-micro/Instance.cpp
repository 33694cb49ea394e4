#include "Instance.h"

#include "Erreur.h"
#include "Memoire.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace micro
{
    using namespace reglages;

    Instance::Instance (const juce::String& nomSource)
    {
        const auto execution = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
        const auto dossier = juce::File::isAbsolutePath (execution) ? juce::File (execution)
                                                                    : juce::File ("/tmp").getChildFile ("ondrise-" + juce::String ((int) getuid()));
        dossier.createDirectory();
        const auto fichier = dossier.getChildFile ("ondrise-micro-" + nomDeFichier (nomSource) + ".pid");
        descripteur = ::open (fichier.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (descripteur < 0)
            throw Erreur { "impossible d'ouvrir "_u + fichier.getFullPathName() };
        if (::flock (descripteur, LOCK_EX | LOCK_NB) != 0)
        {
            const auto autre = fichier.loadFileAsString().trim();
            ::close (descripteur);
            descripteur = -1;
            throw Erreur { "un micro « "_u + nomSource + " » tourne déjà"_u + (autre.isNotEmpty() ? " (PID " + autre + ")" : juce::String())
                           + " ; --nom NOM pour en lancer un autre"_u };
        }
        const auto pid = juce::String ((int) getpid()) + "\n";
        if (::ftruncate (descripteur, 0) == 0)
            (void) ! ::write (descripteur, pid.toRawUTF8(), (size_t) pid.getNumBytesAsUTF8());
    }

    Instance::~Instance()
    {
        if (descripteur >= 0)
            ::close (descripteur);
    }
}
