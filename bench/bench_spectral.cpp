// Banc du chemin spectral : le moteur dans ses réglages spectraux face à Rubber Band en temps réel
// (R2 et R3, formants préservés, +7 demi-tons), sur les mêmes 30 s de voix de synthèse en
// stéréo à 48 kHz. Chiffres : secondes de calcul (processus) par seconde d'audio, et rapport à
// Rubber Band R2 mesuré dans le même passage ; quelques cas aussi à 192 kHz, rapportés aux mêmes
// réglages à 48 kHz du même passage. Et la paire de transformées, JUCE contre FFTW.
// Les deux côtés tournent sans dénormaux, comme dans processBlock et dans un hôte : sinon, les
// filtres qui s'éteignent dans les silences de la voix se chronomètrent à des coûts jamais payés.
#include "engine/MoteurVoix.h"
#include "engine/spectral/Transformee.h"
#include "TransformeeJuce.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <rubberband/RubberBandStretcher.h>

#include <cmath>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
    constexpr double frequence = 48000.0;
    constexpr int secondes = 30;
    constexpr int longueur = secondes * (int) frequence;

    int longueurA (double fs) { return secondes * (int) fs; }
    constexpr int bloc = 512;

    // Impulsions glottiques avec vibrato et intonation, trois formants, du souffle : assez proche
    // d'une voix pour que les pics, les régions et l'enveloppe travaillent comme sur une vraie.
    std::vector<float> voix (double f0, unsigned graine, double fs)
    {
        std::mt19937 gen (graine);
        std::normal_distribution<double> souffle (0.0, 0.02);
        struct Resonateur { double a1, a2, b0, y1 = 0.0, y2 = 0.0; };
        std::vector<Resonateur> formants;
        for (const auto& [f, largeur, gain] : { std::tuple { 700.0, 110.0, 1.0 }, std::tuple { 1220.0, 120.0, 0.5 },
                                               std::tuple { 2600.0, 160.0, 0.25 } })
        {
            const auto r = std::exp (-M_PI * largeur / fs);
            formants.push_back ({ 2.0 * r * std::cos (2.0 * M_PI * f / fs), -r * r, gain * (1.0 - r) });
        }

        const auto n = longueurA (fs);
        std::vector<float> x ((size_t) n);
        auto phase = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const auto t = i / fs;
            const auto f = f0 * (1.0 + 0.01 * std::sin (2.0 * M_PI * 5.0 * t)) * (1.0 + 0.15 * std::sin (2.0 * M_PI * 0.3 * t));
            phase += f / fs;
            auto source = souffle (gen);
            if (phase >= 1.0)
            {
                phase -= 1.0;
                source += 1.0;
            }
            // Des silences entre les phrases, comme dans une prise.
            const auto phrase = std::fmod (t, 3.0) < 2.4 ? 1.0 : 0.0;
            auto y = 0.0;
            for (auto& e : formants)
            {
                const auto v = e.b0 * source * phrase + e.a1 * e.y1 + e.a2 * e.y2;
                e.y2 = e.y1;
                e.y1 = v;
                y += v;
            }
            x[(size_t) i] = (float) (0.5 * y);
        }
        return x;
    }

    const std::vector<std::vector<float>>& entree (double fs = frequence)
    {
        static std::map<double, std::vector<std::vector<float>>> stereo;
        auto& x = stereo[fs];
        if (x.empty())
            x = { voix (140.0, 1u, fs), voix (143.0, 2u, fs) };
        return x;
    }

    // Le coût à 48 kHz des cas mesurés aussi à 192 kHz, enregistrés avant eux.
    std::map<std::string, double>& coutsA48k()
    {
        static std::map<std::string, double> couts;
        return couts;
    }

    double cpuProcessus()
    {
        timespec t {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
    }

    // La référence du passage : Rubber Band R2, enregistré en premier, donc mesuré en premier.
    double& referenceR2()
    {
        static double secondesParSeconde = 0.0;
        return secondesParSeconde;
    }

    void publier (benchmark::State& etat, double cpu)
    {
        const auto parSeconde = cpu / ((double) etat.iterations() * secondes);
        etat.counters["cpu_s_par_s_audio"] = parSeconde;
        etat.counters["facteur_temps_reel"] = 1.0 / parSeconde;
        if (referenceR2() > 0.0)
            etat.counters["rapport_R2"] = parSeconde / referenceR2();
    }

    void rubberBand (benchmark::State& etat, RubberBand::RubberBandStretcher::Options moteur)
    {
        using RB = RubberBand::RubberBandStretcher;
        const auto& x = entree();
        std::vector<std::vector<float>> sortie (2, std::vector<float> ((size_t) bloc * 8));
        auto cpu = 0.0;
        for (auto _ : etat)
        {
            RB etirement ((size_t) frequence, 2, RB::OptionProcessRealTime | RB::OptionFormantPreserved | moteur);
            etirement.setPitchScale (std::exp2 (7.0 / 12.0));
            etirement.setMaxProcessSize (bloc);

            const juce::ScopedNoDenormals sansDenormaux;
            const auto debut = cpuProcessus();
            for (int i = 0; i + bloc <= longueur; i += bloc)
            {
                const float* canaux[] = { x[0].data() + i, x[1].data() + i };
                etirement.process (canaux, bloc, false);
                auto disponibles = etirement.available();
                while (disponibles > 0)
                {
                    const auto n = std::min (disponibles, (int) sortie[0].size());
                    float* sorties[] = { sortie[0].data(), sortie[1].data() };
                    etirement.retrieve (sorties, (size_t) n);
                    disponibles -= n;
                }
                benchmark::DoNotOptimize (sortie[0].data());
            }
            cpu += cpuProcessus() - debut;
        }
        const auto parSeconde = cpu / ((double) etat.iterations() * secondes);
        if (moteur == RB::OptionEngineFaster)
            referenceR2() = parSeconde;
        publier (etat, cpu);
    }

    // toujours : les trames calculées même au repos, comme avant que le moteur ne s'y mette.
    // monoEnStereo : la première voix sur les deux canaux, comme une prise mono sur une piste stéréo.
    // fs, cas : la fréquence, et le nom sous lequel le coût à 48 kHz est retenu pour le rapport de
    // celui à une autre fréquence.
    void moteur (benchmark::State& etat, Reglages reglages, bool toujours = false, bool monoEnStereo = false,
                 double fs = frequence, const char* cas = nullptr)
    {
        const auto& x = entree (fs);
        const auto n = longueurA (fs);
        std::vector<std::vector<float>> tampon (2, std::vector<float> ((size_t) bloc));
        auto cpu = 0.0;
        for (auto _ : etat)
        {
            MoteurVoix voix;
            voix.calculerToujoursLesTrames (toujours);
            voix.preparer (fs, 2);
            if (reglages.sequence)
                for (int k = 0; k < nombrePas; ++k)
                    voix.ecrirePas (k, { k % 4 != 3, (k % 3) * 5 - 5, k == 6 ? 1 : 0 });

            const juce::ScopedNoDenormals sansDenormaux;
            const auto debut = cpuProcessus();
            for (int i = 0; i + bloc <= n; i += bloc)
            {
                std::copy (x[0].begin() + i, x[0].begin() + i + bloc, tampon[0].begin());
                const auto& droite = monoEnStereo ? x[0] : x[1];
                std::copy (droite.begin() + i, droite.begin() + i + bloc, tampon[1].begin());
                float* canaux[] = { tampon[0].data(), tampon[1].data() };
                voix.traiter (canaux, 2, bloc, reglages, Transport {});
                benchmark::DoNotOptimize (tampon[0].data());
            }
            cpu += cpuProcessus() - debut;
        }
        publier (etat, cpu);
        if (cas != nullptr)
        {
            const auto parSeconde = cpu / ((double) etat.iterations() * secondes);
            if (fs == frequence)
                coutsA48k()[cas] = parSeconde;
            else if (coutsA48k().count (cas) > 0)
                etat.counters["rapport_48k"] = parSeconde / coutsA48k()[cas];
        }
    }

    Reglages reglages (float pitch, float formant, float robot)
    {
        Reglages r;
        r.pitch = pitch;
        r.formant = formant;
        r.robot = robot;
        return r;
    }

    Reglages tousLesEffets()
    {
        auto r = reglages (7.0f, -3.0f, 60.0f);
        r.ring = 50.0f;
        r.drive = 40.0f;
        r.crush = 30.0f;
        r.eau = 40.0f;
        r.sequence = true;
        r.gate = 80.0f;
        r.mix = 90.0f;
        return r;
    }

    // La paire avant + inverse de taille 2048, telle que le chemin spectral l'appelle.
    double& referenceJuce()
    {
        static double nanosecondes = 0.0;
        return nanosecondes;
    }

    void paireDeTransformees (benchmark::State& etat, Transformee::Fabrique fabrique)
    {
        Transformee fft;
        fft.preparer (11, fabrique);
        TamponAligne signal, spectre;
        signal.allouer (2048);
        spectre.allouer (2048 + 2);
        std::mt19937 gen (1);
        std::uniform_real_distribution<float> d (-1.0f, 1.0f);
        for (int i = 0; i < 2048; ++i)
            signal[(size_t) i] = d (gen);

        const auto debut = cpuProcessus();
        for (auto _ : etat)
        {
            fft.avant (signal.data(), spectre.data());
            fft.inverse (spectre.data(), signal.data());
            benchmark::DoNotOptimize (signal.data());
        }
        const auto ns = 1e9 * (cpuProcessus() - debut) / (double) etat.iterations();
        etat.counters["ns_par_paire"] = ns;
        if (fabrique != nullptr)
            referenceJuce() = ns;
        else if (referenceJuce() > 0.0)
            etat.counters["rapport_JUCE"] = ns / referenceJuce();
    }
}

