// The command table and its look-ups. The name order (and so the command
// numbers) is computed once, at compile time.
#include "editor/command_table.h"

#include <array>

#include "editor/edit_commands.h"
#include "editor/file_commands.h"
#include "editor/key_commands.h"
#include "editor/move_commands.h"
#include "editor/search_commands.h"
#include "editor/view_commands.h"
#include "foundation/strings.h"

namespace tsl {

// Holds the editor's commands in one table built from the command list, and finds records by name,
// number or address. At compile time the table's indexes are sorted by name without case; that
// order drives the binary search in FindCommand and numbers the commands from 1 on. A second array
// inverts the order, so CommandNumber and CommandByNumber undo each other, with 0 for no command.
// `extern` gives the table external linkage, which constexpr alone would not.
extern constexpr CommandRecord kCommands[kCommandCount] = {
#define TSL_COMMAND(id, flags, handler) {#id, flags, commands::handler},
#include "editor/command_list.h"
#undef TSL_COMMAND
};

namespace {

// <0, 0, >0 like strcmp, ignoring ASCII letter case; at compile time.
constexpr int CompareNames(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char x = AsciiLower(*a);
        char y = AsciiLower(*b);
        // Compared as unsigned, so that bytes from 0x80 up sort the same whether plain char is
        // signed or not.
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

// Table indexes in case-insensitive name order.
constexpr std::array<std::uint8_t, kCommandCount> SortedOrder()
{
    std::array<std::uint8_t, kCommandCount> order{};
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        std::size_t j = i;
        while (j > 0 && CompareNames(kCommands[order[j - 1]].name, kCommands[i].name) > 0) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = static_cast<std::uint8_t>(i);
    }
    return order;
}

constexpr std::array<std::uint8_t, kCommandCount> kSorted = SortedOrder();

// The inverse of kSorted: for a table of Undo, Copy, Paste the sorted order is {1, 2, 0} and the
// numbers are {3, 1, 2}. A new command raises the number of each one sorted after it.
constexpr std::array<std::uint8_t, kCommandCount> Numbers()
{
    std::array<std::uint8_t, kCommandCount> numbers{};
    for (std::size_t n = 0; n < kCommandCount; ++n)
        numbers[kSorted[n]] = static_cast<std::uint8_t>(n + 1);
    return numbers;
}

constexpr std::array<std::uint8_t, kCommandCount> kNumbers = Numbers();

// Equal names lie side by side in sorted order, so comparing neighbours is enough. With a
// duplicate, FindCommand could reach only one of the two records.
constexpr bool NamesUnique()
{
    for (std::size_t n = 1; n < kCommandCount; ++n)
        if (CompareNames(kCommands[kSorted[n - 1]].name, kCommands[kSorted[n]].name) == 0)
            return false;
    return true;
}
static_assert(NamesUnique(), "command names must differ ignoring case");

constexpr bool SameText(const char* a, const char* b)
{
    for (; *a == *b; ++a, ++b)
        if (*a == 0)
            return true;
    return false;
}
// Each CommandId names the record at its index.
#define TSL_COMMAND(id, flags, handler)                                                          \
    static_assert(SameText(kCommands[static_cast<std::size_t>(CommandId::k##id)].name, #id) && \
                      SameText(kCommandNames[static_cast<std::size_t>(CommandId::k##id)], #id), \
                  "CommandId::k" #id " names its record");
#include "editor/command_list.h"
#undef TSL_COMMAND
static_assert(kCommandCount <= 255, "command numbers are 8 bits");

}  // namespace

bool IsCommandRecord(const CommandRecord* record)
{
    // Compared as addresses so that any value read from a queue can be
    // checked without forming an out-of-range pointer difference.
    auto p = reinterpret_cast<std::uintptr_t>(record);
    auto first = reinterpret_cast<std::uintptr_t>(&kCommands[0]);
    auto end = first + sizeof kCommands;
    // A null pointer fails here, and so does an address inside a record rather than at its start.
    return p >= first && p < end && (p - first) % sizeof(CommandRecord) == 0;
}

// Makes no check of its own: the record must be one of kCommands, as IsCommandRecord tells.
CommandId CommandIdOf(const CommandRecord* record) { return static_cast<CommandId>(record - kCommands); }

const CommandRecord* FindCommand(const char* name)
{
    if (!name)
        return nullptr;
    // The name, if present, lies in [low, high) of kSorted; each round shrinks that range, and an
    // unknown name leaves it empty.
    std::size_t low = 0;
    std::size_t high = kCommandCount;
    while (low < high) {
        std::size_t mid = (low + high) / 2;
        int c = CompareNames(kCommands[kSorted[mid]].name, name);
        if (c == 0)
            return &kCommands[kSorted[mid]];
        if (c < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
}

unsigned CommandNumber(const CommandRecord* record)
{
    return IsCommandRecord(record) ? kNumbers[static_cast<std::size_t>(record - kCommands)] : 0;
}

const CommandRecord* CommandByNumber(unsigned number)
{
    if (number < 1 || number > kCommandCount)
        return nullptr;
    return &kCommands[kSorted[number - 1]];
}

}  // namespace tsl
