// Writes one of the references made from the code's own tables: "keys"
// (docs/keys.md, from the key map) or "settings" (docs/settings.md, from the
// settings table), to the file named by the second argument, or to standard
// output without one.
#include <cstdio>
#include <cstring>

#include "config/settings_table.h"
#include "editor/key_reference.h"

namespace {

bool WriteTo(void* context, const char* text)
{
    std::size_t length = std::strlen(text);
    return std::fwrite(text, 1, length, static_cast<std::FILE*>(context)) == length;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool keys = argc >= 2 && std::strcmp(argv[1], "keys") == 0;
    const bool settings = argc >= 2 && std::strcmp(argv[1], "settings") == 0;
    if (argc > 3 || !(keys || settings)) {
        std::fputs("usage: reference_doc keys|settings [output file]\n", stderr);
        return 2;
    }
    std::FILE* out = argc == 3 ? std::fopen(argv[2], "wb") : stdout;
    if (!out) {
        std::fprintf(stderr, "reference_doc: cannot write %s\n", argv[2]);
        return 1;
    }
    bool ok = keys ? tsl::WriteKeyReference(WriteTo, out) : tsl::WriteSettingsReference(WriteTo, out);
    if (out != stdout)
        ok = std::fclose(out) == 0 && ok;
    else
        ok = std::fflush(out) == 0 && ok;
    if (!ok) {
        std::fputs("reference_doc: writing failed\n", stderr);
        return 1;
    }
    return 0;
}
