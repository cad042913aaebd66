// Entry of setup, the installer and uninstaller.
#include "foundation/file_system.h"

int main(int, char**)
{
    // Not built yet: say so and fail, whether or not the text got out.
    (void)tsl::WriteStdout("setup " TSL_VERSION " - the installer and uninstaller of the tsl programmer's editor\n"
                           "The installer is not part of this build yet.\n");
    return 1;
}
