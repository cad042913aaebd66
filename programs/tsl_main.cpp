// Entry of tsl, the full-screen terminal editor.
#include <cstdio>

#include "foundation/file_system.h"

int main(int, char**)
{
    tsl::WriteStdout("tsl " TSL_VERSION " - the full-screen terminal editor of the tsl programmer's editor\n");
    tsl::WriteStdout("The console front end is not part of this build yet.\n");
    return 1;
}
