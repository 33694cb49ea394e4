#include "Garde.h"

#include <gtest/gtest.h>

// Ce que la console accepte d'un navigateur : son propre nom seulement, et les écritures de ses pages.
TEST (Garde, HoteEtOrigine)
{
    constexpr int port = 47870;
    const std::pair<const char*, bool> hotes[] = {
        { "127.0.0.1:47870", true },
        { "localhost:47870", true },
        { "LocalHost:47870", true },
        { "127.0.0.1", false },                    // sans port : un autre service du même hôte
        { "127.0.0.1:47871", false },
        { "127.0.0.1:478700", false },
        { "evil.example:47870", false },           // rebinding DNS : le nom de la page attaquante
        { "127.0.0.1.evil.example:47870", false },
        { "localhost.evil.example:47870", false },
        { "localhost:47870.evil.example", false },
        { "[::1]:47870", false },
        { "", false },
    };
    for (const auto& [hote, accepte] : hotes)
        EXPECT_EQ (console::hoteAccepte (hote, port), accepte) << "Host: " << hote;

    const std::pair<const char*, bool> origines[] = {
        { "", true },                              // curl, scripts : pas d'Origin
        { "http://127.0.0.1:47870", true },
        { "http://localhost:47870", true },
        { "https://127.0.0.1:47870", false },
        { "http://127.0.0.1:47871", false },
        { "http://evil.example", false },
        { "http://127.0.0.1:47870.evil.example", false },
        { "null", false },                         // iframe isolée, fichier local
    };
    for (const auto& [origine, acceptee] : origines)
        EXPECT_EQ (console::origineAcceptee (origine, port), acceptee) << "Origin: " << origine;

    EXPECT_TRUE (console::siteAccepte (""));
    EXPECT_TRUE (console::siteAccepte ("same-origin"));
    EXPECT_TRUE (console::siteAccepte ("none"));
    EXPECT_FALSE (console::siteAccepte ("same-site"));
    EXPECT_FALSE (console::siteAccepte ("cross-site"));
}
