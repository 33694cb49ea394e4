#include "commun/Attente.h"
#include "commun/Rendu.h"
#include "shell/OndriseProcessor.h"
#include "shell/Personnages.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
    class Rendu : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            dossier = juce::File::createTempFile ("ondrise-render");
            dossier.createDirectory();
        }
        void TearDown() override { dossier.deleteRecursively(); }

        juce::File ecrireWav (const juce::String& nom, int canaux, int longueur, double sampleRate = 44100.0)
        {
            return rendu::ecrireWav (dossier.getChildFile (nom), canaux, longueur, 10u, sampleRate);
        }

        static juce::AudioBuffer<float> lireWav (const juce::File& fichier) { return rendu::lireWav (fichier); }
        static int lancer (juce::StringArray args, juce::String* erreur = nullptr) { return rendu::lancer (args, erreur); }

        juce::File dossier;
    };
}

// Au repos, le rendu est l'entrée elle-même : latence compensée, même longueur.
TEST_F (Rendu, AuReposLaSortieEstLEntree)
{
    const auto entree = ecrireWav ("entree.wav", 2, 20000);
    const auto sortie = dossier.getChildFile ("sortie.wav");
    ASSERT_EQ (lancer ({ entree.getFullPathName(), "-o", sortie.getFullPathName(), "--bits", "32f", "--block", "333" }), 0);

    const auto a = lireWav (entree), b = lireWav (sortie);
    ASSERT_EQ (b.getNumChannels(), 2);
    ASSERT_EQ (b.getNumSamples(), a.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (b.getSample (c, i), a.getSample (c, i)) << c << " " << i;
}

TEST_F (Rendu, ReglagesAppliques)
{
    const auto entree = ecrireWav ("entree.wav", 1, 30000);
    const auto sortie = dossier.getChildFile ("sortie.wav");
    ASSERT_EQ (lancer ({ entree.getFullPathName(), "-o", sortie.getFullPathName(), "--bits", "32f",
                         "--param", "sortie=-6", "--param", "mix=0" }), 0);
    const auto a = lireWav (entree), b = lireWav (sortie);
    ASSERT_EQ (b.getNumSamples(), a.getNumSamples());
    const auto gain = std::pow (10.0f, -6.0f / 20.0f);
    EXPECT_NEAR (b.getSample (0, 25000), a.getSample (0, 25000) * gain, 1e-4f);
}

TEST_F (Rendu, FormatsDeSortie)
{
    const auto entree = ecrireWav ("entree.wav", 1, 5000, 48000.0);
    for (const auto& [bits, attendus] : { std::pair<const char*, int> { "16", 16 }, { "24", 24 }, { "32f", 32 } })
    {
        const auto sortie = dossier.getChildFile (juce::String ("s") + bits + ".wav");
        ASSERT_EQ (lancer ({ entree.getFullPathName(), "-o", sortie.getFullPathName(), "--bits", bits }), 0);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> lecteur (formats.createReaderFor (sortie));
        ASSERT_NE (lecteur, nullptr);
        EXPECT_EQ ((int) lecteur->bitsPerSample, attendus);
        EXPECT_EQ (lecteur->sampleRate, 48000.0);
    }
}

TEST_F (Rendu, ListeDesParametres)
{
    juce::String texte;
    ASSERT_EQ (lancer ({ "--list-params" }, &texte), 0);
    EXPECT_EQ (juce::StringArray::fromLines (texte.trim()).size(), 17);
    EXPECT_TRUE (texte.startsWith ("pitch"));
    EXPECT_TRUE (texte.contains ("300 Hz"));
}

// Chaque mauvaise entrée : un message, un code non nul, aucun fichier laissé.
TEST_F (Rendu, MauvaisesEntrees)
{
    const auto entree = ecrireWav ("entree.wav", 1, 4000);
    const auto texte = dossier.getChildFile ("texte.wav");
    texte.replaceWithText ("ceci n'est pas du son");
    const auto troisCanaux = ecrireWav ("trois.wav", 3, 4000);
    const auto tropLent = ecrireWav ("lent.wav", 1, 4000, 4000.0);
    const auto sortie = dossier.getChildFile ("sortie.wav");
    const auto e = entree.getFullPathName(), s = sortie.getFullPathName();

    const std::pair<juce::StringArray, const char*> cas[] = {
        { { e, "-o", s, "--param", "inconnu=3" }, "inconnu" },
        { { e, "-o", s, "--param", "pitch=30" }, "-24" },
        { { e, "-o", s, "--param", "pitch=abc" }, "pitch" },
        { { e, "-o", s, "--pattern", "1,0,0" }, "pattern" },
        { { dossier.getChildFile ("absent.wav").getFullPathName(), "-o", s }, "introuvable" },
        { { texte.getFullPathName(), "-o", s }, "illisible" },
        { { troisCanaux.getFullPathName(), "-o", s }, "3" },
        { { tropLent.getFullPathName(), "-o", s }, "8000" },
        { { e, "-o", e }, "entr" },
        { { e, "-o", s, "--bits", "8" }, "bits" },
        { { e }, "sortie" },
    };
    for (const auto& [args, indice] : cas)
    {
        juce::String message;
        EXPECT_NE (lancer (args, &message), 0) << args.joinIntoString (" ");
        EXPECT_TRUE (message.contains (juce::String::fromUTF8 (indice))) << args.joinIntoString (" ") << " : " << message;
        EXPECT_FALSE (sortie.exists()) << args.joinIntoString (" ");
    }
    EXPECT_EQ (dossier.getNumberOfChildFiles (juce::File::findFiles), 4) << "aucun fichier temporaire laissé";
    EXPECT_EQ (lireWav (entree).getNumSamples(), 4000) << "l'entrée est intacte";
}

TEST_F (Rendu, PersonnagesEtEtats)
{
    const auto entree = ecrireWav ("entree.wav", 1, 8000);
    const auto sortie = dossier.getChildFile ("sortie.wav");
    const auto etat = dossier.getChildFile ("geant.etat");
    const auto e = entree.getFullPathName(), s = sortie.getFullPathName();

    juce::String message;
    ASSERT_EQ (lancer ({ e, "-o", s, "--character", "geant", "--param", "mix=40", "--save-state", etat.getFullPathName() }, &message), 0) << message;

    OndriseProcessor relu;
    juce::MemoryBlock bloc;
    ASSERT_TRUE (etat.loadFileAsData (bloc));
    relu.setStateInformation (bloc.getData(), (int) bloc.getSize());
    const auto r = relu.lireReglages();
    EXPECT_FLOAT_EQ (r.pitch, -7.0f);
    EXPECT_FLOAT_EQ (r.formant, -6.0f);
    EXPECT_FLOAT_EQ (r.mix, 40.0f) << "--param passe après le personnage";

    // l'état sauvé se recharge, puis se réécrit à l'identique
    const auto copie = dossier.getChildFile ("copie.etat");
    ASSERT_EQ (lancer ({ e, "-o", s, "--state", etat.getFullPathName(), "--save-state", copie.getFullPathName() }), 0);
    juce::MemoryBlock a, b;
    etat.loadFileAsData (a);
    copie.loadFileAsData (b);
    EXPECT_EQ (a, b);

    ASSERT_EQ (lancer ({ e, "-o", s, "--character", "9" }), 0);
    ASSERT_EQ (lancer ({ e, "-o", s, "--character", "TAPE STOP" }), 0);

    sortie.deleteFile();
    ASSERT_NE (lancer ({ e, "-o", s, "--character", "Gargouille" }, &message), 0);
    EXPECT_TRUE (message.contains (juce::String::fromUTF8 ("Géant")) && message.contains ("Tape Stop")) << message;
    ASSERT_NE (lancer ({ e, "-o", s, "--character", juce::String (nombrePersonnages) }), 0);
    ASSERT_NE (lancer ({ e, "-o", s, "--state", e }, &message), 0);
    EXPECT_TRUE (message.contains (juce::String::fromUTF8 ("état"))) << message;
    ASSERT_NE (lancer ({ e, "-o", s, "--state", dossier.getChildFile ("absent").getFullPathName() }), 0);
    EXPECT_FALSE (sortie.exists());

    juce::String liste;
    ASSERT_EQ (lancer ({ "--list-characters" }, &liste), 0);
    EXPECT_EQ (juce::StringArray::fromLines (liste.trim()).size(), nombrePersonnages);
}

// Un état qui ferait perdre pied au parseur XML (entité récursive, imbrication sans fond) : une
// ligne d'erreur, aucun rendu, jamais de plantage.
TEST_F (Rendu, EtatsHostiles)
{
    const auto entree = ecrireWav ("entree.wav", 1, 4000);
    const auto sortie = dossier.getChildFile ("sortie.wav");

    std::string profond = "<ONDRISE>";
    for (int k = 0; k < 100000; ++k)
        profond += "<a>";
    const std::pair<const char*, std::string> cas[] = {
        { "entité récursive", "<!DOCTYPE x [<!ENTITY a \"x&a;\">]><ONDRISE pas=\"&a;\"/>" },
        { "100 000 niveaux", profond },
    };
    for (const auto& [nom, xml] : cas)
    {
        juce::MemoryOutputStream bloc;
        bloc.write ("VC2!", 4);
        bloc.writeInt ((int) xml.size());
        bloc.write (xml.data(), xml.size());
        bloc.writeByte (0);
        const auto etat = dossier.getChildFile ("hostile.etat");
        ASSERT_TRUE (etat.replaceWithData (bloc.getData(), bloc.getDataSize()));

        juce::String message;
        EXPECT_EQ (lancer ({ entree.getFullPathName(), "-o", sortie.getFullPathName(), "--state", etat.getFullPathName() }, &message), 1) << nom;
        EXPECT_EQ (juce::StringArray::fromLines (message.trim()).size(), 1) << nom << " : " << message;
        EXPECT_TRUE (message.contains (juce::String::fromUTF8 ("état"))) << nom << " : " << message;
        EXPECT_FALSE (sortie.exists()) << nom;
    }
}

namespace
{
    // Un WAV 16 bits mono de ce signal, dont l'en-tête annonce octetsAnnonces de données.
    juce::File wavQuiMent (const juce::File& fichier, const std::vector<int16_t>& signal, juce::uint32 octetsAnnonces)
    {
        juce::MemoryOutputStream o;
        o.write ("RIFF", 4);
        o.writeInt ((int) juce::jmin<juce::uint64> (0xFFFFFFFFu, 36u + (juce::uint64) octetsAnnonces));
        o.write ("WAVEfmt ", 8);
        o.writeInt (16);
        o.writeShort (1);
        o.writeShort (1);
        o.writeInt (44100);
        o.writeInt (88200);
        o.writeShort (2);
        o.writeShort (16);
        o.write ("data", 4);
        o.writeInt ((int) octetsAnnonces);
        for (const auto s : signal)
            o.writeShort (s);
        fichier.replaceWithData (o.getData(), o.getDataSize());
        return fichier;
    }
}

// Un en-tête qui promet des gigaoctets pour 19 Ko de données : le rendu est celui de ce qui est là,
// octet pour octet celui du fichier honnête, et une ligne dit combien manquait.
TEST_F (Rendu, LEnTeteQuiMentNeFaitPasFoi)
{
    std::vector<int16_t> signal (9500);
    juce::Random hasard (3);
    for (auto& s : signal)
        s = (int16_t) hasard.nextInt ({ -8000, 8000 });
    const auto octets = (juce::uint32) (signal.size() * 2);

    const auto honnete = dossier.getChildFile ("honnete.wav"), attendu = dossier.getChildFile ("attendu.wav");
    ASSERT_EQ (lancer ({ wavQuiMent (honnete, signal, octets).getFullPathName(), "-o", attendu.getFullPathName() }), 0);
    juce::MemoryBlock reference;
    ASSERT_TRUE (attendu.loadFileAsData (reference));

    for (const auto annonce : { 0x7FFFFFF0u, 0xFFFFFFFFu })
    {
        const auto menteur = wavQuiMent (dossier.getChildFile ("menteur.wav"), signal, annonce);
        EXPECT_LT (menteur.getSize(), 20000);
        const auto sortie = dossier.getChildFile ("sortie.wav");
        juce::String message;
        ASSERT_EQ (lancer ({ menteur.getFullPathName(), "-o", sortie.getFullPathName() }, &message), 0) << message;
        EXPECT_EQ (juce::StringArray::fromLines (message.trim()).size(), 1) << message;
        EXPECT_TRUE (message.contains (juce::String::fromUTF8 ("contient 9500 "))) << message;

        juce::MemoryBlock rendu;
        ASSERT_TRUE (sortie.loadFileAsData (rendu));
        EXPECT_TRUE (rendu == reference) << annonce << " : " << rendu.getSize() << " octets contre " << reference.getSize();
    }
}

#if ! JUCE_WINDOWS
 #include <csignal>
 #include <fcntl.h>
 #include <spawn.h>
 #include <sys/resource.h>
 #include <sys/wait.h>

extern char** environ;

namespace
{
    pid_t demarrer (const juce::StringArray& args)
    {
        std::vector<std::string> textes { ONDRISE_RENDER };
        for (const auto& a : args)
            textes.push_back (a.toStdString());
        std::vector<char*> argv;
        for (auto& t : textes)
            argv.push_back (t.data());
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const auto erreur = posix_spawn (&pid, textes[0].c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        return erreur == 0 ? pid : -1;
    }
}

// Les mêmes en-têtes menteurs : la mémoire de pointe et le temps de calcul du programme restent
// ceux d'un petit rendu (quelques dizaines de Mo, quelques dizaines de ms).
TEST_F (Rendu, MemoireBorneeQuelleQueSoitLaLongueurAnnoncee)
{
    const auto menteur = wavQuiMent (dossier.getChildFile ("menteur.wav"), std::vector<int16_t> (9500, 1000), 0xFFFFFFFFu);
    const auto pid = demarrer ({ menteur.getFullPathName(), "-o", dossier.getChildFile ("sortie.wav").getFullPathName() });
    ASSERT_GT (pid, 0);
    int statut = 0;
    rusage usage {};
    ASSERT_EQ (wait4 (pid, &statut, 0, &usage), pid);
    EXPECT_TRUE (WIFEXITED (statut) && WEXITSTATUS (statut) == 0) << statut;
    EXPECT_LT (usage.ru_maxrss, 200 * 1024) << "Ko de mémoire de pointe";
    EXPECT_LT ((double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec, 5.0) << "secondes de calcul";
}

// SIGINT ou SIGTERM en plein rendu : le programme finit par ce signal, et ni sortie ni fichier
// temporaire ne restent.
TEST_F (Rendu, InterrompuSansRienLaisser)
{
    const auto entree = ecrireWav ("long.wav", 2, 44100 * 30);
    for (const auto signal : { SIGTERM, SIGINT })
    {
        const auto sorties = dossier.getChildFile ("sorties");
        sorties.createDirectory();
        const auto pid = demarrer ({ entree.getFullPathName(), "-o", sorties.getChildFile ("sortie.wav").getFullPathName(), "--block", "16" });
        ASSERT_GT (pid, 0);

        // Le temporaire existe dès le premier bloc : c'est là qu'on interrompt.
        int statut = 0;
        const auto fini = [&] { return waitpid (pid, &statut, WNOHANG) == pid; };
        auto termine = false;
        ASSERT_TRUE (attendreCondition ([&] { termine = fini(); return termine || sorties.getNumberOfChildFiles (juce::File::findFiles) > 0; }, 30000));
        ASSERT_FALSE (termine) << "le rendu a fini avant d'être interrompu";
        ::kill (pid, signal);
        ASSERT_EQ (waitpid (pid, &statut, 0), pid);

        EXPECT_TRUE (WIFSIGNALED (statut) && WTERMSIG (statut) == signal) << statut;
        EXPECT_EQ (sorties.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
            << sorties.findChildFiles (juce::File::findFilesAndDirectories, false)[0].getFileName();
        sorties.deleteRecursively();
    }
}
#endif
