#pragma once

#include "CanalSpectral.h"

#include <limits>
#include <vector>

// Le verrouillage sur les pics : chaque pic de la magnitude emporte sa région d'un nombre entier
// de cases, ses phases tournées d'un angle qui s'accumule de trame en trame. Une seule décision
// par trame, quel que soit le nombre de canaux : la fréquence vraie d'un pic se lit sur la somme
// de leurs produits X · conj (X précédent), si bien qu'un retard ou une inversion entre canaux
// n'y change rien.
class Regions
{
public:
    // Les cases debut..fin partent de decalage cases, tournées de θ (son sinus et son cosinus).
    // Sous debutRelevable, la couleur ne les relève pas (gain au plus 1) ; au-dessus, au plus de
    // releve (voir limiterEntreHarmoniques). pic : la case du pic, frequence sa fréquence vraie
    // (cases) ; bas..haut : les cases de l'analyse qui lui reviennent avant tout rétrécissement.
    // seul : un partiel seul (voir sansPartielsSeuls), déplacé d'un bloc à son propre niveau.
    struct Region
    {
        int debut = 0, fin = -1, decalage = 0, debutRelevable = 0, pic = 0, bas = 0, haut = -1;
        float sinus = 0.0f, cosinus = 1.0f, frequence = 0.0f;
        float releve = std::numeric_limits<float>::max();
        bool seul = false;

        // Le plus grand gain de couleur que la case source k peut recevoir.
        float plafond (int k) const noexcept { return k < debutRelevable ? 1.0f : releve; }
    };

    void preparer (int tailleTrame, double sampleRate);   // alloue

    // Aucune rotation héritée : la prochaine trame part de zéro. Sans rien allouer.
    void oublier() noexcept;

    // L'attaque suivie est faite de partiels (voir RemiseEnPhase) : leurs fréquences se lisent
    // comme hors d'une attaque, rien n'est plus tenu.
    void relacher() noexcept { tramesTenues = 0; }

    // Les pics de la magnitude (maximum : sa plus grande case), leurs régions, le décalage et la
    // rotation de chacune, au rapport de hauteur beta. Les régions sans destination sont sautées.
    // attaque : une attaque vient d'entrer dans la fenêtre (voir tenir).
    void decider (const float* magnitude, float maximum, const CanalSpectral* const canaux[], int nombre, float beta,
                  bool attaque) noexcept;

    // L'avance de phase par trame de chaque case de l'analyse, celle du pic de sa région (Δ f),
    // pour les N/2 + 1 cases de avances : ce qui tenait à cette trame se prédit ainsi.
    void avancesParCase (float* avances) const noexcept;

    // Un partiel seul (un sinus, un sifflement, un bourdon) ne porte pas de formant : aucun autre
    // pic à moins de 30 dB de lui sur 1 kHz de part et d'autre. La magnitude que l'enveloppe lit,
    // ses abords (sa région, à 1 kHz de lui au plus) effacés au niveau de leurs bords (magnitude
    // elle-même quand il n'y en a pas) : autour de lui, l'enveloppe aurait été sa propre bosse, et
    // un bruit déplacé dedans y était relevé jusqu'à lui. Au-delà de sa région, un harmonique plus
    // faible que lui de 30 dB (un « o » à 660 Hz) garde l'enveloppe qu'il porte : effacée, elle le
    // relevait au-dessus du fondamental.
    const float* sansPartielsSeuls (const float* magnitude) noexcept;

    // logMagnitude : celle que l'enveloppe a lue, en népers.
    // L'enveloppe (en népers) posée sur les harmoniques qui la portent : les pics qui ne sont pas
    // seuls, à 6 dB d'elle au plus, à 80 dB du plus fort (le premier à 40 dB : un bruit sous la
    // voix n'en est pas le fondamental). Entre deux voisins à moins de 2 kHz,
    // elle va droit de l'un à l'autre ; sous le premier, elle garde son niveau. Le cepstre d'une
    // voix aiguë ondulait entre les harmoniques, deux fois par harmonique : lue entre eux (formant,
    // hauteur), l'ondulation creusait un harmonique sur deux, et la voix s'entendait à l'octave.
    // Sous le premier harmonique, l'enveloppe qu'aucun harmonique ne tient plongeait : un
    // fondamental descendu là sortait 24 dB sous son deuxième harmonique. Partout enfin, elle
    // passe au-dessus de la magnitude : une case qu'elle laissait dessus (un partiel 106 dB sous le
    // plus fort, où le relevé ne converge pas) sortait recolorée au-dessus de l'enveloppe, plus
    // fort que le fondamental.
    void appuyer (const float* logMagnitude, float* enveloppe) const noexcept;

