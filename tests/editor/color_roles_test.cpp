// The colour scheme choice from "ColorScheme", "ForceMono" and NO_COLOR.
#include "editor/color_roles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/config.h"
#include "config/config_store.h"
#include "tests/support/scoped_env.h"

namespace tsl {
namespace {

// Checks how NO_COLOR, ColorScheme and ForceMono together decide the scheme. Each row sets the
// variable, builds a configuration from an in-memory store and compares the chosen id with that of
// the expected name. An empty NO_COLOR counts as unset, and an explicit ForceMono of 0 beats a set
// one.
TEST(ColorChoice, NoColorMakesForceMonoDefaultToTrue)
{
    struct Case {
        const char* no_color;  // null: unset
        const char* scheme;
        const char* force_mono;  // null: not set
        const char* chosen;  // null: the default table
    } cases[] = {
        {"1", "", nullptr, "mono"},        {"1", "white", nullptr, "inverse"},
        {"1", "blue", nullptr, "mono"},    {"1", "blue", "0", "blue"},
        {"", "blue", nullptr, "blue"},     {nullptr, "blue", nullptr, "blue"},
        {nullptr, "blue", "1", "mono"},    {"yes", "system", nullptr, "mono"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.no_color ? c.no_color : "(unset)") + " " + c.scheme);
        test::ScopedEnv env("NO_COLOR", c.no_color);
        Ref<ConfigStore> store = ConfigStore::MakeMemory();
        store->SetString(nullptr, "ColorScheme", nullptr, c.scheme);
        // The key is stored only when the row has a value, since a missing ForceMono and "0" lead
        // to different schemes.
        if (c.force_mono)
            store->SetString(nullptr, "ForceMono", nullptr, c.force_mono);
        Ref<Config> config = Config::FromLayers(store.Get(), nullptr, nullptr, nullptr, nullptr);
        // The choice must run first: the checks after it read the state it leaves behind.
        EXPECT_EQ(ChooseColorSchemeId(config.Get()), FindColorSchemeId(c.chosen));
        EXPECT_EQ(CurrentColorSchemeId(), FindColorSchemeId(c.chosen));
        const bool mono = c.chosen && (std::strcmp(c.chosen, "mono") == 0 || std::strcmp(c.chosen, "inverse") == 0);
        // The front end's monochrome rules follow the choice.
        EXPECT_EQ(ReadBoolean(config.Get(), nullptr, "ForceMono", false), mono);
    }
}

}  // namespace
}  // namespace tsl
