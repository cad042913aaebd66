// One offscreen Qt application per test program, made on first use, and
// running its events with the run token given up (so editor threads can run).
#pragma once

#include <QCoreApplication>

#include <cstdlib>

#include "foundation/run_token.h"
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

// Runs Qt's events with the run token given up.
inline void Pump()
{
    BlockingCall outside;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Pumps until `done` holds (about 20 s at most).
template <class Done>
bool PumpUntil(Done done)
{
    for (int i = 0; i < 20000; ++i) {
        if (done())
            return true;
        Pump();
        (void)Wait(1);
    }
    return done();
}

}  // namespace tsl::test
