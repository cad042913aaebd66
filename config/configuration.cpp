// Helpers over the configuration interface.
#include "config/configuration.h"

#include "config/config_value.h"

namespace tsl {

bool ReadBoolean(Configuration* config, const char* section, const char* key, bool fallback)
{
    std::uint8_t value = fallback ? 1 : 0;
    if (config)
        config->GetNumber(section, key, kWidthBool, &value);
    return value != 0;
}

}  // namespace tsl
