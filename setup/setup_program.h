// The whole run of setup: switches, the setup configuration, the lock,
// pending operations, the choice of mode and front end (text mode or
// unattended), the message and the readme.
#pragma once

namespace tsl::setup {

// Runs setup with the process's arguments; returns the exit code.
int RunSetup(int argc, char** argv);

}  // namespace tsl::setup
