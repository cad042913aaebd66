// Writes the settings reference (docs/settings.md) to the file named by its one
// argument, or to standard output without one.
#include <cstdio>
#include <cstring>

#include "config/settings_table.h"

namespace {

bool WriteTo(void* context, const char* text)
{
    std::size_t length = std::strlen(text);
    return std::fwrite(text, 1, length, static_cast<std::FILE*>(context)) == length;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fputs("usage: settings_doc [output file]\n", stderr);
        return 2;
    }
    std::FILE* out = argc == 2 ? std::fopen(argv[1], "wb") : stdout;
    if (!out) {
        std::fprintf(stderr, "settings_doc: cannot write %s\n", argv[1]);
        return 1;
    }
    bool ok = tsl::WriteSettingsReference(WriteTo, out);
    if (out != stdout)
        ok = std::fclose(out) == 0 && ok;
    else
        ok = std::fflush(out) == 0 && ok;
    if (!ok) {
        std::fputs("settings_doc: writing failed\n", stderr);
        return 1;
    }
    return 0;
}
