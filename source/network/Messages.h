#pragma once

// Types et clés des messages entre les instances et le chef.
namespace brimela::reseau::messages
{
    inline constexpr const char* type = "type";

    inline constexpr const char* bonjour = "bonjour";
    inline constexpr const char* parametres = "parametres";
    inline constexpr const char* piste = "piste";
    inline constexpr const char* bienvenue = "bienvenue";
    inline constexpr const char* regler = "regler";

    inline constexpr const char* id = "id";
    inline constexpr const char* plugin = "plugin";
    inline constexpr const char* role = "role";
    inline constexpr const char* version = "version";
    inline constexpr const char* logiciel = "logiciel";
    inline constexpr const char* parametre = "parametre";
    inline constexpr const char* brut = "brut";
    inline constexpr const char* valeur = "valeur";
}
