/*
 * Decides from a request's Host, Origin and Sec-Fetch-Site headers whether it comes from the
 * console's own page, by exact comparison with the port it listens on.
 */
#include "Garde.h"

#include <algorithm>
#include <cctype>

namespace console
{
    namespace
    {
        std::string minuscules (std::string t)
        {
            // The unsigned char parameter matters: tolower is undefined for negative values.
            std::transform (t.begin(), t.end(), t.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
            return t;
        }
    }

    bool hoteAccepte (const std::string& host, int port)
    {
        const auto suffixe = ":" + std::to_string (port);
        const auto h = minuscules (host);
        return h == "127.0.0.1" + suffixe || h == "localhost" + suffixe;
    }

    bool origineAcceptee (const std::string& origin, int port)
    {
        if (origin.empty())
            return true;
        const auto o = minuscules (origin);
        const std::string prefixe = "http://";
        return o.compare (0, prefixe.size(), prefixe) == 0 && hoteAccepte (o.substr (prefixe.size()), port);
    }

    bool siteAccepte (const std::string& secFetchSite)
    {
        return secFetchSite.empty() || secFetchSite == "same-origin" || secFetchSite == "none";
    }
}
