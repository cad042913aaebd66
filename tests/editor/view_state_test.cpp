// The view state's own rules: which lines a selection change repaints, the
// status-line text and the glyphs of "ShowSpaceChars". The ring, cursor and scroll rules are the view
// contract's (view_contract_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_store.h"
#include "editor/document.h"
#include "editor/edit_text.h"
#include "editor/key_codes.h"
#include "editor/view_state.h"
#include "tests/support/position_printing.h"

namespace tsl {

// These tests run tables of cases through the view state's code: ChangedLines on pairs of looks,
// ViewState for scrolling and cursor placement, FormatStatus for the status line and
// ReadSpaceGlyphs for the glyphs. Each case is traced by name or value, so a failure tells which
// row broke. Documents and texts are shared by the cases of a test, while a view state or glyph
// store is made anew for each case, so only document flags and edits carry over from one row to
// the next. PrintTo stands outside the unnamed namespace so that gtest's argument-dependent lookup
// can find it and print a span as "4..5".
inline void PrintTo(const LineSpan& span, std::ostream* out) { *out << span.first << ".." << span.last; }

namespace {

// Lines and columns count from 0 here, while the status line shows them from 1: At(11, 4) appears
// there as "12,5".
constexpr Position At(std::uint64_t line, std::uint64_t column) { return {Line{line}, Column{column}}; }
// Both ends belong to the span, so Lines(5, 5) is one line.
constexpr LineSpan Lines(std::uint64_t first, std::uint64_t last) { return {Line{first}, Line{last}}; }

struct Look {
    SelectionMode mode;
    Position cursor;
    Position anchor;
};

TEST(ViewState, ASelectionChangeRepaintsTheLinesWhoseLookChanged)
{
    using M = SelectionMode;
    struct Case {
        const char* name;
        Look before;
        Look after;
        // The expected spans in the order they are reported; empty means nothing is repainted. The
        // two spans may coincide, as a change of mode gives the old span and the new one without
        // merging them.
        std::vector<LineSpan> lines;
    } cases[] = {
        {"a move without a selection", {M::kNone, At(3, 0), At(3, 0)}, {M::kNone, At(5, 2), At(5, 2)}, {}},
        {"an empty stream looks like none", {M::kNone, At(3, 1), At(3, 1)}, {M::kStream, At(3, 1), At(3, 1)}, {}},
        {"a stream grows by a line", {M::kStream, At(4, 1), At(3, 1)}, {M::kStream, At(5, 1), At(3, 1)},
         {Lines(4, 5)}},
        {"the end moves within its line", {M::kStream, At(5, 1), At(3, 1)}, {M::kStream, At(5, 3), At(3, 1)},
         {Lines(5, 5)}},
        {"both ends move", {M::kStream, At(2, 0), At(6, 0)}, {M::kStream, At(1, 0), At(7, 0)},
         {Lines(1, 2), Lines(6, 7)}},
        {"spans apart repaint both", {M::kStream, At(1, 0), At(2, 0)}, {M::kStream, At(8, 0), At(9, 4)},
         {Lines(1, 2), Lines(8, 9)}},
        {"another mode repaints the old span and the new", {M::kStream, At(5, 3), At(3, 1)},
         {M::kColumn, At(5, 3), At(3, 1)}, {Lines(3, 5), Lines(3, 5)}},
        {"a block one row taller", {M::kColumn, At(5, 3), At(3, 1)}, {M::kColumn, At(6, 3), At(3, 1)},
         {Lines(6, 6)}},
        {"a block that changes its columns", {M::kColumn, At(5, 3), At(3, 1)}, {M::kColumn, At(6, 5), At(3, 1)},
         {Lines(3, 6)}},
        {"a line selection looks like a block from column 0", {M::kLine, At(5, 3), At(3, 1)},
         {M::kLine, At(5, 7), At(3, 0)}, {}},
        {"the selection goes", {M::kColumn, At(7, 3), At(4, 3)}, {M::kNone, At(7, 3), At(7, 3)}, {Lines(4, 7)}},
        // A word selection is widened when read: anchored on the cursor it
        // still covers the word there.
        {"a word selected where the cursor stands", {M::kNone, At(2, 4), At(2, 4)},
         {M::kWord, At(2, 4), At(2, 4)}, {Lines(2, 2)}},
        {"a word selection dropped", {M::kWord, At(2, 4), At(2, 4)}, {M::kNone, At(2, 4), At(2, 4)},
         {Lines(2, 2)}},
        {"a word selection that becomes a stream", {M::kWord, At(2, 4), At(2, 6)},
         {M::kStream, At(2, 4), At(2, 6)}, {Lines(2, 2), Lines(2, 2)}},
        {"a word selection dragged a line down", {M::kWord, At(2, 4), At(2, 4)},
         {M::kWord, At(3, 1), At(2, 4)}, {Lines(2, 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineSpan spans[2];
        // The result is the number of spans filled in, and only that many entries may be read.
        const std::size_t n = ChangedLines(LookOf(c.before.mode, c.before.cursor, c.before.anchor),
                                           LookOf(c.after.mode, c.after.cursor, c.after.anchor), spans);
        EXPECT_EQ(std::vector<LineSpan>(spans, spans + n), c.lines);
    }
}

// Rows a dialog covers are off the page for the cursor and the visible
// range; Scroll Lock makes every move scroll with the cursor.
TEST(ViewState, MarginsAndScrollLockShapeWhereTheCursorMayStand)
{
    Ref<ConfigStore> config = ConfigStore::MakeMemory();
    Ref<Document> document = Document::Make(config.Get());
    Ref<EditText> text = EditText::Create();
    ASSERT_TRUE(document && text && text->InsertText(Position{}, std::string(99, '\n').c_str()));
    document->SetText(text);
    struct Case {
        const char* name;
        Line top_margin;
        Line bottom_margin;
        bool scroll_lock;
        std::vector<Position> moves;
        Line top;  // after the moves
        Range visible;
    } cases[] = {
        {"no margins", Line{0}, Line{0}, false, {At(30, 0)}, Line{21}, {At(21, 0), At(30, 39)}},
        {"a bottom margin keeps the cursor above it", Line{0}, Line{3}, false, {At(30, 0)}, Line{24},
         {At(24, 0), At(30, 39)}},
        {"a top margin keeps it below", Line{2}, Line{0}, false, {At(30, 0), At(20, 0)}, Line{18},
         {At(20, 0), At(27, 39)}},
        {"Scroll Lock moves the view by each move of the cursor", Line{0}, Line{0}, true, {At(4, 0), At(7, 0)},
         Line{7}, {At(7, 0), At(16, 39)}},
        {"Scroll Lock stops at the last page", Line{0}, Line{0}, true, {At(95, 0), At(99, 0)}, Line{90},
         {At(90, 0), At(99, 39)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewState state;
        DocumentEntry* entry = state.AddEntry(document.Get());
        ASSERT_TRUE(entry);
        ASSERT_TRUE(state.SwitchTo(entry));
        state.SetPage(Line{10}, Column{40});
        state.SetMargins(c.top_margin, c.bottom_margin);
        state.SetScrollLock(c.scroll_lock);
        for (const Position& move : c.moves)
            (void)state.MoveCursor(move, move, SelectionMode::kNone, false);
        EXPECT_EQ(state.Top(), c.top);
        EXPECT_EQ(state.VisibleRange(), c.visible);
    }
}

TEST(ViewState, PlacingWithKeepValuesKeepsTheStoredParts)
{
    ViewState state;
    state.Place(At(5, 7), At(2, 1), SelectionMode::kStream);
    state.PlaceKeeping(Position{Line::Max(), Column{3}}, Position{Line{4}, Column::Max()}, kKeepMode);
    EXPECT_EQ(state.Cursor(), At(5, 3));
    EXPECT_EQ(state.Anchor(), At(4, 1));
    EXPECT_EQ(state.Mode(), SelectionMode::kStream);
    state.PlaceKeeping(kKeepPosition, At(0, 0), SelectionMode::kNone);
    EXPECT_EQ(state.Cursor(), At(5, 3));
    EXPECT_EQ(state.Anchor(), At(0, 0));
    EXPECT_EQ(state.Mode(), SelectionMode::kNone);
}

TEST(ViewState, StatusTextNamesTheDocumentAndItsState)
{
    Ref<ConfigStore> config = ConfigStore::MakeMemory();
    Ref<Document> named = Document::Make(config.Get());
    Ref<Document> unnamed = Document::Make(config.Get());
    Ref<EditText> text = EditText::Create();
    ASSERT_TRUE(named && unnamed && text);
    ASSERT_TRUE(named->SetName("/work/notes.txt"));
    named->SetText(text);
    Ref<Document> windows = Document::Make(config.Get());
    Ref<EditText> crlf = EditText::Create();
    ASSERT_TRUE(windows && crlf && crlf->InsertText(Position{}, "a\r\nb"));
    windows->SetText(crlf);
    struct Case {
        const char* name;
        // The two optional flags after the cursor ask for the line feed and mark a macro
        // recording, in that order.
        StatusFacts facts;
        bool read_only;
        bool modified;
        std::string status;
    } cases[] = {
        {"no document: the title alone", {"tsl", nullptr, At(4, 2)}, false, false, "tsl"},
        {"unnamed", {"tsl", unnamed.Get(), At(0, 0)}, false, false, "tsl  1,1 (unnamed)"},
        {"named, line and column from 1", {"tsl", named.Get(), At(11, 4)}, false, false,
         "tsl  12,5 \"/work/notes.txt\""},
        {"the cursor line's line feed when asked for", {"tsl", windows.Get(), At(0, 0), true}, false, false,
         "tsl  1,1 rn (unnamed)"},
        {"a last line without one names none", {"tsl", windows.Get(), At(1, 0), true}, false, false,
         "tsl  2,1 (unnamed)"},
        {"line feeds not asked for", {"tsl", windows.Get(), At(0, 0), false, true}, false, false,
         "tsl  1,1 REC (unnamed)"},
        {"recording a macro", {"tsl", named.Get(), At(0, 0), false, true}, false, false,
         "tsl  1,1 REC \"/work/notes.txt\""},
        {"read-only", {"tsl", named.Get(), At(0, 0)}, true, false, "tsl  1,1 \"/work/notes.txt\" (ro)"},
        {"modified and read-only", {"tsl", named.Get(), At(0, 0)}, true, true,
         "tsl  1,1 \"/work/notes.txt\"* (ro)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        named->read_only = c.read_only;
        // The text starts out unmodified and is edited only when a case asks for it. Nothing
        // undoes the edit, so a case that expects no "*" on the named document must come before
        // the modified one.
        if (c.modified && !text->IsModified()) {
            ASSERT_TRUE(text->InsertText(Position{}, "x"));
        }
        char status[kStatusTextSize];
        FormatStatus(c.facts, status, sizeof status);
        EXPECT_EQ(std::string(status), c.status);
    }
    // A long name is cut to the buffer, which stays terminated.
    char small[12];
    // Twelve bytes hold eleven characters and the terminator, so the cut falls just after the
    // first "/" of the path.
    FormatStatus({"tsl", named.Get(), At(0, 0)}, small, sizeof small);
    EXPECT_EQ(std::string(small), "tsl  1,1 \"/");
}

// Narrower than the text, the path gives way from the left, at a folder
// where it can, so that the file's name and its marks stay; a pending sticky
// modifier shows until the next key.
TEST(ViewState, StatusTextFitsItsWidthAndShowsStickyModifiers)
{
    Ref<ConfigStore> config = ConfigStore::MakeMemory();
    Ref<Document> document = Document::Make(config.Get());
    Ref<EditText> text = EditText::Create();
    ASSERT_TRUE(document && text);
    ASSERT_TRUE(document->SetName("/home/user/projects/tsl/editor/view_state.cpp"));
    document->SetText(text);
    ASSERT_TRUE(text->InsertText(Position{}, "x"));  // modified: the "*" must stay
    struct Case {
        // The width covers the whole status text, not just the path. Here 10 characters before the
        // path, 45 of path and 2 after it make 57. At 56 the folder "/home" gives way to "...",
        // leaving 55; at 25 only ten characters of the name remain beside the dots.
        std::size_t columns;  // 0: no limit
        // Modifier bits combined with "|". Their text takes room from the path: "Ctrl+ " needs six
        // columns, so the form that fits in 30 without it needs 36.
        std::uint32_t sticky;
        bool read_only;
        std::string status;
    } cases[] = {
        {0, 0, false, "tsl  1,1 \"/home/user/projects/tsl/editor/view_state.cpp\"*"},
        {57, 0, false, "tsl  1,1 \"/home/user/projects/tsl/editor/view_state.cpp\"*"},  // fits exactly
        {56, 0, false, "tsl  1,1 \".../user/projects/tsl/editor/view_state.cpp\"*"},
        {40, 0, false, "tsl  1,1 \".../editor/view_state.cpp\"*"},
        {45, 0, true, "tsl  1,1 \".../editor/view_state.cpp\"* (ro)"},
        {30, 0, false, "tsl  1,1 \".../view_state.cpp\"*"},
        {25, 0, false, "tsl  1,1 \"..._state.cpp\"*"},  // the name itself gives way
        {0, kKeyShift, false, "tsl  1,1 Shift+ \"/home/user/projects/tsl/editor/view_state.cpp\"*"},
        {0, kKeyControl | kKeyAlt, false, "tsl  1,1 Ctrl+Alt+ \"/home/user/projects/tsl/editor/view_state.cpp\"*"},
        {36, kKeyControl, false, "tsl  1,1 Ctrl+ \".../view_state.cpp\"*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        document->read_only = c.read_only;
        StatusFacts facts{"tsl", document.Get(), At(0, 0)};
        facts.sticky = c.sticky;
        facts.columns = c.columns;
        char status[kStatusTextSize];
        FormatStatus(facts, status, sizeof status);
        EXPECT_EQ(std::string(status), c.status);
        // With no limit on the columns, the buffer size is the bound.
        EXPECT_LE(std::string(status).size(), c.columns ? c.columns : kStatusTextSize);
    }
}

// Each of the three positions is settled on its own: a missing or control character takes the
// default "^~~" at that place, and later characters still count. So a tab, "|" and an escape give
// "^|~", and characters past the third are ignored.
TEST(SpaceGlyphs, ShortOrControlValuesAreCompletedFromTheDefault)
{
    struct Case {
        const char* value;  // null: not set
        const char* glyphs;
    } cases[] = {
        {nullptr, "^~~"},  {"", "^~~"},     {"a", "a~~"},       {"ab", "ab~"},
        {"abc", "abc"},    {"abcdef", "abc"}, {"\t|\x1b", "^|~"}, {"\x7f.\x01", "^.~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        Ref<ConfigStore> store = ConfigStore::MakeMemory();
        if (c.value)
            store->SetString(nullptr, "ShowSpaceChars", nullptr, c.value);
        // Filled beforehand with characters that no case expects, so a position left unwritten
        // shows up as a mismatch.
        char glyphs[4] = "xyz";
        ReadSpaceGlyphs(store.Get(), glyphs);
        EXPECT_STREQ(glyphs, c.glyphs);
    }
}

}  // namespace
}  // namespace tsl
