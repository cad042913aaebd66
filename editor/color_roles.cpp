// The scheme look-up by name and the choice from the configuration.
#include "editor/color_roles.h"

#include <cstdlib>

#include "config/config.h"
#include "config/config_store.h"
#include "foundation/strings.h"

namespace tsl {
namespace {

constinit ColorSchemeId current_scheme = ColorSchemeId::kDefault;

}  // namespace

ColorSchemeId FindColorSchemeId(const char* name)
{
    if (!name || !*name)
        return ColorSchemeId::kDefault;
    for (const ColorSchemeInfo& info : kColorSchemeInfo) {
        if (info.id != ColorSchemeId::kDefault && CompareNoCase(info.name, name) == 0)
            return info.id;
    }
    return ColorSchemeId::kDefault;
}

ColorSchemeId ChooseColorSchemeId(Config* config)
{
    char name[20] = {};
    if (config && !config->GetString(nullptr, "ColorScheme", nullptr, name, sizeof name))
        name[0] = 0;
    ColorSchemeId scheme = FindColorSchemeId(name);
    if (IsMonochrome(scheme)) {
        if (config && config->OverrideLayer())
            config->OverrideLayer()->SetString(nullptr, "ForceMono", nullptr, "1");
    } else {
        // A non-empty NO_COLOR asks programs for no colour unless told
        // otherwise, so it is the default of "ForceMono".
        const char* no_color = std::getenv("NO_COLOR");
        const bool by_environment = no_color && no_color[0];
        if (ReadBoolean(config, nullptr, "ForceMono", by_environment)) {
            scheme = SchemeInfo(scheme).light_text ? ColorSchemeId::kMono : ColorSchemeId::kInverse;
            // The front end's monochrome drawing follows the setting.
            if (by_environment && config && config->OverrideLayer() &&
                !config->GetString(nullptr, "ForceMono", nullptr, nullptr, 0))
                config->OverrideLayer()->SetString(nullptr, "ForceMono", nullptr, "1");
        }
    }
    current_scheme = scheme;
    return scheme;
}

ColorSchemeId CurrentColorSchemeId() { return current_scheme; }

}  // namespace tsl
