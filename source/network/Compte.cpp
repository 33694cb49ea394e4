#include "Compte.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#ifdef _WIN32
 #include <winsock2.h>
 #include <ws2tcpip.h>
 #include <windows.h>
 #include <iphlpapi.h>
 #include <memory>
 #include <vector>
#else
 #include <arpa/inet.h>
 #include <fstream>
 #include <netinet/in.h>
 #include <sys/socket.h>
 #include <unistd.h>
#endif

namespace brimela::reseau
{
    namespace
    {
        // Une adresse sur seize octets, IPv4 écrite en IPv6 (::ffff:a.b.c.d), comme les tables la donnent.
        using Octets = std::array<uint8_t, 16>;

        struct Bout
        {
            Octets adresse {};
            int port = 0;
        };

        Octets enIPv6 (const in_addr& v4)
        {
            Octets o {};
            o[10] = o[11] = 0xff;
            std::memcpy (o.data() + 12, &v4, 4);
            return o;
        }

        std::optional<Bout> lireExtremite (const Extremite& e)
        {
            Bout b;
            b.port = e.port;
            in_addr v4 {};
            in6_addr v6 {};
            if (inet_pton (AF_INET, e.adresse.c_str(), &v4) == 1)
                b.adresse = enIPv6 (v4);
            else if (inet_pton (AF_INET6, e.adresse.c_str(), &v6) == 1)
                std::memcpy (b.adresse.data(), &v6, 16);
            else
                return {};
            return b;
        }

        std::optional<Bout> lireAdresse (const sockaddr_storage& s)
        {
            Bout b;
            if (s.ss_family == AF_INET)
            {
                const auto& v4 = reinterpret_cast<const sockaddr_in&> (s);
                b.adresse = enIPv6 (v4.sin_addr);
                b.port = ntohs (v4.sin_port);
            }
            else if (s.ss_family == AF_INET6)
            {
                const auto& v6 = reinterpret_cast<const sockaddr_in6&> (s);
                std::memcpy (b.adresse.data(), &v6.sin6_addr, 16);
                b.port = ntohs (v6.sin6_port);
            }
            else
                return {};
            return b;
        }

        bool quelconque (const Octets& a)
        {
            const Octets rien {};
            return a == rien || a == enIPv6 (in_addr {});
        }

       #ifdef _WIN32
        // Le processus qui tient l'autre bout (la liaison elle-même, ou l'écoute sur son port tant
        // qu'elle n'est pas acceptée), par la table TCP du système.
        std::optional<DWORD> processusDuPair (const Bout& nous, const Bout& pair)
        {
            ULONG taille = 0;
            std::vector<char> table;
            DWORD resultat = ERROR_INSUFFICIENT_BUFFER;
            for (int essai = 0; essai < 4 && resultat == ERROR_INSUFFICIENT_BUFFER; ++essai)
            {
                table.resize (taille);
                resultat = GetExtendedTcpTable (table.data(), &taille, FALSE, AF_INET, TCP_TABLE_OWNER_PID_ALL, 0);
            }
            if (resultat != NO_ERROR)
                return {};

            const auto ipv4 = [] (DWORD a) { in_addr v4 {}; v4.s_addr = a; return enIPv6 (v4); };
            const auto* lignes = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*> (table.data());
            std::optional<DWORD> ecoute;
            for (DWORD i = 0; i < lignes->dwNumEntries; ++i)
            {
                const auto& l = lignes->table[i];
                const auto portLocal = (int) ntohs ((u_short) l.dwLocalPort), portDistant = (int) ntohs ((u_short) l.dwRemotePort);
                if (ipv4 (l.dwLocalAddr) == pair.adresse && portLocal == pair.port
                    && ipv4 (l.dwRemoteAddr) == nous.adresse && portDistant == nous.port)
                    return l.dwOwningPid;
                if (l.dwState == MIB_TCP_STATE_LISTEN && portLocal == pair.port
                    && (ipv4 (l.dwLocalAddr) == pair.adresse || quelconque (ipv4 (l.dwLocalAddr))))
                    ecoute = l.dwOwningPid;
            }
            return ecoute;
        }

        struct FermerPoignee
        {
            void operator() (HANDLE h) const { CloseHandle (h); }
        };
        using Poignee = std::unique_ptr<void, FermerPoignee>;

        // L'utilisateur du jeton d'un processus, dans ce tampon ; faux si le système le refuse.
        bool utilisateur (HANDLE processus, std::vector<char>& tampon)
        {
            HANDLE jeton = nullptr;
            if (! OpenProcessToken (processus, TOKEN_QUERY, &jeton))
                return false;
            const Poignee garde (jeton);
            DWORD taille = 0;
            GetTokenInformation (jeton, TokenUser, nullptr, 0, &taille);
            tampon.resize (taille);
            return taille > 0 && GetTokenInformation (jeton, TokenUser, tampon.data(), taille, &taille);
        }

