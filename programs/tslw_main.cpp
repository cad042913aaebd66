// Entry of tslw, the desktop editor.
#include <cstdio>

#include "foundation/file_system.h"

int main(int, char**)
{
    tsl::WriteStdout("tslw " TSL_VERSION " - the desktop editor of the tsl programmer's editor\n");
    tsl::WriteStdout("The desktop front end is not part of this build yet.\n");
    return 1;
}
