// The view contract: rows of ring, cursor and scroll calls that every view
// runs through, each followed by what GetCursor and GetVisibleRange must
// answer. A front end's test supplies a ContractSubject (how to make its view
// and let it settle) and calls RunViewContract; the headless test view and
// the console view run the same rows, and a new front end passes them before
// anything else.
//
// The page: once a contract document is shown, a view's text area is
// kContractRows by kContractColumns cells. The documents have
// kContractLines lines, each kContractLineLength columns long (wider than
// the page, so a front end with scroll bars shows both).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/document.h"
#include "editor/edit_text.h"
#include "editor/front_end.h"
#include "foundation/object.h"
#include "foundation/units.h"
#include "tests/support/position_printing.h"

namespace tsl::test {

inline constexpr std::uint64_t kContractRows = 10;
inline constexpr std::uint64_t kContractColumns = 40;
inline constexpr std::uint64_t kContractLines = 100;
inline constexpr std::uint64_t kContractLineLength = 60;
inline constexpr int kContractDocuments = 3;

// How a test makes and drives its view.
class ContractSubject {
public:
    virtual ~ContractSubject() = default;
    // A new view that shows nothing yet; it lives until Finish.
    virtual View* Start() = 0;
    // Lets the view finish what the last call started (a front end's
    // painting and layout); called after every step.
    virtual void Settle() {}
    virtual void Finish() = 0;
    // The configuration the contract's documents are made with.
    virtual Configuration* DocumentConfig() = 0;
};

enum class ContractCall {
    kShowDocument,  // document: which of the contract's documents
    kCloseDocument,
    kNextDocument,
    kPreviousDocument,
    kSetCursor,  // cursor, anchor, mode, follow
    kScroll,     // lines, columns
    kScrollCursorToTop,
    kScrollCursorToCenter,
    kScrollCursorToBottom,
};

struct ContractStep {
    ContractCall call;
    int document = 0;
    Position cursor{};
    Position anchor{};
    SelectionMode mode = SelectionMode::kNone;
    bool follow = false;
    std::int64_t lines = 0;
    std::int64_t columns = 0;
    // After the call: the shown document (-1 none), GetCursor's answers, and
    // the first visible line and column (the range spans the page from
    // there; with nothing shown only its start is checked).
    int shown = -1;
    Position expect_cursor{};
    Position expect_anchor{};
    SelectionMode expect_mode = SelectionMode::kNone;
    Line top{};
    Column left{};
};

struct ContractRow {
    const char* name;
    std::vector<ContractStep> steps;
};

namespace contract {

constexpr Position At(std::uint64_t line, std::uint64_t column) { return {Line{line}, Column{column}}; }

// What a step expects, written after the call: shown document, cursor,
// anchor and mode, top line and left column.
struct After {
    int shown;
    Position cursor;
    Line top;
    Column left = Column{0};
    Position anchor = cursor;
    SelectionMode mode = SelectionMode::kNone;
};

inline ContractStep With(ContractStep step, const After& after)
{
    step.shown = after.shown;
    step.expect_cursor = after.cursor;
    step.expect_anchor = after.anchor;
    step.expect_mode = after.mode;
    step.top = after.top;
    step.left = after.left;
    return step;
}
inline ContractStep Show(int document, const After& after)
{
    ContractStep s{ContractCall::kShowDocument};
    s.document = document;
    return With(s, after);
}
inline ContractStep Close(const After& after) { return With({ContractCall::kCloseDocument}, after); }
inline ContractStep Next(const After& after) { return With({ContractCall::kNextDocument}, after); }
inline ContractStep Previous(const After& after) { return With({ContractCall::kPreviousDocument}, after); }
// The cursor to `cursor` with no selection.
inline ContractStep Move(Position cursor, bool follow, const After& after)
{
    ContractStep s{ContractCall::kSetCursor};
    s.cursor = s.anchor = cursor;
    s.follow = follow;
    return With(s, after);
}
inline ContractStep Set(Position cursor, Position anchor, SelectionMode mode, const After& after)
{
    ContractStep s{ContractCall::kSetCursor};
    s.cursor = cursor;
    s.anchor = anchor;
    s.mode = mode;
    return With(s, after);
}
inline ContractStep Scroll(std::int64_t lines, std::int64_t columns, const After& after)
{
    ContractStep s{ContractCall::kScroll};
    s.lines = lines;
    s.columns = columns;
    return With(s, after);
}
inline ContractStep CursorTo(ContractCall call, const After& after) { return With({call}, after); }

}  // namespace contract

// The rows every view runs.
inline std::vector<ContractRow> ViewContractRows()
{
    using namespace contract;
    const Line last_top{kContractLines - kContractRows};
    return {
        {"a shown document starts at its top", {Show(0, {0, At(0, 0), Line{0}})}},
        {"without a document the cursor is not stored",
         {Move(At(3, 3), false, {-1, At(0, 0), Line{0}}), Show(0, {0, At(0, 0), Line{0}})}},
        {"keep values keep the stored parts",
         {Show(0, {0, At(0, 0), Line{0}}),
          Set(At(5, 7), At(2, 1), SelectionMode::kStream,
              {0, At(5, 7), Line{0}, Column{0}, At(2, 1), SelectionMode::kStream}),
          Set(Position{Line::Max(), Column{3}}, Position{Line{4}, Column::Max()}, kKeepMode,
              {0, At(5, 3), Line{0}, Column{0}, At(4, 1), SelectionMode::kStream}),
          Set(kKeepPosition, kKeepPosition, SelectionMode::kNone, {0, At(5, 3), Line{0}, Column{0}, At(4, 1)})}},
        {"a cursor off the page scrolls it as little as it takes",
         {Show(0, {0, At(0, 0), Line{0}}), Move(At(25, 0), false, {0, At(25, 0), Line{16}}),
          Move(At(20, 0), false, {0, At(20, 0), Line{16}}), Move(At(3, 0), false, {0, At(3, 0), Line{3}}),
          Move(At(99, 0), false, {0, At(99, 0), last_top})}},
        {"follow moves the view with the cursor, not past the last page",
         {Show(0, {0, At(0, 0), Line{0}}), Move(At(5, 0), false, {0, At(5, 0), Line{0}}),
          Move(At(8, 0), true, {0, At(8, 0), Line{3}}), Move(At(2, 0), true, {0, At(2, 0), Line{0}}),
          Move(At(95, 0), false, {0, At(95, 0), Line{86}}), Move(At(99, 0), true, {0, At(99, 0), last_top})}},
        {"a cursor past the right edge scrolls the columns",
         {Show(0, {0, At(0, 0), Line{0}}), Move(At(0, 45), false, {0, At(0, 45), Line{0}, Column{6}}),
          Move(At(0, 20), false, {0, At(0, 20), Line{0}, Column{6}}),
          Move(At(0, 2), false, {0, At(0, 2), Line{0}, Column{2}})}},
        {"scrolling never moves the cursor and stops at both ends",
         {Show(0, {0, At(0, 0), Line{0}}), Move(At(5, 2), false, {0, At(5, 2), Line{0}}),
          Scroll(3, 0, {0, At(5, 2), Line{3}}), Scroll(-10, 0, {0, At(5, 2), Line{0}}),
          Scroll(kScrollToEnd, 0, {0, At(5, 2), last_top}), Scroll(-1, 0, {0, At(5, 2), last_top - 1}),
          Scroll(500, 0, {0, At(5, 2), last_top}), Scroll(kScrollToStart, 0, {0, At(5, 2), Line{0}}),
          Scroll(0, 4, {0, At(5, 2), Line{0}, Column{4}}), Scroll(0, -9, {0, At(5, 2), Line{0}, Column{0}})}},
        {"the cursor's line to the top, the centre and the bottom",
         {Show(0, {0, At(0, 0), Line{0}}), Move(At(50, 1), false, {0, At(50, 1), Line{41}}),
          CursorTo(ContractCall::kScrollCursorToTop, {0, At(50, 1), Line{50}}),
          CursorTo(ContractCall::kScrollCursorToCenter, {0, At(50, 1), Line{45}}),
          CursorTo(ContractCall::kScrollCursorToBottom, {0, At(50, 1), Line{41}}),
          Move(At(2, 1), false, {0, At(2, 1), Line{2}}),
          CursorTo(ContractCall::kScrollCursorToCenter, {0, At(2, 1), Line{0}}),
          Move(At(98, 1), false, {0, At(98, 1), Line{89}}),
          CursorTo(ContractCall::kScrollCursorToTop, {0, At(98, 1), last_top})}},
        {"each document keeps its cursor, selection and scroll position",
         {Show(0, {0, At(0, 0), Line{0}}),
          Set(At(30, 4), At(28, 0), SelectionMode::kLine,
              {0, At(30, 4), Line{21}, Column{0}, At(28, 0), SelectionMode::kLine}),
          Show(1, {1, At(0, 0), Line{0}}), Move(At(7, 1), false, {1, At(7, 1), Line{0}}),
          Previous({0, At(30, 4), Line{21}, Column{0}, At(28, 0), SelectionMode::kLine}),
          Next({1, At(7, 1), Line{0}})}},
        {"next and previous go round the ring in the order documents were added after the shown one",
         {Show(0, {0, At(0, 0), Line{0}}), Show(1, {1, At(0, 0), Line{0}}), Previous({0, At(0, 0), Line{0}}),
          Show(2, {2, At(0, 0), Line{0}}), Next({1, At(0, 0), Line{0}}), Next({0, At(0, 0), Line{0}}),
          Previous({1, At(0, 0), Line{0}}), Previous({2, At(0, 0), Line{0}})}},
        {"closing shows the next document; the last close shows none",
         {Show(0, {0, At(0, 0), Line{0}}), Show(1, {1, At(0, 0), Line{0}}),
          Move(At(40, 0), false, {1, At(40, 0), Line{31}}), Show(2, {2, At(0, 0), Line{0}}),
          Close({0, At(0, 0), Line{0}}), Close({1, At(40, 0), Line{31}}), Close({-1, At(0, 0), Line{0}}),
          Close({-1, At(0, 0), Line{0}})}},
    };
}

// Documents of the contract: kContractLines lines of kContractLineLength
// characters, the first ones naming their document ("doc 1 line 7 ...").
inline Ref<Document> MakeContractDocument(Configuration* config, int index)
{
    Ref<Document> document = Document::Make(config);
    Ref<EditText> text = EditText::Create();
    if (!document || !text)
        return nullptr;
    std::string all;
    for (std::uint64_t line = 0; line < kContractLines; ++line) {
        std::string row = "doc " + std::to_string(index) + " line " + std::to_string(line) + " ";
        row.resize(kContractLineLength, '.');
        all += row;
        if (line + 1 < kContractLines)
            all += "\n";
    }
    if (!text->InsertText(Position{}, all.c_str()))
        return nullptr;
    document->SetText(text);
    return document;
}

inline void RunViewContract(ContractSubject* subject, const std::vector<ContractRow>& rows = ViewContractRows())
{
    for (const ContractRow& row : rows) {
        SCOPED_TRACE(row.name);
        View* view = subject->Start();
        ASSERT_TRUE(view);
        Ref<Document> documents[kContractDocuments];
        for (int i = 0; i < kContractDocuments; ++i) {
            documents[i] = MakeContractDocument(subject->DocumentConfig(), i);
            ASSERT_TRUE(documents[i]);
        }
        subject->Settle();
        int number = 0;
        for (const ContractStep& step : row.steps) {
            SCOPED_TRACE("step " + std::to_string(++number));
            switch (step.call) {
            case ContractCall::kShowDocument:
                ASSERT_TRUE(view->ShowDocument(documents[step.document].Get()));
                break;
            case ContractCall::kCloseDocument:
                view->CloseDocument();
                break;
            case ContractCall::kNextDocument:
                view->NextDocument();
                break;
            case ContractCall::kPreviousDocument:
                view->PreviousDocument();
                break;
            case ContractCall::kSetCursor:
                view->SetCursor(step.cursor, step.anchor, step.mode, step.follow);
                break;
            case ContractCall::kScroll:
                view->Scroll(step.lines, step.columns);
                break;
            case ContractCall::kScrollCursorToTop:
                view->ScrollCursorToTop();
                break;
            case ContractCall::kScrollCursorToCenter:
                view->ScrollCursorToCenter();
                break;
            case ContractCall::kScrollCursorToBottom:
                view->ScrollCursorToBottom();
                break;
            }
            subject->Settle();
            // The shown document, known by its text (every view answers
            // "TEXTSTREAM").
            Ref<EditText> shown = QueryAs<EditText>(view, kTextStreamName);
            int shown_index = -1;
            for (int i = 0; i < kContractDocuments; ++i) {
                if (shown && shown.Get() == documents[i]->Text())
                    shown_index = i;
            }
            EXPECT_EQ(shown_index, step.shown);
            Position cursor;
            Position anchor;
            const SelectionMode mode = view->GetCursor(&cursor, &anchor);
            EXPECT_EQ(cursor, step.expect_cursor);
            EXPECT_EQ(anchor, step.expect_anchor);
            EXPECT_EQ(mode, step.expect_mode);
            const Range visible = view->GetVisibleRange();
            EXPECT_EQ(visible.begin, (Position{step.top, step.left}));
            if (step.shown >= 0) {
                EXPECT_EQ(visible.end,
                          (Position{step.top + (kContractRows - 1), step.left + (kContractColumns - 1)}));
            }
        }
        subject->Finish();
    }
}

}  // namespace tsl::test
