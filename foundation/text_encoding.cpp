// The front end's text encoding choice and the locale test it is made from.
#include "foundation/text_encoding.h"

#include <atomic>
#include <cstdlib>

#include "foundation/strings.h"

namespace tsl {

namespace {

// Set once by the front end before any text is laid out; read by every
// text's settings. Relaxed order is enough: the start-up thread sets it
// before it starts the threads that read it.
constinit std::atomic<bool> front_end_utf8{false};

// "UTF-8" or "utf8" anywhere in the value, letter case ignored.
bool NamesUtf8(const char* value)
{
    for (const char* p = value; *p; ++p) {
        if ((p[0] == 'U' || p[0] == 'u') && (p[1] == 'T' || p[1] == 't') &&
            (p[2] == 'F' || p[2] == 'f')) {
            const char* q = p + 3;
            if (*q == '-')
                ++q;
            if (q[0] == '8')
                return true;
        }
    }
    return false;
}

}  // namespace

bool LocaleIsUtf8()
{
    static constexpr const char* kVariables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : kVariables) {
        const char* value = std::getenv(name);
        if (value && *value)
            return NamesUtf8(value);
    }
    return false;
}

bool FrontEndUsesUtf8() { return front_end_utf8.load(std::memory_order_relaxed); }

void SetFrontEndUsesUtf8(bool utf8) { front_end_utf8.store(utf8, std::memory_order_relaxed); }

bool EncodingIsUtf8(const char* value)
{
    if (value && (CompareNoCase(value, "utf8") == 0 || CompareNoCase(value, "utf-8") == 0))
        return true;
    if (value && CompareNoCase(value, "8bit") == 0)
        return false;
    return FrontEndUsesUtf8();
}

}  // namespace tsl
