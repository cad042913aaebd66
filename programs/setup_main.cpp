// Entry of setup, the installer and uninstaller.
#include <cstdio>

#include "foundation/file_system.h"

int main(int, char**)
{
    tsl::WriteStdout("setup " TSL_VERSION " - the installer and uninstaller of the tsl programmer's editor\n");
    tsl::WriteStdout("The installer is not part of this build yet.\n");
    return 1;
}