BENCHMARK_CAPTURE (paireDeTransformees, juce, transformeeJuce);
BENCHMARK_CAPTURE (paireDeTransformees, fftw, Transformee::Fabrique {});

BENCHMARK_CAPTURE (rubberBand, R2_plus7_formants, RubberBand::RubberBandStretcher::OptionEngineFaster)
    ->Iterations (2)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE (rubberBand, R3_plus7_formants, RubberBand::RubberBandStretcher::OptionEngineFiner)
    ->Iterations (2)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE (moteur, repos_trames_toujours, Reglages {}, true)
    ->Iterations (2)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE (moteur, repos, Reglages {}, false, false, frequence, "repos")
    ->Iterations (2)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE (moteur, pitch_plus7, reglages (7.0f, 0.0f, 0.0f), false, false, frequence, "pitch_plus7")
    ->Iterations (2)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE (moteur, pitch_plus7_mono_en_stereo, reglages (7.0f, 0.0f, 0.0f), false, true)
    ->Iterations (2)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE (moteur, pitch_moins7_formant_moins5, reglages (-7.0f, -5.0f, 0.0f))
    ->Iterations (2)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE (moteur, robot_100, reglages (0.0f, 0.0f, 100.0f))
    ->Iterations (2)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE (moteur, tous_les_effets, tousLesEffets(), false, false, frequence, "tous_les_effets")
    ->Iterations (2)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE (moteur, repos_192k, Reglages {}, false, false, 192000.0, "repos")
    ->Iterations (2)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE (moteur, pitch_plus7_192k, reglages (7.0f, 0.0f, 0.0f), false, false, 192000.0, "pitch_plus7")
    ->Iterations (2)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE (moteur, tous_les_effets_192k, tousLesEffets(), false, false, 192000.0, "tous_les_effets")
    ->Iterations (2)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