    // Dans une trame voisée (periode : celle du fondamental, en échantillons ; 0 sinon), un pic sous
    // 6 kHz à plus de 0,3 écart d'harmonique de tout harmonique n'est pas un partiel de la voix mais
    // le bruit d'un creux du spectre : la couleur ne le relève pas de plus de 40 dB. Descendu d'un
    // creux (−65 dB) dans un formant, il en sortait au niveau des harmoniques, hors de leur peigne :
    // la voix s'y lisait à l'octave du dessous. Au-dessus de 6 kHz, la parole est un bruit (souffle,
    // fricatives) qui suit l'enveloppe : bridé là, l'aller-retour +5/−5 s'éloignait de 0,15 dB.
    void limiterEntreHarmoniques (int periode) noexcept;

    const Region* begin() const noexcept { return liste.data(); }
    const Region* end() const noexcept   { return liste.data() + nbRegions; }

private:
    void tenir() noexcept;
    int trouverPics (const float* magnitude, float maximum) noexcept;
    void preparerPics (const CanalSpectral* const canaux[], int nombre, int j, float beta) noexcept;

    // Les cases de l'analyse qui reviennent au pic j, avant tout rétrécissement.
    int basDuPic (int j) const noexcept  { return j == 0 ? 0 : (pics[(std::size_t) j - 1] + pics[(std::size_t) j]) / 2 + 1; }
    int hautDuPic (int j) const noexcept { return j == nbPics - 1 ? demi : (pics[(std::size_t) j] + pics[(std::size_t) j + 1]) / 2; }

    void chercherPartielsSeuls (const float* magnitude, float maximum) noexcept;

    int demi = 0;
    float pasPhase = 0.0f;   // Δ = 2π saut / N
    int abords = 0;          // cases, 1 kHz
    float caseHarmoniques = 0.0f;   // 6 kHz
    std::vector<int> pics;   // jusqu'à N/2 + 1
    int nbPics = 0;
    std::vector<char> seuls;            // par pic
    std::vector<float> magnitudeVoix;   // N/2 + 1
    bool avecSeuls = false;
    float plusFort = 0.0f;
    // Par pic, par groupes de quatre : le décalage entier de sa région, sa phase au centre ρ,
    // sin θ et cos θ (θ = ρ − π l), sa fréquence vraie (cases).
    std::vector<int> decalagesPics;
    std::vector<float> rotationsPics, sinusPics, cosinusPics, frequencesPics;
    // Ce qu'une trame laisse à la suivante : par pic, sa phase au centre ρ, son décalage entier, sa
    // fréquence vraie et s'il est stable (à moins d'un dixième de case de la trame d'avant) ; par
    // case de l'analyse, le pic dont la région la couvre (−1 : aucun, sa valeur est 0).
    struct Cases
    {
        std::vector<int> picDeCase;
        std::vector<float> rotation, decalage, frequence, stable;

        float lire (const std::vector<float>& valeurs, std::size_t k) const noexcept
        {
            const auto j = picDeCase[k];
            return j < 0 ? 0.0f : valeurs[(std::size_t) j];
        }
    };
    Cases precedentes, courantes;
    // Les partiels tenus pendant une attaque (fréquence, ρ et décalage d'avant elle ; fréquence
    // négative : pas de partiel stable), les trames qui restent et celles déjà passées.
    Cases tenues;
    int tramesTenues = 0, tramesPassees = 0;
    std::vector<Region> liste;
    int nbRegions = 0;
};
