#include "Diffusion.h"

#include <gtest/gtest.h>

#include <thread>

using console::Diffusion;
using namespace std::chrono_literals;

namespace
{
    std::vector<std::string> vider (Diffusion& d, Diffusion::Abonne& a)
    {
        std::vector<std::string> textes;
        std::string t;
        while (d.attendre (a, t, 0ms) == Diffusion::Attente::evenement)
            textes.push_back (t);
        return textes;
    }
}

// Un abonné commence par l'état complet, puis reçoit chaque changement dans l'ordre.
TEST (Diffusion, EtatPuisChangements)
{
    Diffusion d (16, 4);
    d.publier (2, "{\"instance\": 2}");
    d.publier (1, "{\"instance\": 1}");
    auto a = d.abonner();
    ASSERT_NE (a, nullptr);
    d.publier (1, "{\"instance\": 1, \"piste\": \"Voix\"}");
    d.retirer (2);
    d.retirer (7);

    const auto textes = vider (d, *a);
    ASSERT_EQ (textes.size(), 4u);
    EXPECT_EQ (textes[0], "retry: 1000\n\n");
    EXPECT_EQ (textes[1], "event: etat\ndata: [{\"instance\": 1}, {\"instance\": 2}]\n\n");
    EXPECT_EQ (textes[2], "event: instance\ndata: {\"instance\": 1, \"piste\": \"Voix\"}\n\n");
    EXPECT_EQ (textes[3], "event: depart\ndata: {\"instance\": 2}\n\n") << "une instance inconnue ne part pas";

    auto b = d.abonner();
    EXPECT_EQ (vider (d, *b)[1], "event: etat\ndata: [{\"instance\": 1, \"piste\": \"Voix\"}]\n\n");
}

// Un abonné qui ne lit plus est lâché dès que sa file déborde ; publier ne l'attend jamais et les
// autres reçoivent tout.
TEST (Diffusion, LeLentEstLache)
{
    Diffusion d (8, 4);
    auto lent = d.abonner(), vif = d.abonner();
    vider (d, *vif);

    std::vector<std::string> recus;
    for (int i = 0; i < 100; ++i)
    {
        d.publier (1, "{\"n\": " + std::to_string (i) + "}");
        for (auto& t : vider (d, *vif))
            recus.push_back (t);
    }
    ASSERT_EQ (recus.size(), 100u);
    EXPECT_EQ (recus.back(), "event: instance\ndata: {\"n\": 99}\n\n");

    std::string t;
    EXPECT_EQ (d.attendre (*lent, t, 0ms), Diffusion::Attente::fin);
    EXPECT_EQ (d.nombreLaches(), 1u);
    d.desabonner (lent);
    EXPECT_EQ (d.nombreAbonnes(), 1u);
}

TEST (Diffusion, NombreDAbonnesBorne)
{
    Diffusion d (8, 2);
    auto a = d.abonner(), b = d.abonner();
    EXPECT_NE (b, nullptr);
    EXPECT_EQ (d.abonner(), nullptr);
    d.desabonner (a);
    EXPECT_NE (d.abonner(), nullptr);
}

// Fermer réveille un abonné qui attend, et n'en accepte plus.
TEST (Diffusion, FermerReveille)
{
    Diffusion d (8, 2);
    auto a = d.abonner();
    vider (d, *a);

    auto resultat = Diffusion::Attente::rien;
    std::thread attente ([&] { std::string t; resultat = d.attendre (*a, t, 60s); });
    std::this_thread::sleep_for (20ms);
    d.fermer();
    attente.join();
    EXPECT_EQ (resultat, Diffusion::Attente::fin);
    EXPECT_EQ (d.abonner(), nullptr);
}
