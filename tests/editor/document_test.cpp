// Documents: selection rendering, observers, the interface names they
// answer, the process-wide list and the ring of entries.
#include "editor/document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/document_ring.h"
#include "tests/editor/document_support.h"
#include "tests/support/temp_dir.h"

namespace tsl {
namespace {

using test::TempDir;

// Checks how a document renders its lines, tells observers about changes, answers interface names
// and joins the process-wide list, then how entries and views link documents into rings. Each test
// starts from MakeDocument, which builds a document without a configuration, gives it an empty
// text and a name, and writes the content through that text. The write counts as an edit, so a
// document made here is already modified. The ring tests also watch reference counts, because a
// ring holds a reference to a document until its entry goes.
Ref<Document> MakeDocument(const std::string& text, const char* name = "")
{
    Ref<Document> document = Document::Make(nullptr);
    EXPECT_TRUE(document);
    document->SetText(EditText::Create());
    document->SetName(name);
    EXPECT_TRUE(document->Text()->Write(0, text.data(), text.size()));
    return document;
}

// One call of RenderLine and what it must produce. The line, first column and cell count choose
// the window, and the two positions with the mode give the selection. The ends are passed as they
// stand: the "line, inside" row has its first column, 5, behind its last, 3. The last field is the
// attribute for the row beyond the returned cells, 0x22 in the rows where the selection runs on
// past them.
struct RenderCase {
    const char* what;
    std::uint64_t line;
    std::uint64_t first_column;
    std::uint64_t cells;
    Position first;
    Position last;
    int mode;
    const char* characters;
    const char* attributes;  // "." plain, "#" selected
    std::uint8_t rest;
};

Position At(std::uint64_t line, std::uint64_t column) { return Position{Line{line}, Column{column}}; }

TEST(DocumentTest, RenderLineColoursTheSelectionAsTheViewGivesIt)
{
    Ref<Document> document = MakeDocument("hello world\nab\n\nx\ty");
    const RenderCase cases[] = {
        {"no selection", 0, 0, 80, At(0, 2), At(1, 1), 0, "hello world", "...........", 0x11},
        {"stream, first line", 0, 0, 80, At(0, 2), At(1, 1), 1, "hello world", "..#########", 0x22},
        {"stream, last line", 1, 0, 80, At(0, 2), At(1, 1), 1, "ab", "#.", 0x11},
        {"stream, outside", 2, 0, 80, At(0, 2), At(1, 1), 1, "", "", 0x11},
        {"word as stream", 0, 0, 80, At(0, 6), At(0, 11), 2, "hello world", "......#####", 0x11},
        {"stream within a line", 0, 0, 80, At(0, 2), At(0, 5), 1, "hello world", "..###......", 0x11},
        {"stream ending past the text", 1, 0, 80, At(1, 1), At(1, 4), 1, "ab  ", ".###", 0x11},
        {"line, inside", 0, 0, 80, At(0, 5), At(0, 3), 3, "hello world", "###########", 0x22},
        {"line, the line after", 1, 0, 80, At(0, 5), At(0, 3), 3, "ab", "..", 0x11},
        {"column past the end", 1, 0, 80, At(0, 4), At(2, 6), 4, "ab    ", "....##", 0x11},
        {"column on a long line", 0, 0, 80, At(0, 4), At(2, 6), 4, "hello world", "....##.....", 0x11},
        {"scrolled", 0, 3, 80, At(0, 2), At(0, 5), 1, "lo world", "##......", 0x11},
        {"cut to the cells", 0, 0, 4, At(0, 2), At(1, 0), 1, "hell", "..##", 0x22},
        {"past the last line", 9, 0, 80, At(0, 0), At(9, 9), 1, "", "", 0x11},
    };
    for (const RenderCase& c : cases) {
        // 80 cells is the largest count in the table. A row asking for more would need bigger
        // buffers here.
        char characters[80] = {};
        std::uint8_t attributes[80] = {};
        std::uint8_t rest = 0;
        std::uint64_t cells = document->RenderLine(nullptr, Line{c.line}, Column{c.first_column}, characters,
                                                   attributes, c.cells, c.first, c.last, c.mode, &rest);
        // The returned cell count sets the length. It can exceed the text: "ab" selected from
        // column 1 to 4 gives four cells, two letters and two blanks, so that the selection shows
        // past the line's end.
        std::string shown(characters, cells);
        std::string marks;
        // An attribute that is neither plain nor selected becomes a question mark, which no
        // expected string contains, so it fails the comparison.
        for (std::uint64_t i = 0; i < cells; ++i)
            marks += attributes[i] == kSelectedAttribute ? '#' : attributes[i] == kPlainAttribute ? '.' : '?';
        EXPECT_EQ(shown, c.characters) << c.what;
        EXPECT_EQ(marks, c.attributes) << c.what;
        EXPECT_EQ(rest, c.rest) << c.what;
    }
}

TEST(DocumentTest, GlyphsShowOnlyWhenTheDocumentShowsVirtualSpace)
{
    Ref<Document> document = MakeDocument("x\ty  ");
    for (bool shown : {false, true}) {
        document->show_virtual_space = shown;
        char characters[20] = {};
        // The tab starts at column 1 and fills three cells up to column 4. With glyphs on, the
        // first cell shows the first glyph and the other two the second, while trailing blanks
        // show the third. The attribute buffer and the rest pointer may be null.
        std::uint64_t cells = document->RenderLine("^~.", Line{0}, Column{0}, characters, nullptr, 20, Position{},
                                                   Position{}, 0, nullptr);
        EXPECT_EQ(std::string(characters, cells), shown ? "x^~~y.." : "x   y") << shown;
    }
}

// Writes each change as one line: name, kind, offset, count, line, line feeds. Observers that
// share a log also show the order in which they were called. The log is not owned and must outlive
// the recorder.
class Recorder : public DocumentObserver {
public:
    Recorder(std::vector<std::string>* log, const char* name) : log_(log), name_(name) {}
    void LinesChanged(Document*, int kind, std::uint64_t offset, std::uint64_t count, std::uint64_t line,
                      std::uint64_t line_feeds) override
    {
        log_->push_back(std::string(name_) + " " + std::to_string(kind) + " " + std::to_string(offset) + " " +
                        std::to_string(count) + " " + std::to_string(line) + " " + std::to_string(line_feeds));
    }

private:
    std::vector<std::string>* log_;
    const char* name_;
};

TEST(DocumentTest, ObserversHearEveryChangeNewestFirst)
{
    Ref<Document> document = MakeDocument("ab\ncd");
    std::vector<std::string> log;
    Recorder first(&log, "first");
    Recorder second(&log, "second");
    ASSERT_TRUE(document->AddObserver(&first));
    ASSERT_TRUE(document->AddObserver(&second));
    ASSERT_TRUE(document->Text()->Write(3, "x\n", 2));
    document->RemoveObserver(&second);
    ASSERT_TRUE(document->Text()->Delete(0, 1));
    EXPECT_EQ(log, (std::vector<std::string>{"second 1 3 2 1 1", "first 1 3 2 1 1", "first 0 0 1 0 0"}));
}

TEST(DocumentTest, AnswersOnlyTheExactTextStreamNameAndReportsItsFlags)
{
    Ref<Document> document = MakeDocument("typed");
    // Adopt takes over the reference that Query hands out, so it is given back when the test ends.
    Ref<Interface> text = Ref<Interface>::Adopt(document->Query("TEXTSTREAM"));
    EXPECT_TRUE(text);
    EXPECT_EQ(document->Query("textstream"), nullptr);
    EXPECT_EQ(document->Query("SOURCE"), nullptr);
    // Both flags start as the opposite of the expected value, so the checks also prove that
    // GetFlags wrote them.
    bool modified = false;
    bool read_only = true;
    document->GetFlags(&modified, &read_only);
    EXPECT_TRUE(modified);
    EXPECT_FALSE(read_only);
    document->GetFlags(nullptr, nullptr);
}

TEST(DocumentTest, EveryDocumentIsInTheListWhileItLives)
{
    // Compares addresses and never reads through the wanted pointer, so it can still be asked
    // about a document that is gone.
    auto listed = [](Document* wanted) {
        for (Document* d = Document::First(); d; d = d->Next())
            if (d == wanted)
                return true;
        return false;
    };
    Ref<Document> a = MakeDocument("a");
    Ref<Document> b = MakeDocument("b");
    EXPECT_EQ(Document::First(), b.Get());
    // A plain pointer holds no reference, so the Reset below drops the last one and ends the
    // document.
    Document* raw = a.Get();
    EXPECT_TRUE(listed(raw));
    a.Reset();
    EXPECT_FALSE(listed(raw));
    EXPECT_TRUE(listed(b.Get()));
}

TEST(DocumentRingTest, EntriesFormARingAndLeaveItWhenReleased)
{
    TempDir dir;
    Ref<Document> a = MakeDocument("a", "/x/a");
    Ref<Document> b = MakeDocument("b", "/x/b");
    Ref<Document> c = MakeDocument("c", "/x/c");
    // A null first argument starts a new ring. Passing an entry puts the new one after it, which
    // gives a, b, c and then a again.
    DocumentEntry* ea = ring::Create(nullptr, a.Get());
    DocumentEntry* eb = ring::Create(ea, b.Get());
    DocumentEntry* ec = ring::Create(eb, c.Get());
    EXPECT_EQ(ring::Next(ea), eb);
    EXPECT_EQ(ring::Next(ec), ea);
    EXPECT_EQ(ring::Previous(ea), ec);
    EXPECT_EQ(ring::FindByName(eb, "/x/a"), ea);
    EXPECT_EQ(ring::FindByName(eb, "/X/A"), nullptr);  // names on disk compare exactly
    EXPECT_EQ(ea->width_extent, 1u);
    ring::AddRef(eb);
    EXPECT_EQ(ring::Release(eb), eb);  // still referenced
    // The extra reference kept the entry through the first Release. This one is the last, so the
    // entry leaves the ring and its successor comes back. Releasing the only entry returns null,
    // as the end of the test shows.
    EXPECT_EQ(ring::Release(eb), ec);
    EXPECT_EQ(ring::Next(ea), ec);
    EXPECT_EQ(ring::Release(ea), ec);
    EXPECT_EQ(ring::Next(ec), ec);
    EXPECT_EQ(ring::Release(ec), nullptr);
    // One reference is left, the test's own: the entry gave up its hold on the document when it
    // went.
    EXPECT_EQ(b->RefCount(), 1u);
}

TEST(DocumentRingTest, AViewRingShowsSwitchesAndClosesDocuments)
{
    Ref<Document> a = MakeDocument("a", "/x/a");
    Ref<Document> b = MakeDocument("b", "/x/b");
    Ref<Document> c = MakeDocument("c", "/x/c");
    DocumentRing ring;
    EXPECT_EQ(ring.CurrentDocument(), nullptr);
    ASSERT_TRUE(ring.Show(a.Get()));
    ASSERT_TRUE(ring.Show(b.Get()));
    // Steps back from b to a, so that the next Show has an entry behind the shown one and must
    // insert between the two.
    ring.ShowPrevious();
    ASSERT_TRUE(ring.Show(c.Get()));  // after the shown one: a, c, b
    EXPECT_EQ(ring.After(a.Get()), c.Get());
    EXPECT_EQ(ring.After(c.Get()), b.Get());
    ring.ShowNext();
    EXPECT_EQ(ring.CurrentDocument(), b.Get());
    EXPECT_TRUE(ring.SelectByName("/x/a"));
    EXPECT_FALSE(ring.SelectByName("/x/none"));
    // Closing a shows its successor c and drops the ring's reference to a, which leaves the test's
    // own.
    ring.CloseCurrent();
    EXPECT_EQ(ring.CurrentDocument(), c.Get());
    EXPECT_EQ(a->RefCount(), 1u);
    EXPECT_EQ(ring.After(a.Get()), nullptr);
}

}  // namespace
}  // namespace tsl
