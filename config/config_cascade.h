// ConfigCascade: reads one section with fallbacks (a file type's section over
// the unnamed section); writes go to the second view.
#pragma once

#include "config/config_section.h"

namespace tsl {

// Up to three views, first, second and third (each may be none), each kept
// alive by the cascade. Reads take the first view that has the key. SetString
// and SetNumber delete the key from the first view and set it in the second;
// Delete deletes from both and answers with the second view's result; Save
// saves all present views; ListKeys lists the three in order.
Ref<ConfigSection> MakeConfigCascade(ConfigSection* first, ConfigSection* second, ConfigSection* third);

}  // namespace tsl
