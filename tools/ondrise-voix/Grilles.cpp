/*
 * Measures how well several renderings transpose sounds, and prints the results as Markdown
 * tables. Each public function lays out a flat list of cases from the options, fills in their
 * measurements in parallel, then prints from the finished list, so the row order follows the
 * options and not the threads. Synthetic vowels, sung notes, sines and clicks feed most of the
 * grids; parole works on recorded voices, and timbre on recordings or, without files, on synthetic
 * vowels. Most summaries group the cases by frequency and rendering and use the same tally of
 * out-of-bounds cases and worst value.
 */
#include "Grilles.h"

#include "Attaques.h"
#include "Comparaison.h"
#include "EnveloppeCepstrale.h"
#include "Justesse.h"
#include "Materiau.h"
#include "Parallele.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace grilles
{
    namespace
    {
        // Rate of the synthetic sounds; recorded voices keep the rate of their file. Cast to int,
        // it also serves as a length in samples, which makes those sounds one second long.
        constexpr double fs = 48000.0;
        constexpr double crete = 0.25;   // −12 dBFS
        constexpr double frequenceVibrato = 5.5;   // Hz
        // Ce que chaque partie du spectre d'une voix transposée porte de sa hauteur (--bandes).
        constexpr double sautBandesMs = 2.5;
        // What lies between the two limits belongs to neither band, so a partial near the boundary
        // is not counted on both sides.
        constexpr double basseBandes = 1500.0, hauteBandes = 2500.0;   // Hz

        // The sign is always written, so +7 and -7 read alike in the tables and zero appears as
        // "+0".
        std::string signe (double p)
        {
            char texte[32];
            std::snprintf (texte, sizeof texte, "%+g", p);
            return texte;
        }

        // Les rendus de Rubber Band ne retirent pas tous leur latence : recalés sur l'entrée.
        std::vector<float> recale (rendus::Rendu r, const std::vector<float>& x, const std::vector<float>& y, double frequence)
        {
            // The ondrise output is returned untouched, so any delay it had would weigh on the
            // measurement. For the others, the offset is estimated against the input x and then
            // removed from y.
            return r == rendus::Rendu::ondrise ? y : justesse::recaler (y, justesse::decalage (x, y, frequence));
        }

        // Tally for one summary cell: how many cases break the limit, and which single case is the
        // worst. The two are independent, so a worst case is reported even when hors stays at 0.
        struct Pire
        {
            int hors = 0;
            double valeur = 0.0;
            std::string cas;

            // The caller decides what is out of bounds; this only counts it. An empty cas means
            // that nothing has been seen yet, so labels must not be empty, or the next value would
            // replace the worst one unconditionally. On a tie the first case stays. With
            // plusGrandEstPire false, 85 after 92 becomes the worst; with true, 92 remains.
            void voir (bool dehors, double v, const std::string& c, bool plusGrandEstPire = true)
            {
                hors += dehors ? 1 : 0;
                if (cas.empty() || (plusGrandEstPire ? v > valeur : v < valeur))
                {
                    valeur = v;
                    cas = c;
                }
            }
        };
    }

    void voyelles (const Options& o)
    {
        // The first fields describe the case and m receives its measurement. The list is complete
        // before the jobs start and does not grow afterwards, so the references taken inside them
        // stay valid.
        struct Cas { char v; double f0, pitch; rendus::Rendu r; justesse::Voyelle m; };
        std::vector<Cas> cas;
        for (const auto f0 : o.f0s)
            for (const auto r : o.rendus)
                for (const auto v : o.voyelles)
                    for (const auto p : o.pitchs)
                        cas.push_back ({ v, f0, p, r, {} });
        // Each job writes only to the entry at its own index, so the cases need no lock.
        enParallele ((int) cas.size(), o.fils, [&] (int i)
        {
            auto& c = cas[(size_t) i];
            const auto x = materiau::voyelle (materiau::voyelleNommee (c.v), c.f0, (int) fs, crete, fs);
            // The measurement expects a frequency ratio, not semitones: +12 gives 2, -12 gives 0.5
            // and +7 about 1.498.
            c.m = justesse::voyelle (x, rendus::transposer (c.r, x, fs, c.pitch), c.f0, std::exp2 (c.pitch / 12.0), fs);
        });

        if (o.detail)
        {
            std::printf ("| voyelle | f0 | pitch | rendu | hauteur lue | écart | fondamental entrée | sortie |\n|---|---|---|---|---|---|---|---|\n");
            for (const auto& c : cas)
                std::printf ("| %c | %g | %+g | %s | %.1f Hz | %+.0f cents | %.1f dB | %.1f dB |\n", c.v, c.f0, c.pitch,
                             rendus::nom (c.r), c.m.f0Hz, c.m.ecartCents, c.m.fondamentalEntreeDb, c.m.fondamentalSortieDb);
            std::printf ("\n");
        }
        std::printf ("| f0 | rendu | hors des 25 cents | pire écart | fondamental perdu de plus de 6 dB | pire perte |\n|---|---|---|---|---|---|\n");
        for (const auto f0 : o.f0s)
            for (const auto r : o.rendus)
            {
                Pire ecart, perte;
                auto n = 0;
                // Comparing doubles for equality works here because the cases hold copies of these
                // same option values. A frequency given twice yields two identical rows, each
                // counting the cases of both.
                for (const auto& c : cas)
                    if (c.f0 == f0 && c.r == r)
                    {
                        ++n;
                        // A read pitch that is not above zero means none was found in the output;
                        // the label says so, since the deviation in cents alone would not.
                        const auto nomCas = std::string (1, c.v) + " " + signe (c.pitch) + (c.m.f0Hz > 0.0 ? "" : ", non voisé");
                        // The absolute value makes flat and sharp deviations compete: -40 cents is
                        // worse than +30 and is printed as 40. Exactly 25 cents still passes.
                        ecart.voir (std::abs (c.m.ecartCents) > 25.0, std::abs (c.m.ecartCents), nomCas);
                        perte.voir (c.m.perteFondamentalDb() > 6.0, c.m.perteFondamentalDb(), nomCas);
                    }
                std::printf ("| %g Hz | %s | %d / %d | %.0f cents (%s) | %d / %d | %.1f dB (%s) |\n", f0, rendus::nom (r),
                             ecart.hors, n, ecart.valeur, ecart.cas.c_str(), perte.hors, n, perte.valeur, perte.cas.c_str());
            }
    }

    // Les trames voisées hors de la note, une ligne chacune : l'instant, les deux hauteurs lues et les
    // deux creux de YIN (une sortie moins périodique que l'entrée, ou lue ailleurs).
    template <typename Cas, typename Nom>
    void imprimerManquees (const char* colonnes, const std::vector<Cas>& cas, Nom nom)
    {
        // The caller supplies the first three columns: colonnes must hold three titles separated
        // by bars, and nom must return three cells laid out the same way. With the seven fixed
        // columns that makes the ten of the separator row.
        std::printf ("| %s | rendu | pitch | temps | f0 d'entrée | f0 de sortie | creux d'entrée | creux de sortie |\n"
                     "|---|---|---|---|---|---|---|---|---|---|\n", colonnes);
        // A case without missed frames adds no row, so a bare header means that nothing was
        // missed.
        for (const auto& c : cas)
            for (const auto& m : c.s.manquees)
                std::printf ("| %s | %s | %+.0f | %.2f s | %.1f Hz | %.1f Hz | %.2f | %.2f |\n", nom (c).c_str(), rendus::nom (c.r),
                             c.pitch, m.temps, m.f0Entree, m.f0Sortie, m.aperiodiciteEntree, m.aperiodiciteSortie);
        std::printf ("\n");
    }

    void chant (const Options& o)
    {
        struct Cas { char v; double f0, cents, pitch; rendus::Rendu r; justesse::Suivi s; };
        std::vector<Cas> cas;
        for (const auto f0 : o.f0s)
            for (const auto r : o.rendus)
                for (const auto v : o.voyelles)
                    for (const auto cents : o.vibratos)
                        for (const auto p : o.pitchs)
                            cas.push_back ({ v, f0, cents, p, r, {} });
        enParallele ((int) cas.size(), o.fils, [&] (int i)
        {
            auto& c = cas[(size_t) i];
            // Après un quart de seconde de silence : la note part du silence, comme après une
            // respiration.
            auto x = materiau::chantee (materiau::voyelleNommee (c.v), c.f0, c.cents, frequenceVibrato, o.souffleDb,
                                        (int) fs, crete, fs);
            // The samples go in before the transposition, so the rendering really starts from
            // silence, and the tracking compares it with the same lengthened input. At 48000 Hz
            // that is 12000 samples.
            x.insert (x.begin(), (size_t) (fs / 4), 0.0f);
            const auto y = rendus::transposer (c.r, x, fs, c.pitch);
            // Only ondrise is followed on the same time line as the input. The other renderings
            // may keep some latency, so they go through a separate measurement instead of being
            // penalised for the delay.
            c.s = c.r == rendus::Rendu::ondrise ? justesse::suiviAligne (x, y, c.pitch, fs) : justesse::suiviAuMieux (x, y, c.pitch, fs);
        });

        const auto nomCas = [] (const Cas& c)
        {
            return std::string (1, c.v) + " ±" + std::to_string ((int) c.cents) + " cents " + signe (c.pitch);
        };
        if (o.detail)
        {
            std::printf ("| voyelle | f0 | vibrato | pitch | rendu | sur la note | une octave au-dessus |\n|---|---|---|---|---|---|---|\n");
            for (const auto& c : cas)
                std::printf ("| %c | %g | ±%g cents | %+g | %s | %.1f %% | %.1f %% |\n", c.v, c.f0, c.cents, c.pitch,
                             rendus::nom (c.r), 100.0 * c.s.surLaCible, 100.0 * c.s.octaveDessus);
            std::printf ("\n");
            imprimerManquees ("voyelle | f0 | vibrato", cas, [] (const Cas& c)
            {
                return std::string (1, c.v) + " | " + std::to_string ((int) c.f0) + " | ±" + std::to_string ((int) c.cents) + " cents";
            });
        }
        std::printf ("| f0 | rendu | sous 90 %% sur la note | moyenne | pire |\n|---|---|---|---|---|\n");
        for (const auto f0 : o.f0s)
            for (const auto r : o.rendus)
            {
                Pire pire;
                auto n = 0;
                auto somme = 0.0;
                for (const auto& c : cas)
                    if (c.f0 == f0 && c.r == r)
                    {
                        ++n;
                        somme += c.s.surLaCible;
                        // surLaCible is a fraction, tested as such against 0.9 but stored as a
                        // percentage for printing. The final false reverses the order, because
                        // here the lowest value is the worst: 0.85 counts as out and shows as
                        // 85.0.
                        pire.voir (c.s.surLaCible < 0.9, 100.0 * c.s.surLaCible, nomCas (c), false);
                    }
                // The max keeps the average from dividing by zero when no case matches, for
                // example with an empty list of vowels; the row then shows 0 / 0.
                std::printf ("| %g Hz | %s | %d / %d | %.1f %% | %.1f %% (%s) |\n", f0, rendus::nom (r), pire.hors, n,
                             100.0 * somme / std::max (n, 1), pire.valeur, pire.cas.c_str());
            }
    }

    void formants (const Options& o)
    {
        struct Cas { char v; double f0, formant; justesse::Voyelle m; };
        std::vector<Cas> cas;
        for (const auto f0 : o.f0s)
            for (const auto v : o.voyelles)
                for (const auto q : o.formants)
                    cas.push_back ({ v, f0, q, {} });
        enParallele ((int) cas.size(), o.fils, [&] (int i)
        {
            auto& c = cas[(size_t) i];
            const auto x = materiau::voyelle (materiau::voyelleNommee (c.v), c.f0, (int) fs, crete, fs);
            // The pitch is left at 0 and the expected ratio at 1, so moving the formants should
            // leave the note where it was; a deviation read here is a side effect of the formant
            // shift. Only ondrise is rendered in this grid.
            c.m = justesse::voyelle (x, rendus::transposer (rendus::Rendu::ondrise, x, fs, 0.0, c.formant), c.f0, 1.0, fs);
        });
        if (o.detail)
        {
            std::printf ("| voyelle | f0 | formant | hauteur lue | écart |\n|---|---|---|---|---|\n");
            for (const auto& c : cas)
                std::printf ("| %c | %g | %+g | %.1f Hz | %+.0f cents |\n", c.v, c.f0, c.formant, c.m.f0Hz, c.m.ecartCents);
            std::printf ("\n");
        }
        std::printf ("| f0 | hors des 25 cents | pire écart |\n|---|---|---|\n");
        for (const auto f0 : o.f0s)
        {
            Pire ecart;
            auto n = 0;
            for (const auto& c : cas)
                if (c.f0 == f0)
                {
                    ++n;
                    // Same 25 cent limit as for the transposed vowels, which lets the two grids be
                    // compared directly.
                    ecart.voir (std::abs (c.m.ecartCents) > 25.0, std::abs (c.m.ecartCents),
                                std::string (1, c.v) + " formant " + signe (c.formant) + (c.m.f0Hz > 0.0 ? "" : ", non voisé"));
                }
            std::printf ("| %g Hz | %d / %d | %.0f cents (%s) |\n", f0, ecart.hors, n, ecart.valeur, ecart.cas.c_str());
        }
    }

    void tons (const Options& o)
    {
        struct Cas { double f, pitch; rendus::Rendu r; justesse::Ton m; };
        std::vector<Cas> cas;
        for (const auto f : o.frequences)
            for (const auto r : o.rendus)
                for (const auto p : o.pitchs)
                {
                    const auto cible = f * std::exp2 (p / 12.0);
                    // Targets outside 50 Hz to 0.45 * 48000 = 21600 Hz are dropped. A 15000 Hz
                    // sine is kept at +5 (about 20023 Hz) but not at +7 (about 22475 Hz). Dropped
                    // cases do not count in the totals below, so the denominators can differ from
                    // one sine to the next.
                    if (cible >= 50.0 && cible <= 0.45 * fs)
                        cas.push_back ({ f, p, r, {} });
                }
        enParallele ((int) cas.size(), o.fils, [&] (int i)
        {
            auto& c = cas[(size_t) i];
            const auto x = materiau::sinus (c.f, (int) fs, crete, fs);
            c.m = justesse::ton (x, rendus::transposer (c.r, x, fs, c.pitch), c.f, std::exp2 (c.pitch / 12.0), fs);
        });
        if (o.detail)
        {
            std::printf ("| sinus | pitch | rendu | cible | la plus forte | niveau | autre partiel |\n|---|---|---|---|---|---|---|\n");
            for (const auto& c : cas)
                std::printf ("| %g Hz | %+g | %s | %.1f Hz | %s | %+.1f dB | %.1f dB à %.1f Hz |\n", c.f, c.pitch, rendus::nom (c.r),
                             c.m.cibleHz, c.m.cibleLaPlusForte ? "oui" : "non", c.m.niveauDb, c.m.autreDb, c.m.autreHz);
            std::printf ("\n");
        }
        std::printf ("| sinus | rendu | cible pas la plus forte | niveau hors de ±6 dB | autre à moins de 30 dB | pire niveau | pire autre |\n"
                     "|---|---|---|---|---|---|---|\n");
        for (const auto f : o.frequences)
            for (const auto r : o.rendus)
            {
                // Three independent verdicts on the same cases; one case can be counted in all
                // three.
                Pire pasLaPlusForte, niveau, autre;
                auto n = 0;
                for (const auto& c : cas)
                    if (c.f == f && c.r == r)
                    {
                        ++n;
                        const auto nomCas = signe (c.pitch);
                        // This verdict is yes or no: the constant 0.0 is a filler, and only hors
                        // is printed.
                        pasLaPlusForte.voir (! c.m.cibleLaPlusForte, 0.0, nomCas);
                        // Too loud and too quiet are equally bad, so a level of -9 dB is reported
                        // as 9.0 and loses its sign in the summary.
                        niveau.voir (std::abs (c.m.niveauDb) > 6.0, std::abs (c.m.niveauDb), nomCas);
                        // Levels here are usually negative and the one closest to zero is the
                        // worst: -25 dB breaks the limit, -40 dB does not.
                        autre.voir (c.m.autreDb > -30.0, c.m.autreDb, nomCas);
                    }
                // When every target of a sine was dropped, its row is still printed, with 0 / 0
                // and empty labels.
                std::printf ("| %g Hz | %s | %d / %d | %d / %d | %d / %d | %.1f dB (%s) | %.1f dB (%s) |\n", f, rendus::nom (r),
                             pasLaPlusForte.hors, n, niveau.hors, n, autre.hors, n, niveau.valeur, niveau.cas.c_str(),
                             autre.valeur, autre.cas.c_str());
            }
    }

    void attaques (const Options& o)
    {
        struct Cas { char v; double f0, pitch, formant; rendus::Rendu r; attaques::Reponse m; };
        std::vector<Cas> cas;
        for (const auto f0 : o.f0s)
            for (const auto v : o.voyelles)
                for (const auto r : o.rendus)
                {
                    // One setting moves at a time: the pitches are tried with the formant at 0,
                    // then the formants with the pitch at 0, so that a smeared attack can be put
                    // down to one of them.
                    for (const auto p : o.pitchs)
                        cas.push_back ({ v, f0, p, 0.0, r, {} });
                    // The formant sweep is limited to ondrise, so its rows total more cases than
                    // those of the other renderings as soon as formants are given.
                    if (r == rendus::Rendu::ondrise)
                        for (const auto q : o.formants)
                            cas.push_back ({ v, f0, 0.0, q, r, {} });
                }
        enParallele ((int) cas.size(), o.fils, [&] (int i)
        {
            auto& c = cas[(size_t) i];
            const auto m = materiau::clics (materiau::voyelleNommee (c.v), c.f0, 3.0, fs);
            // The same bed is rendered with and without the clicks, using identical settings, so
            // that the response to the clicks can be told apart from the voice underneath.
            const auto avec = rendus::transposer (c.r, m.avec, fs, c.pitch, c.formant);
            const auto sans = rendus::transposer (c.r, m.sans, fs, c.pitch, c.formant);
            // The offset is estimated once, on the version with clicks, and applied to both. Two
            // separate estimates could differ by a few samples, and the two renderings would no
            // longer line up with each other.
            const auto d = c.r == rendus::Rendu::ondrise ? 0 : justesse::decalage (m.avec, avec, fs);
            // The case keeps the median of the responses at the click instants, so one unusual
            // click does not decide the result.
            c.m = attaques::mediane (attaques::reponses (justesse::recaler (avec, d), justesse::recaler (sans, d), m.instants, fs));
        });
        // A zero formant is labelled by its pitch, which includes the neutral setting: pitch 0
        // with formant 0 reads "pitch +0", even when it comes from the formant sweep.
        const auto reglage = [] (const Cas& c) { return c.formant != 0.0 ? "formant " + signe (c.formant) : "pitch " + signe (c.pitch); };
        if (o.detail)
        {
            std::printf ("| lit | réglage | rendu | largeur | pré-écho |\n|---|---|---|---|---|\n");
            for (const auto& c : cas)
                std::printf ("| %c %g Hz | %s | %s | %.2f ms | %.1f dB |\n", c.v, c.f0, reglage (c).c_str(), rendus::nom (c.r),
                             c.m.largeurMs, c.m.preEchoDb);
            std::printf ("\n");
        }
        std::printf ("| lit | rendu | largeur au-delà de 1 ms | pire largeur | pré-écho au-dessus de −20 dB | pire pré-écho |\n|---|---|---|---|---|---|\n");
        for (const auto f0 : o.f0s)
            for (const auto v : o.voyelles)
                for (const auto r : o.rendus)
                {
                    Pire largeur, echo;
                    auto n = 0;
                    for (const auto& c : cas)
                        if (c.f0 == f0 && c.v == v && c.r == r)
                        {
                            ++n;
                            largeur.voir (c.m.largeurMs > 1.0, c.m.largeurMs, reglage (c));
                            // A pre-echo of -15 dB is above -20 and counts as out; the highest
                            // level is the worst.
                            echo.voir (c.m.preEchoDb > -20.0, c.m.preEchoDb, reglage (c));
                        }
                    std::printf ("| %c %g Hz | %s | %d / %d | %.2f ms (%s) | %d / %d | %.1f dB (%s) |\n", v, f0, rendus::nom (r),
                                 largeur.hors, n, largeur.valeur, largeur.cas.c_str(), echo.hors, n, echo.valeur, echo.cas.c_str());
                }
    }

    namespace
    {
        struct Voix { std::string nom; std::vector<float> x; double frequence = 0.0; };

        // Chaque fichier en mono (la moyenne de ses canaux) ; une erreur d'une ligne sur le premier illisible.
        std::vector<Voix> lireVoix (const std::vector<std::string>& fichiers)
        {
            std::vector<Voix> voix;
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            for (const auto& f : fichiers)
            {
                // Relative paths start from the working directory, while an absolute path is taken
                // as it is. The explicit UTF-8 conversion preserves accented names.
                const auto fichier = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (f.c_str()));
                std::unique_ptr<juce::AudioFormatReader> lecteur (formats.createReaderFor (fichier));
                // The null test must come first, since the others read through the pointer. The
                // upper bound of 2^26 samples, about 23 minutes at 48 kHz, also ensures that the
                // length fits the int cast used for the buffer.
                if (lecteur == nullptr || lecteur->lengthInSamples <= 0 || lecteur->lengthInSamples > (1 << 26))
                    throw std::runtime_error ("fichier illisible : " + f);
                juce::AudioBuffer<float> b ((int) lecteur->numChannels, (int) lecteur->lengthInSamples);
                lecteur->read (&b, 0, b.getNumSamples(), 0, true, true);
                Voix v { fichier.getFileName().toStdString(), std::vector<float> ((size_t) b.getNumSamples(), 0.0f), lecteur->sampleRate };
                for (int c = 0; c < b.getNumChannels(); ++c)
                    for (int i = 0; i < b.getNumSamples(); ++i)
                        v.x[(size_t) i] += b.getSample (c, i) / (float) b.getNumChannels();
                voix.push_back (std::move (v));
            }
            return voix;
        }
    }

    void timbre (const Options& o, const std::vector<std::string>& fichiers)
    {
        using enveloppeCepstrale::Lissage;
        // Un son : une voix lue, ou sans fichier une voyelle calculée, qui a alors sa référence : la même voyelle
        // refaite à la hauteur visée (mêmes formants), ce que donnerait une transposition exacte.
        struct Son { std::string nom; std::vector<float> x; double frequence = 0.0; char voyelle = 0; double f0 = 0.0; };
        // Cases refer to sounds by index, so this list must keep its order once the cases are
        // built.
        std::vector<Son> sons;
        for (auto& v : lireVoix (fichiers))
            sons.push_back ({ v.nom, std::move (v.x), v.frequence });
        // A single file is enough to replace this list with an empty one: recordings and synthetic
        // vowels are never mixed in one table.
        for (const auto f0 : fichiers.empty() ? o.f0s : std::vector<double> {})
            for (const auto v : o.voyelles)
            {
                char nom[32];
                std::snprintf (nom, sizeof nom, "%c %g Hz", v, f0);
                sons.push_back ({ nom, materiau::voyelle (materiau::voyelleNommee (v), f0, (int) fs, crete, fs), fs, v, f0 });
            }

        // A case is either a rendering or the recomputed reference. When refaite is true, r is
        // only a filler and is not read.
        struct Cas
        {
            size_t son;
            double pitch;
            bool refaite;   // sinon, rendu
            rendus::Rendu r;
            enveloppeCepstrale::Ecart enDb, enPuissance;
        };
        std::vector<Cas> cas;
        for (size_t s = 0; s < sons.size(); ++s)
            for (const auto p : o.pitchs)
            {
                // Recordings leave voyelle at 0 and get no reference row, since the same voice at
                // another pitch cannot be computed. For vowels the reference comes just before the
                // renderings at that pitch.
                if (sons[s].voyelle != 0)
                    cas.push_back ({ s, p, true, rendus::Rendu::ondrise, {}, {} });
                for (const auto r : o.rendus)
                    cas.push_back ({ s, p, false, r, {}, {} });
            }
        enParallele ((int) cas.size(), o.fils, [&] (int i)
        {
            auto& c = cas[(size_t) i];
            const auto& son = sons[c.son];
            const auto f = son.frequence;
            // The reference is generated directly at the target, for example 440 Hz for a 220 Hz
            // vowel at +12, with the same length and rate as the source. It needs no realignment,
            // unlike the renderings.
            const auto y = c.refaite ? materiau::voyelle (materiau::voyelleNommee (son.voyelle), son.f0 * std::exp2 (c.pitch / 12.0),
                                                          (int) son.x.size(), crete, f)
                                     : recale (c.r, son.x, rendus::transposer (c.r, son.x, f, c.pitch), f);
            // The same pair of signals is measured with two smoothings, so a difference between
            // the two sets of columns comes from the smoothing and not from the rendering.
            c.enDb = enveloppeCepstrale::ecart (son.x, y, f);
            c.enPuissance = enveloppeCepstrale::ecart (son.x, y, f, Lissage::puissance);
        });

        // Avec --detail, l'écart en dB case par case, à quelques fréquences.
        constexpr std::array<double, 8> frequencesDetail { 117, 200, 400, 800, 1500, 3000, 5000, 7000 };
        std::printf ("| son | pitch | rendu | en dB : efficace | plus grande case | en puissance : efficace | plus grande case |");
        if (o.detail)
            for (const auto f : frequencesDetail)
                std::printf (" %g Hz |", f);
        std::printf ("\n|---|---|---|---|---|---|---|");
        // The header, this separator and the data rows each go through the same frequency list;
        // the three must stay in step or the table breaks.
        if (o.detail)
            for (size_t i = 0; i < frequencesDetail.size(); ++i)
                std::printf ("---|");
        std::printf ("\n");
        for (const auto& c : cas)
        {
            std::printf ("| %s | %+g | %s | %.2f dB | %.2f dB à %.0f Hz | %.2f dB | %.2f dB à %.0f Hz |", sons[c.son].nom.c_str(), c.pitch,
                         c.refaite ? "refaite" : rendus::nom (c.r), c.enDb.efficaceDb, c.enDb.plusGrandDb, c.enDb.frequencePlusGrand,
                         c.enPuissance.efficaceDb, c.enPuissance.plusGrandDb, c.enPuissance.frequencePlusGrand);
            if (o.detail)
                for (const auto f : frequencesDetail)
                {
                    // Nearest case of the curve for this frequency: if the first were at 100 Hz
                    // with a width of 50 Hz, 200 Hz would give index 2. The floor of 1e-9 avoids a
                    // division by zero when no width was filled in.
                    const auto i = (long) std::lround ((f - c.enDb.premiereCase) / std::max (1e-9, c.enDb.largeurCase));
                    // A frequency outside the curve gets an empty cell, which keeps the later
                    // columns in place.
                    if (i >= 0 && i < (long) c.enDb.courbe.size())
                        std::printf (" %+.2f |", c.enDb.courbe[(size_t) i]);
                    else
                        std::printf (" |");
                }
            std::printf ("\n");
        }
    }

    void parole (const Options& o, const std::vector<std::string>& fichiers)
    {
        const auto voix = lireVoix (fichiers);

        // One case per voice and rendering; the pitches are handled inside the job, and the arrays
        // suivis and bandes follow the order of hauteurs.
        struct Cas
        {
            size_t voix;
            rendus::Rendu r;
            enveloppeCepstrale::Ecart enveloppe;
            double allerRetour = 0.0;
            std::array<justesse::Suivi, 3> suivis;
            // Avec --bandes : par hauteur, la sortie entière, sous 1,5 kHz, au-dessus de 2,5 kHz.
            std::array<std::array<justesse::Suivi, 3>, 3> bandes;
        };
        // The order matters: the summary prints indices 0, 1 and 2 under fixed titles for -7, -5
        // and +5. Changing a value here means changing those titles too.
        constexpr std::array<double, 3> hauteurs { -7.0, -5.0, 5.0 };
        std::vector<Cas> cas;
        for (size_t v = 0; v < voix.size(); ++v)
            for (const auto r : o.rendus)
                cas.push_back ({ v, r, {}, 0.0, {}, {} });
        enParallele ((int) cas.size(), o.fils, [&] (int i)
        {
            auto& c = cas[(size_t) i];
            const auto& x = voix[c.voix].x;
            const auto f = voix[c.voix].frequence;
            // The envelope is compared at +7 only, a pitch that is absent from hauteurs and so has
            // no tracking.
            c.enveloppe = enveloppeCepstrale::ecart (x, recale (c.r, x, rendus::transposer (c.r, x, f, 7.0), f), f);
            // Up 5 then down 5 should bring back the input, which can therefore serve as its own
            // reference. The realignment happens once, after both passes, and takes out their
            // combined delay.
            const auto retour = rendus::transposer (c.r, rendus::transposer (c.r, x, f, 5.0), f, -5.0);
            c.allerRetour = comparaison::mesurer (x, recale (c.r, x, retour, f), f).distance;
            for (size_t h = 0; h < hauteurs.size(); ++h)
            {
                const auto y = rendus::transposer (c.r, x, f, hauteurs[h]);
                // Here realignment depends on the option and, when enabled, applies to ondrise as
                // well, unlike in recale. Without it, a late output is compared as it stands.
                const auto alignee = o.recaler ? justesse::recaler (y, justesse::decalage (x, y, f)) : y;
                c.suivis[h] = justesse::suiviAligne (x, alignee, hauteurs[h], f);
                // The three trackings use the whole input as reference and the same 2.5 ms step;
                // only the output is filtered. A limit of 0.0 leaves that side of the band open.
                if (o.bandes)
                    c.bandes[h] = { justesse::suiviAligne (x, alignee, hauteurs[h], f, sautBandesMs),
                                    justesse::suiviAligne (x, justesse::bande (alignee, f, 0.0, basseBandes), hauteurs[h], f, sautBandesMs),
                                    justesse::suiviAligne (x, justesse::bande (alignee, f, hauteBandes, 0.0), hauteurs[h], f, sautBandesMs) };
            }
        });
        std::printf ("| voix | rendu | +7 : écart d'enveloppe | plus grande case | aller-retour +5/−5 | sur la note à −7 | à −5 | à +5 | une octave au-dessus (pire) |\n"
                     "|---|---|---|---|---|---|---|---|---|\n");
        for (const auto& c : cas)
        {
            // The octave column keeps the highest share among the three pitches, so one bad pitch
            // is not hidden by an average.
            auto octave = 0.0;
            for (const auto& s : c.suivis)
                octave = std::max (octave, s.octaveDessus);
            std::printf ("| %s (%.0f Hz, %d trames voisées) | %s | %.2f dB | %.2f dB à %.0f Hz | %.2f dB | %.1f %% | %.1f %% | %.1f %% | %.1f %% |\n",
                         voix[c.voix].nom.c_str(), c.suivis[0].f0EntreeHz, c.suivis[0].trames, rendus::nom (c.r),
                         c.enveloppe.efficaceDb, c.enveloppe.plusGrandDb, c.enveloppe.frequencePlusGrand, c.allerRetour,
                         100.0 * c.suivis[0].surLaCible, 100.0 * c.suivis[1].surLaCible, 100.0 * c.suivis[2].surLaCible, 100.0 * octave);
        }
        if (o.bandes)
        {
            std::printf ("\n| voix | rendu | pitch | sur la note, une trame tous les 2,5 ms | sortie sous 1,5 kHz | sortie au-dessus de 2,5 kHz | entrée au-dessus de 2,5 kHz, sur sa propre hauteur |\n"
                         "|---|---|---|---|---|---|---|\n");
            for (const auto& c : cas)
            {
                const auto& x = voix[c.voix].x;
                const auto f = voix[c.voix].frequence;
                // The upper band of the input is followed against the whole input at pitch 0. This
                // shows how often that band carries the pitch before any transposition, a
                // yardstick for the output column beside it. It depends on the voice alone, so it
                // is the same for each rendering.
                const auto propre = justesse::suiviAligne (x, justesse::bande (x, f, hauteBandes, 0.0), 0.0, f, sautBandesMs);
                for (size_t h = 0; h < hauteurs.size(); ++h)
                {
                    const auto& b = c.bandes[h];
                    // Turns the share back into a number of frames: 0.85 of 200 gives 170.
                    // Rounding matters because the product may fall just under the whole number,
                    // and a plain cast would lose a frame.
                    const auto part = [] (const justesse::Suivi& s) { return (int) std::lround (s.surLaCible * s.trames); };
                    std::printf ("| %s | %s | %+.0f | %d / %d | %d | %d | %d |\n", voix[c.voix].nom.c_str(), rendus::nom (c.r), hauteurs[h],
                                 part (b[0]), b[0].trames, part (b[1]), part (b[2]), part (propre));
                }
            }
        }
        // The frame by frame table comes last and only on request; the summary and the bands above
        // do not depend on it.
        if (! o.detail)
            return;
        std::printf ("\n| voix | rendu | pitch | temps | f0 d'entrée | f0 de sortie | creux d'entrée | creux de sortie |\n"
                     "|---|---|---|---|---|---|---|---|\n");
        for (const auto& c : cas)
            for (size_t h = 0; h < hauteurs.size(); ++h)
                for (const auto& m : c.suivis[h].manquees)
                    std::printf ("| %s | %s | %+.0f | %.2f s | %.1f Hz | %.1f Hz | %.2f | %.2f |\n", voix[c.voix].nom.c_str(),
                                 rendus::nom (c.r), hauteurs[h], m.temps, m.f0Entree, m.f0Sortie, m.aperiodiciteEntree, m.aperiodiciteSortie);
    }
}
