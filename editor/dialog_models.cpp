// Goto Line reading, the remembered folder and the About text.
#include "editor/dialog_models.h"

#include <cstring>

#include "config/startup.h"

namespace tsl {

Line GotoLineOf(const char* text)
{
    // Only a run of digits (spaces around it allowed) is a line number;
    // anything else, like a pasted "-5" or "0x10", goes to the first line.
    const char* p = text ? text : "";
    while (*p == ' ')
        ++p;
    std::uint64_t number = 0;
    bool any = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        any = true;
        const std::uint64_t digit = static_cast<std::uint64_t>(*p - '0');
        number = number > (kGotoLineMax - digit) / 10 ? kGotoLineMax : number * 10 + digit;
    }
    while (*p == ' ')
        ++p;
    if (!any || *p)
        return Line{0};
    return GotoLineOf(number);
}

Line GotoLineOf(std::uint64_t number)
{
    if (number > kGotoLineMax)
        number = kGotoLineMax;
    return Line{number ? number - 1 : 0};
}

bool LastFolderOf(const char* name, char* folder, std::size_t size)
{
    if (!name || !name[0] || !folder || size == 0)
        return false;
    std::size_t cut = 0;
    bool found = false;
    for (std::size_t i = 0; name[i] && name[i] != '*' && name[i] != '?'; ++i) {
        if (name[i] == '/') {
            cut = i;
            found = true;
        }
    }
    if (!found)
        return false;
    if (cut == 0)
        cut = 1;  // the root stays "/"
    if (cut >= size)
        cut = size - 1;
    std::memmove(folder, name, cut);
    folder[cut] = '\0';
    return true;
}

const char* AboutText() { return Banner() ? Banner() : Title(); }

}  // namespace tsl
