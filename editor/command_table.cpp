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

namespace tsl {

// Holds the command records and finds them by name, number or address. Two byte tables built at
// compile time link the orders: kSorted maps a sorted position to a table index, and kNumbers maps
// an index back to its 1-based sorted position. Rows must stay in step with CommandId, since
// Command and CommandIdOf convert by position alone; a row added without its enumerator shifts the
// ids after it. A new name also renumbers the commands that sort behind it. Rows may share a
// handler, as those of commands::Move do, and the record in CommandContext then tells them apart.
extern constexpr CommandRecord kCommands[kCommandCount] = {
    {"QueryClose", 0x08, commands::QueryClose},
    {"QueryOpenFile", 0x01, commands::QueryOpenFile},
    {"QueryCloseFile", 0x08, commands::QueryCloseFile},
    {"QuerySaveFile", 0x08, commands::QuerySaveFile},
    {"QuerySaveAsFile", 0x08, commands::QuerySaveAsFile},
    {"QuerySaveAndCloseFile", 0x08, commands::QuerySaveAndCloseFile},
    {"OpenFile", 0x08, commands::OpenFile},
    {"OpenFileInternal", 0x12, commands::OpenFileInternal},
    {"SaveFile", 0x08, commands::SaveFile},
    {"CloseFile", 0x08, commands::CloseFile},
    {"DiscardFile", 0x08, commands::DiscardFile},
    {"NextFile", 0x08, commands::NextFile},
    {"PreviousFile", 0x08, commands::PreviousFile},
    {"SelectFile", 0x08, commands::SelectFile},
    {"Insert", 0x18, commands::Insert},
    {"Overwrite", 0x18, commands::Overwrite},
    {"Delete", 0x08, commands::Delete},
    {"Backspace", 0x08, commands::Backspace},
    {"DeleteLine", 0x08, commands::DeleteLine},
    {"DeleteWord", 0x08, commands::DeleteWord},
    {"BackspaceWord", 0x08, commands::BackspaceWord},
    {"DeleteStartOfLine", 0x08, commands::DeleteStartOfLine},
    {"DeleteEndOfLine", 0x08, commands::DeleteEndOfLine},
    {"NewLine", 0x08, commands::NewLine},
    {"SplitLine", 0x08, commands::SplitLine},
    {"Indent", 0x08, commands::Indent},
    {"Unindent", 0x08, commands::Unindent},
    {"Undo", 0x08, commands::Undo},
    {"Redo", 0x08, commands::Redo},
    {"MoveRel", 0x18, commands::Move},
    {"MoveRelLock", 0x18, commands::Move},
    {"MoveAbs", 0x18, commands::Move},
    {"MoveAbsLock", 0x18, commands::Move},
    {"MoveUp", 0x08, commands::Move},
    {"MoveDown", 0x08, commands::Move},
    {"MoveLeft", 0x08, commands::Move},
    {"MoveRight", 0x08, commands::Move},
    {"MoveHome", 0x08, commands::Move},
    {"MoveEnd", 0x08, commands::Move},
    {"MovePageUp", 0x08, commands::Move},
    {"MovePageDown", 0x08, commands::Move},
    {"MoveTop", 0x08, commands::Move},
    {"MoveBottom", 0x08, commands::Move},
    {"MoveWordLeft", 0x08, commands::Move},
    {"MoveWordRight", 0x08, commands::Move},
    {"MoveColumnUp", 0x08, commands::Move},
    {"MoveColumnDown", 0x08, commands::Move},
    {"MovePageLeft", 0x08, commands::Move},
    {"MovePageRight", 0x08, commands::Move},
    {"MovePageTop", 0x08, commands::Move},
    {"MovePageBottom", 0x08, commands::Move},
    {"MovePageHome", 0x08, commands::Move},
    {"MovePageEnd", 0x08, commands::Move},
    {"MoveTopHome", 0x08, commands::Move},
    {"MoveBottomEnd", 0x08, commands::Move},
    {"SelectStream", 0x08, commands::SelectStream},
    {"SelectColumn", 0x08, commands::SelectColumn},
    {"SelectLine", 0x08, commands::SelectLine},
    {"SelectWord", 0x08, commands::SelectWord},
    {"SelectStreamSticky", 0x04, commands::SelectStreamSticky},
    {"SelectColumnSticky", 0x04, commands::SelectColumnSticky},
    {"SelectLineSticky", 0x04, commands::SelectLineSticky},
    {"SelectWordSticky", 0x04, commands::SelectWordSticky},
    {"SelectAll", 0x08, commands::SelectAll},
    {"Unselect", 0x08, commands::Unselect},
    {"MoveSelectRel", 0x18, commands::Move},
    {"MoveSelectRelLock", 0x18, commands::Move},
    {"MoveSelectAbs", 0x18, commands::Move},
    {"MoveSelectAbsLock", 0x18, commands::Move},
    {"MoveAltSelectRel", 0x18, commands::Move},
    {"MoveAltSelectRelLock", 0x18, commands::Move},
    {"MoveAltSelectAbs", 0x18, commands::Move},
    {"MoveAltSelectAbsLock", 0x18, commands::Move},
    {"MoveSelectUp", 0x00, commands::Move},
    {"MoveSelectDown", 0x00, commands::Move},
    {"MoveSelectLeft", 0x00, commands::Move},
    {"MoveSelectRight", 0x00, commands::Move},
    {"MoveSelectHome", 0x00, commands::Move},
    {"MoveSelectEnd", 0x00, commands::Move},
    {"MoveSelectPageUp", 0x00, commands::Move},
    {"MoveSelectPageDown", 0x00, commands::Move},
    {"MoveSelectTop", 0x00, commands::Move},
    {"MoveSelectBottom", 0x00, commands::Move},
    {"MoveSelectWordLeft", 0x00, commands::Move},
    {"MoveSelectWordRight", 0x00, commands::Move},
    {"MoveSelectColumnUp", 0x00, commands::Move},
    {"MoveSelectColumnDown", 0x00, commands::Move},
    {"MoveSelectPageLeft", 0x00, commands::Move},
    {"MoveSelectPageRight", 0x00, commands::Move},
    {"MoveSelectPageTop", 0x00, commands::Move},
    {"MoveSelectPageBottom", 0x00, commands::Move},
    {"MoveSelectPageHome", 0x00, commands::Move},
    {"MoveSelectPageEnd", 0x00, commands::Move},
    {"MoveSelectTopHome", 0x00, commands::Move},
    {"MoveSelectBottomEnd", 0x00, commands::Move},
    {"MoveAltSelectUp", 0x00, commands::Move},
    {"MoveAltSelectDown", 0x00, commands::Move},
    {"MoveAltSelectLeft", 0x00, commands::Move},
    {"MoveAltSelectRight", 0x00, commands::Move},
    {"MoveAltSelectHome", 0x00, commands::Move},
    {"MoveAltSelectEnd", 0x00, commands::Move},
    {"MoveAltSelectPageUp", 0x00, commands::Move},
    {"MoveAltSelectPageDown", 0x00, commands::Move},
    {"MoveAltSelectTop", 0x00, commands::Move},
    {"MoveAltSelectBottom", 0x00, commands::Move},
    {"MoveAltSelectWordLeft", 0x00, commands::Move},
    {"MoveAltSelectWordRight", 0x00, commands::Move},
    {"MoveAltSelectColumnUp", 0x00, commands::Move},
    {"MoveAltSelectColumnDown", 0x00, commands::Move},
    {"MoveAltSelectPageLeft", 0x00, commands::Move},
    {"MoveAltSelectPageRight", 0x00, commands::Move},
    {"MoveAltSelectPageTop", 0x00, commands::Move},
    {"MoveAltSelectPageBottom", 0x00, commands::Move},
    {"MoveAltSelectPageHome", 0x00, commands::Move},
    {"MoveAltSelectPageEnd", 0x00, commands::Move},
    {"MoveAltSelectTopHome", 0x00, commands::Move},
    {"MoveAltSelectBottomEnd", 0x00, commands::Move},
    {"QuerySearch", 0x01, commands::QuerySearch},
    {"Search", 0x08, commands::Search},
    {"SearchReverse", 0x08, commands::SearchReverse},
    {"Replace", 0x08, commands::Replace},
    {"ReplaceSearch", 0x08, commands::ReplaceSearch},
    {"ReplaceSearchReverse", 0x08, commands::ReplaceSearchReverse},
    {"ReplaceAll", 0x08, commands::ReplaceAll},
    {"ToggleSearchIgnoreCase", 0x08, commands::ToggleSearchIgnoreCase},
    {"Cut", 0x08, commands::Cut},
    {"CutAppend", 0x08, commands::CutAppend},
    {"Copy", 0x08, commands::Copy},
    {"CopyAppend", 0x08, commands::CopyAppend},
    {"Clip", 0x18, commands::Clip},
    {"Paste", 0x08, commands::Paste},
    {"ToggleInsert", 0x01, commands::ToggleInsert},
    {"StickyControl", 0x01, commands::StickyControl},
    {"StickyControlAlt", 0x01, commands::StickyControlAlt},
    {"StickyControlShift", 0x01, commands::StickyControlShift},
    {"StickyControlAltShift", 0x01, commands::StickyControlAltShift},
    {"StickyAlt", 0x01, commands::StickyAlt},
    {"StickyAltShift", 0x01, commands::StickyAltShift},
    {"StickyShift", 0x01, commands::StickyShift},
    {"ScrollUp", 0x01, commands::ScrollUp},
    {"ScrollDown", 0x01, commands::ScrollDown},
    {"ScrollLeft", 0x01, commands::ScrollLeft},
    {"ScrollRight", 0x01, commands::ScrollRight},
    {"ScrollHome", 0x01, commands::ScrollHome},
    {"ScrollEnd", 0x01, commands::ScrollEnd},
    {"ScrollPageUp", 0x01, commands::ScrollPageUp},
    {"ScrollPageDown", 0x01, commands::ScrollPageDown},
    {"ScrollCursorTop", 0x01, commands::ScrollCursorTop},
    {"ScrollCursorCenter", 0x01, commands::ScrollCursorCenter},
    {"ScrollCursorBottom", 0x01, commands::ScrollCursorBottom},
    {"QueryGoto", 0x01, commands::QueryGoto},
    {"QueryAbout", 0x01, commands::QueryAbout},
    {"QueryMainMenu", 0x01, commands::QueryMainMenu},
    {"QuickMacroRecord", 0x0A, commands::QuickMacroRecord},
    {"QuickMacroPlay", 0x01, commands::QuickMacroPlay},
    {"Abort", 0x01, commands::Abort},
    {"OpenDefaultConfig", 0x08, commands::OpenDefaultConfig},
    {"OpenUserConfig", 0x08, commands::OpenUserConfig},
};

namespace {

// Usable in constant expressions and independent of the locale, unlike std::tolower. Bytes outside
// A to Z, those above 127 included, come back unchanged.
constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// <0, 0, >0 like strcmp, ignoring ASCII letter case.
constexpr int CompareNoCase(const char* a, const char* b)
{
    // Neither string may be null. The loop needs no length because it stops at the first
    // difference or at a shared terminator. A name that is a prefix of another sorts first, as its
    // terminator 0 is below any letter: "Copy" comes before "CopyAppend".
    for (;; ++a, ++b) {
        char x = Lower(*a);
        char y = Lower(*b);
        // Compared as unsigned so that the order is the same whether char is signed or not;
        // FindCommand must order its argument exactly as the table was sorted.
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
        // The two characters are equal here, so one zero means that both strings have ended.
        if (x == 0)
            return 0;
    }
}

// Table indexes in case-insensitive name order.
constexpr std::array<std::uint8_t, kCommandCount> SortedOrder()
{
    // Insertion sort, short enough for constant evaluation: before each round the first i entries
    // of `order` are sorted. It stores indexes, so the records stay in declaration order.
    std::array<std::uint8_t, kCommandCount> order{};
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        std::size_t j = i;
        // Larger names move up one place until the gap fits record i. For the first three rows,
        // QueryCloseFile passes QueryOpenFile but stops behind QueryClose, giving 0, 2, 1. Equal
        // names would not pass each other and so end up side by side, which NamesUnique relies on.
        while (j > 0 && CompareNoCase(kCommands[order[j - 1]].name, kCommands[i].name) > 0) {
            order[j] = order[j - 1];
            --j;
        }
        // The cast loses nothing: the largest index is 157 for 158 records.
        order[j] = static_cast<std::uint8_t>(i);
    }
    return order;
}

// Being constexpr, this forces the sort to run in the compiler. A table with fewer rows than
// kCommandCount would leave null names, and reading one stops the build.
constexpr std::array<std::uint8_t, kCommandCount> kSorted = SortedOrder();

// Inverts kSorted. Each table index occurs there exactly once, so every entry receives a number.
// Abort sorts first and gets 1, Backspace gets 2, and Unselect, the last name, gets 158.
constexpr std::array<std::uint8_t, kCommandCount> Numbers()
{
    std::array<std::uint8_t, kCommandCount> numbers{};
    for (std::size_t n = 0; n < kCommandCount; ++n)
        numbers[kSorted[n]] = static_cast<std::uint8_t>(n + 1);
    return numbers;
}

constexpr std::array<std::uint8_t, kCommandCount> kNumbers = Numbers();

constexpr bool NamesUnique()
{
    // Comparing neighbours is enough, since sorting puts equal names next to each other.
    for (std::size_t n = 1; n < kCommandCount; ++n)
        if (CompareNoCase(kCommands[kSorted[n - 1]].name, kCommands[kSorted[n]].name) == 0)
            return false;
    return true;
}
// With two equal names, FindCommand would return whichever one its halving met first, and the
// other could not be reached by name.
static_assert(NamesUnique(), "command names must differ ignoring case");
// The highest number equals kCommandCount and must fit the byte entries of kNumbers; 0 stays free
// to mean "not in the table".
static_assert(kCommandCount <= 255, "command numbers are 8 bits");

}  // namespace

