// The running instance of tslw: it settles the start before Qt exists, then
// serves later starts on its socket while the window thread's loop runs,
// and ends only once it holds the lock with no start left to serve.
//
// A later start's record is read whole (bounded in size and time), checked,
// answered, and only then run as a start of this process: the answer never
// waits for a window or a box. A record from another user, of a wrong kind
// or length, or arriving while the instance ends is answered 0.
#pragma once

#include <QObject>

#include <memory>

#include "config/startup.h"
#include "windowed/instance_start.h"

class QLocalServer;

namespace tsl {

class Instance final : public QObject {
public:
    Instance(const EditorProgram& program, FrontEnd* front_end);
    ~Instance() override;

    // Before any QApplication: what this start is. kTooLong and a failed
    // set-up write their message to standard output.
    StartRole Settle(int argc, char** argv);

    // With the application made: listens and drops the lock (once; later
    // calls do nothing).
    void Serve();
    // After the loop returned: tries the lock while serving what arrives;
    // with it, true when nothing is left to run (the server is closed, the
    // process may end); false when a start came in (run the loop again).
    bool MayEnd();

    const SwitchList& Switches() const { return switches_; }
    // Runs a handed-over command line as a start of this process.
    void RunStart(int argc, char** argv);

private:
    void Accept();

    const EditorProgram& program_;
    FrontEnd* front_end_;
    const SwitchList switches_;
    InstanceStart start_;
    StartRole role_ = StartRole::kAlone;
    bool served_ = false;
    bool closing_ = false;
    QLocalServer* server_ = nullptr;
};

}  // namespace tsl
