// The command table: look-up ignoring case, numbering in name order, flags
// of the commands the machinery treats specially.
#include "editor/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <strings.h>
#include <vector>

namespace tsl {
namespace {

// Checks the lookups into kCommands by name, by number and by record pointer, and the flags of
// selected commands. Two orders are involved: numbers run from 1 in name order ignoring case,
// while the array has its own order, with QueryClose first and OpenUserConfig last. Number 0 and a
// null record both stand for no command. Cased supplies the upper- and lower-case spellings for
// the name test.
std::string Cased(const char* name, bool upper)
{
    std::string s = name;
    // toupper and tolower are defined only for unsigned char values and EOF, hence the cast of a
    // char that may be negative.
    for (char& c : s)
        c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                    : std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST(CommandTable, EveryNameIsFoundInAnyLetterCase)
{
    for (const CommandRecord& record : kCommands) {
        // Comparing addresses also shows that names are unique apart from case: of two records
        // sharing a name, one would be found as the other and fail.
        EXPECT_EQ(FindCommand(record.name), &record) << record.name;
        EXPECT_EQ(FindCommand(Cased(record.name, true).c_str()), &record) << record.name;
        EXPECT_EQ(FindCommand(Cased(record.name, false).c_str()), &record) << record.name;
        EXPECT_EQ(Command(CommandIdOf(&record)), &record);
    }
    // Several of these miss Insert or Abort by one character, so prefix matching or trimming of
    // spaces would be caught.
    for (const char* missing : {"", "Inser", "Inserts", "Move", "Abort ", "QuickMacro"})
        EXPECT_EQ(FindCommand(missing), nullptr) << missing;
    EXPECT_EQ(FindCommand(nullptr), nullptr);
}

TEST(CommandTable, NumbersFollowTheNameOrderIgnoringCase)
{
    // Pointers are sorted, not records, because CommandNumber needs the address of the record in
    // the table.
    std::vector<const CommandRecord*> sorted;
    for (const CommandRecord& record : kCommands)
        sorted.push_back(&record);
    std::sort(sorted.begin(), sorted.end(),
              [](const CommandRecord* a, const CommandRecord* b) { return strcasecmp(a->name, b->name) < 0; });
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        EXPECT_EQ(CommandNumber(sorted[i]), i + 1) << sorted[i]->name;
        EXPECT_EQ(CommandByNumber(static_cast<unsigned>(i + 1)), sorted[i]);
    }
    EXPECT_STREQ(CommandByNumber(1)->name, "Abort");
    EXPECT_EQ(CommandByNumber(0), nullptr);
    EXPECT_EQ(CommandByNumber(kCommandCount + 1), nullptr);
    // The copy has the same name and contents but lies outside the table, so its number must be 0:
    // identity counts, not the name.
    CommandRecord outside = kCommands[0];
    EXPECT_EQ(CommandNumber(&outside), 0u);
}

TEST(CommandTable, OnlyTableRecordsAreRecognised)
{
    EXPECT_TRUE(IsCommandRecord(&kCommands[0]));
    EXPECT_TRUE(IsCommandRecord(&kCommands[kCommandCount - 1]));
    // One past the last record: rejecting it takes an exclusive upper bound.
    EXPECT_FALSE(IsCommandRecord(kCommands + kCommandCount));
    EXPECT_FALSE(IsCommandRecord(nullptr));
    // One byte into the fourth record: the address is within the table but not at the start of a
    // record, so a range check alone would accept it.
    auto inside = reinterpret_cast<const CommandRecord*>(reinterpret_cast<const char*>(&kCommands[3]) + 1);
    EXPECT_FALSE(IsCommandRecord(inside));
}

TEST(CommandTable, FlagsOfTheSpecialCommands)
{
    struct Case {
        const char* name;
        std::uint8_t flags;
    };
    const Case cases[] = {
        {"OpenFileInternal", kCommandNotRecorded | kCommandTakesArguments},
        {"QuickMacroRecord", kCommandNotRecorded | kCommandEndsSticky},
        {"QuickMacroPlay", kCommandImmediate},
        {"Abort", kCommandImmediate},
        {"SelectStreamSticky", kCommandStartsSticky},
        {"SelectWordSticky", kCommandStartsSticky},
        {"Unselect", kCommandEndsSticky},
        {"MoveSelectUp", 0},
        {"MoveAltSelectBottomEnd", 0},
        {"MoveSelectRel", kCommandTakesArguments | kCommandEndsSticky},
        {"Insert", kCommandTakesArguments | kCommandEndsSticky},
        {"QueryOpenFile", kCommandImmediate},
        {"OpenUserConfig", kCommandEndsSticky},
    };
    // Flags are compared whole, so an extra bit fails as much as a missing one, and 0 demands that
    // none is set.
    for (const Case& c : cases) {
        const CommandRecord* record = FindCommand(c.name);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->flags, c.flags) << c.name;
    }
    // Every command has a handler; the first and last are the table's ends.
    for (const CommandRecord& record : kCommands)
        EXPECT_NE(record.handler, nullptr) << record.name;
    EXPECT_STREQ(kCommands[0].name, "QueryClose");
    EXPECT_STREQ(kCommands[kCommandCount - 1].name, "OpenUserConfig");
}

}  // namespace
}  // namespace tsl