// Accepts only the exact start of a record, so a true result allows the pointer subtraction in
// CommandNumber and CommandIdOf.
bool IsCommandRecord(const CommandRecord* record)
{
    // Compared as addresses so that any value read from a queue can be
    // checked without forming an out-of-range pointer difference.
    auto p = reinterpret_cast<std::uintptr_t>(record);
    auto first = reinterpret_cast<std::uintptr_t>(&kCommands[0]);
    auto end = first + sizeof kCommands;
    // The range tests come first, so the subtraction cannot wrap. The remainder rejects addresses
    // inside a record: with records of 24 bytes, first + 24 is record 1, while first + 8 fails.
    return p >= first && p < end && (p - first) % sizeof(CommandRecord) == 0;
}

// The record must belong to the table, as nothing is checked here; use IsCommandRecord first for a
// pointer of unknown origin. The index is the id because both follow declaration order.
CommandId CommandIdOf(const CommandRecord* record) { return static_cast<CommandId>(record - kCommands); }

// Binary search over kSorted, about eight comparisons at most for 158 names. The result points
// into the constant table, so it stays valid and must not be freed.
const CommandRecord* FindCommand(const char* name)
{
    if (!name)
        return nullptr;
    std::size_t low = 0;
    std::size_t high = kCommandCount;
    // A match, if there is one, lies in sorted positions low to high - 1. The first probe is
    // position 79. Setting high to mid rather than mid - 1 keeps the unsigned value from wrapping
    // below 0, and the range still shrinks each round.
    while (low < high) {
        std::size_t mid = (low + high) / 2;
        int c = CompareNoCase(kCommands[kSorted[mid]].name, name);
        if (c == 0)
            return &kCommands[kSorted[mid]];
        if (c < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
}

// Checks the address before subtracting, so a null or stale pointer gives 0 instead of an index
// outside kNumbers.
unsigned CommandNumber(const CommandRecord* record)
{
    return IsCommandRecord(record) ? kNumbers[static_cast<std::size_t>(record - kCommands)] : 0;
}

// The reverse of CommandNumber: number 1 reads kSorted[0] and gives Abort. Numbers hold only for
// one state of the table, so names are the stable way to refer to a command.
const CommandRecord* CommandByNumber(unsigned number)
{
    // Zero must be turned away explicitly, because number - 1 would wrap to a huge index.
    if (number < 1 || number > kCommandCount)
        return nullptr;
    return &kCommands[kSorted[number - 1]];
}

}  // namespace tsl