        std::optional<bool> autreCompte (const Bout& nous, const Bout& pair)
        {
            const auto pid = processusDuPair (nous, pair);
            if (! pid)
                return {};
            if (*pid == GetCurrentProcessId())
                return false;

            const Poignee processus (OpenProcess (PROCESS_QUERY_LIMITED_INFORMATION, FALSE, *pid));
            std::vector<char> sien, notre;
            if (processus == nullptr || ! utilisateur (processus.get(), sien) || ! utilisateur (GetCurrentProcess(), notre))
                return {};
            return EqualSid (reinterpret_cast<TOKEN_USER*> (sien.data())->User.Sid,
                             reinterpret_cast<TOKEN_USER*> (notre.data())->User.Sid) == FALSE;
        }
       #else
        struct Entree
        {
            Bout local, distant;
            unsigned etat = 0, uid = 0;
            unsigned long inode = 0;
        };

        // « 0100007F » (IPv4) ou trente-deux chiffres (IPv6) : des mots de 32 bits dans l'ordre de
        // la machine, tels que le noyau les écrit.
        bool lireHexa (const std::string& texte, Octets& sortie)
        {
            if (texte.size() != 8 && texte.size() != 32)
                return false;
            Octets o {};
            for (size_t mot = 0; mot < texte.size() / 8; ++mot)
            {
                uint32_t v = 0;
                for (size_t k = 0; k < 8; ++k)
                {
                    const auto c = texte[mot * 8 + k];
                    const auto chiffre = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
                    if (chiffre < 0)
                        return false;
                    v = (v << 4) | (uint32_t) chiffre;
                }
                std::memcpy (o.data() + 4 * mot, &v, 4);
            }
            if (texte.size() == 8)
            {
                in_addr v4 {};
                std::memcpy (&v4, o.data(), 4);
                o = enIPv6 (v4);
            }
            sortie = o;
            return true;
        }

        bool lireBout (const std::string& texte, Bout& sortie)
        {
            const auto deuxPoints = texte.find (':');
            if (deuxPoints == std::string::npos || ! lireHexa (texte.substr (0, deuxPoints), sortie.adresse))
                return false;
            sortie.port = (int) std::stoul (texte.substr (deuxPoints + 1), nullptr, 16);
            return true;
        }

        // Le propriétaire de l'autre bout : la liaison elle-même quand son socket a un propriétaire,
        // sinon l'écoute sur son port (une liaison pas encore acceptée n'a pas encore le sien).
        std::optional<unsigned> proprietaire (const Bout& nous, const Bout& pair)
        {
            constexpr unsigned enEcoute = 0x0A;
            std::optional<unsigned> ecoute;
            for (const auto* chemin : { "/proc/net/tcp", "/proc/net/tcp6" })
            {
                std::ifstream table (chemin);
                std::string ligne;
                std::getline (table, ligne);
                while (std::getline (table, ligne))
                {
                    char local[80] {}, distant[80] {};
                    Entree e;
                    if (std::sscanf (ligne.c_str(), " %*d: %79s %79s %x %*s %*s %*s %u %*d %lu", local, distant, &e.etat, &e.uid, &e.inode) != 5
                        || ! lireBout (local, e.local) || ! lireBout (distant, e.distant))
                        continue;
                    if (e.local.adresse == pair.adresse && e.local.port == pair.port
                        && e.distant.adresse == nous.adresse && e.distant.port == nous.port && e.inode != 0)
                        return e.uid;
                    if (e.etat == enEcoute && e.local.port == pair.port
                        && (e.local.adresse == pair.adresse || quelconque (e.local.adresse)))
                        ecoute = e.uid;
                }
            }
            return ecoute;
        }

        std::optional<bool> autreCompte (const Bout& nous, const Bout& pair)
        {
            const auto uid = proprietaire (nous, pair);
            if (! uid)
                return {};
            return *uid != (unsigned) geteuid();
        }
       #endif
    }

    bool pairDUnAutreCompte (const Extremite& nous, const Extremite& pair)
    {
        const auto a = lireExtremite (nous), b = lireExtremite (pair);
        return a && b && autreCompte (*a, *b).value_or (false);
    }

    bool pairDUnAutreCompte (int poignee)
    {
        sockaddr_storage local {}, distant {};
        socklen_t tailleLocale = sizeof (local), tailleDistante = sizeof (distant);
       #ifdef _WIN32
        const auto s = (SOCKET) poignee;
       #else
        const auto s = poignee;
       #endif
        if (getsockname (s, reinterpret_cast<sockaddr*> (&local), &tailleLocale) != 0
            || getpeername (s, reinterpret_cast<sockaddr*> (&distant), &tailleDistante) != 0)
            return false;
        const auto a = lireAdresse (local), b = lireAdresse (distant);
        return a && b && autreCompte (*a, *b).value_or (false);
    }
}
