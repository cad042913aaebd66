// Gives a test a clipboard store of its own (XDG_RUNTIME_DIR in a temporary
// directory) and keeps the desktop clipboard out of reach; everything is put
// back when the object goes.
#pragma once

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace tsl::test {

class PrivateClipboard {
public:
    // The runtime directory the store lives under.
    const TempDir& Runtime() const { return runtime_; }

private:
    TempDir runtime_;
    ScopedEnv xdg_{"XDG_RUNTIME_DIR", runtime_.Path().c_str()};
    ScopedEnv display_{"DISPLAY", nullptr};
    ScopedEnv wayland_{"WAYLAND_DISPLAY", nullptr};
};

}  // namespace tsl::test
