// One offscreen Qt application per test program, made on first use.
#pragma once

#include <cstdlib>

#include "windowed/window_thread.h"

namespace tsl::test {

inline WindowApplication* TestApplication()
{
    static int argc = 1;
    static char name[] = "tsl_windowed_test";
    static char* argv[] = {name, nullptr};
    static WindowApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new WindowApplication(argc, argv);
    }();
    return app;
}

}  // namespace tsl::test
