// Entry of setup, the installer and uninstaller.
#include "setup/setup_program.h"

int main(int argc, char** argv) { return tsl::setup::RunSetup(argc, argv); }
