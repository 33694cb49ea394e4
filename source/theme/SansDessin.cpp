#include "SansDessin.h"

namespace brimela::theme
{
    namespace
    {
        SansDessin instanceDuModule;
    }

    SansDessin& SansDessin::partage()
    {
        return instanceDuModule;
    }
}
