// UTF-8 decoding and the character facts of UTF-8 texts: strict sequences,
// units with their cells and kinds, word characters, the length-keeping
// fold and cuts that go back to a sequence boundary.
#include "text/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tsl::unicode {
namespace {

// The pointer goes into the string itself, so the string must stay alive and unchanged while it is
// used. The size is passed beside it.
const std::uint8_t* U(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// A valid row is checked in both directions: its bytes decode to the code, and the code encodes
// back to the same bytes. A refused sequence is reported by length 0.
TEST(Unicode, DecodesStrictly)
{
    struct Row {
        std::string bytes;
        std::uint32_t length, code;
    };
    // For example E4 B8 AD gives 0x4 << 12, 0x38 << 6 and 0x2D, which add up to 0x4E2D. The cut
    // row has the same lead byte but ends after two of its three bytes.
    const std::vector<Row> rows = {
        {"a", 1, 'a'},
        {"\xC3\xA9", 2, 0xE9},
        {"\xE4\xB8\xAD", 3, 0x4E2D},
        {"\xF0\x9F\x98\x80", 4, 0x1F600},
        {"\xC0\xAF", 0, 0},          // overlong
        {"\xE0\x80\xAF", 0, 0},      // overlong
        {"\xED\xA0\x80", 0, 0},      // surrogate
        {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
        {"\xE4\xB8", 0, 0},          // cut
        {"\xFF", 0, 0},
        {"\x80", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        std::uint32_t code = 0;
        EXPECT_EQ(Decode(U(row.bytes), row.bytes.size(), &code), row.length);
        // After a refusal the code is not looked at, so the zeros in the refused rows' last column
        // are filler.
        if (row.length > 0) {
            EXPECT_EQ(code, row.code);
            // Four bytes hold the longest UTF-8 sequence. There is no room for a NUL, so the
            // string below is built from the returned length.
            std::uint8_t out[4];
            EXPECT_EQ(Encode(code, out), row.length);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out), row.length), row.bytes);
        }
    }
}

TEST(Unicode, UnitsHaveCellsAndKinds)
{
    struct Row {
        const char* name;
        std::string bytes;
        // Length of the first unit, which may be less than the row's bytes. The trailing x in many
        // rows shows that the unit stops before it.
        std::uint32_t unit_bytes;
        std::uint8_t cells;
        UnitKind kind;
        bool word;
    };
    // A unit is a base character with the marks that join it: e and U+0301 are 1 + 2 = 3 bytes in
    // one cell. A cut sequence gives up one byte at a time, so E4 alone is the unit and B8 is left
    // for the next.
    const std::vector<Row> rows = {
        {"ASCII letter", "ab", 1, 1, UnitKind::kNarrow, true},
        {"space", " x", 1, 1, UnitKind::kNarrow, false},
        {"control byte", "\x01x", 1, 1, UnitKind::kControl, false},
        {"e with a combining acute", "e\xCC\x81x", 3, 1, UnitKind::kNarrow, true},
        {"wide", "\xE4\xB8\xADx", 3, 2, UnitKind::kWide, true},
        {"emoji with a variation selector", "\xE2\x9D\xA4\xEF\xB8\x8F", 6, 1, UnitKind::kNarrow,
         false},
        {"wide emoji", "\xF0\x9F\x98\x80", 4, 2, UnitKind::kWide, false},
        {"orphan mark", "\xCC\x81x", 2, 1, UnitKind::kOrphan, true},
        {"invalid byte", "\xFF\xFE", 1, 1, UnitKind::kInvalid, true},
        {"cut sequence", "\xE4\xB8x", 1, 1, UnitKind::kInvalid, true},
        {"C1 control", "\xC2\x85", 2, 1, UnitKind::kNonPrintable, false},
        {"bidi override", "\xE2\x80\xAE", 3, 1, UnitKind::kNonPrintable, false},
        {"BOM", "\xEF\xBB\xBFx", 3, 1, UnitKind::kNonPrintable, false},
        {"line separator", "\xE2\x80\xA8", 3, 1, UnitKind::kNonPrintable, false},
        {"spacing mark", "\xE0\xA4\xBE", 3, 1, UnitKind::kNarrow, true},
        {"em dash", "\xE2\x80\x94", 3, 1, UnitKind::kNarrow, false},
        {"a mark never joins a control byte", "\x01\xCC\x81", 1, 1, UnitKind::kControl, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Unit unit = DecodeUnit(U(row.bytes), row.bytes.size());
        EXPECT_EQ(unit.bytes, row.unit_bytes);
        EXPECT_EQ(unit.cells, row.cells);
        EXPECT_EQ(unit.kind, row.kind);
        // The word test is asked of the whole unit. Orphan marks and invalid bytes count as word
        // here, while control and non-printable units do not.
        EXPECT_EQ(IsWordUnit(unit), row.word);
    }
}

// Every character of the Basic Multilingual Plane decodes to the unit its
// facts say, alone and with a character before it that it may join.
TEST(Unicode, UnitsAgreeWithTheCharacterFactsAcrossThePlane)
{
    for (std::uint32_t code = 0x80; code < 0x10000; ++code) {
        // Surrogates have no valid UTF-8 form, so there is nothing to encode and decode back.
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        // At most five bytes are used: the letter a, a sequence of two or three bytes, and the x
        // that follows it.
        std::uint8_t bytes[8] = {'a'};
        const std::uint32_t length = Encode(code, bytes + 1);
        bytes[1 + length] = 'x';
        // The order of the checks is the precedence expected of DecodeUnit: joining comes before
        // non-printable, and non-printable before wide. A mark that is also two cells wide must
        // still come out as an orphan.
        UnitKind kind = UnitKind::kNarrow;
        if (IsJoining(code))
            kind = UnitKind::kOrphan;
        else if (IsNonPrintable(code))
            kind = UnitKind::kNonPrintable;
        else if (CellsOf(code) == 2)
            kind = UnitKind::kWide;
        // This starts at the character itself, so a joining mark has no base to join. The next
        // call starts one byte earlier and gives it one.
        const Unit alone = DecodeUnit(bytes + 1, length + 1);
        const Unit after = DecodeUnit(bytes, length + 2);
        // Assertions that stop at the first failure keep one wrong range from reporting thousands
        // of codes. The code is printed in hex.
        ASSERT_EQ(alone.kind, kind) << std::hex << code;
        ASSERT_EQ(alone.cells, kind == UnitKind::kWide ? 2 : 1) << std::hex << code;
        ASSERT_EQ(alone.bytes, length) << std::hex << code;
        ASSERT_EQ(alone.code, code) << std::hex << code;
        // U+0301 joins the a and makes a unit of 1 + 2 = 3 bytes, while U+4E2D leaves the a as a
        // unit of one byte.
        ASSERT_EQ(after.bytes, kind == UnitKind::kOrphan ? 1 + length : 1) << std::hex << code;
    }
}

TEST(Unicode, MarksJoinUpToTheUnitLimit)
{
    std::string bytes = "e";
    // One letter and forty marks of two bytes make 81 bytes. The limit must be below that, or no
    // mark would be left for the second decode.
    for (int i = 0; i < 40; ++i)
        bytes += "\xCC\x81";
    const Unit unit = DecodeUnit(U(bytes), bytes.size());
    EXPECT_LE(unit.bytes, kMaxUnitBytes);
    EXPECT_EQ(unit.bytes % 2, 1u);  // whole marks only
    // Decoding goes on where the first unit ended. The mark found there has lost its base, so it
    // is an orphan and not an error.
    const Unit next = DecodeUnit(U(bytes) + unit.bytes, bytes.size() - unit.bytes);
    EXPECT_EQ(next.kind, UnitKind::kOrphan);
}

// The fold works in place and returns no new length, so a letter changes only if its lower case
// form takes as many bytes.
TEST(Unicode, FoldKeepsLengths)
{
    struct Row {
        std::string in, out;
    };
    // In the last row the invalid FF and the cut C3 stay as they are, and the A between them is
    // still folded. Its literal is split because A would otherwise be read as another hex digit of
    // the escape.
    const std::vector<Row> rows = {
        {"CAF\xC3\x89", "caf\xC3\xA9"},
        {"\xD0\x9F\xD0\xA0\xD0\x98", "\xD0\xBF\xD1\x80\xD0\xB8"},  // ПРИ
        {"STRASSE", "strasse"},
        {"\xC3\x9F", "\xC3\x9F"},          // ß has no one-letter lower case change
        {"\xC4\xB0", "\xC4\xB0"},          // İ lowers to a shorter form: kept
        {"\xE1\xBA\x9E", "\xE1\xBA\x9E"},  // ẞ lies past U+058F
        {"\xFF" "A\xC3", "\xFF" "a\xC3"},
    };
    for (const Row& row : rows) {
        std::string bytes = row.in;
        FoldBytes(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(bytes, row.out) << row.in;
    }
}

TEST(Unicode, CutsGoBackToASequenceStart)
{
    struct Row {
        std::string bytes;
        std::size_t at, cut;
    };
    // In the first four rows the three-byte character fills offsets 2 to 4. Cuts at 3 and 4 fall
    // inside it and go back to 2, while 2 and 5 are boundaries already and stay.
    const std::vector<Row> rows = {
        {"ab\xE4\xB8\xAD", 3, 2},
        {"ab\xE4\xB8\xAD", 4, 2},
        {"ab\xE4\xB8\xAD", 5, 5},
        {"ab\xE4\xB8\xAD", 2, 2},
        {"ab\xFF\xFF", 3, 3},      // invalid bytes are cut anywhere
        {"ab\xE4\xB8x", 3, 3},     // a cut sequence is invalid bytes
        {"\xF0\x9F\x98\x80", 1, 0},
    };
    // The full size is passed as well as the cut, so bytes after the cut can show whether the
    // sequence is complete. The answer may be 0, which leaves nothing before the cut.
    for (const Row& row : rows)
        EXPECT_EQ(CutBack(U(row.bytes), row.bytes.size(), row.at), row.cut)
            << row.bytes << " at " << row.at;
}

}  // namespace
}  // namespace tsl::unicode
