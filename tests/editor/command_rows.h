// Rows of queued commands through the headless view: a text, the cursor
// state and caret shape, the commands with their arguments, and the bytes
// and cursor state after them; and a fixture for tests that drive the view
// step by step.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/command_table.h"
#include "editor/edit_text.h"
#include "editor/edit_view.h"
#include "tests/editor/cursor_support.h"
#include "tests/editor/edit_text_support.h"
#include "tests/support/private_clipboard.h"
#include "tests/support/test_view.h"

namespace tsl::test {

// Drives an editor view without a terminal, by queueing named commands and comparing the text and
// cursor state afterwards. CheckCommandRows does this from a table, with a new view for each row;
// CommandFixture keeps one view open so that a test can act and look in turns. Both need a text
// and a cursor state in place before commands are queued through QueueCommand, and a view is shut
// down before it is dropped.
struct Commands {
    const char* name;
    std::vector<std::string> args = {};
};

struct CommandRow {
    const char* name;
    std::string text;
    CursorState from;
    std::vector<Commands> commands;
    std::string after;
    CursorState to;
    int caret = kCaretInsert;
    TextSetup setup = kHard;
};

// "0\n1\n...": n numbered lines.
inline std::string Lines(int n)
{
    std::string s;
    // The last line gets no line end: Lines(3) is "0\n1\n2", and Lines(0) is empty.
    for (int i = 0; i < n; ++i)
        s += std::to_string(i) + (i + 1 < n ? "\n" : "");
    return s;
}

inline bool QueueCommand(EditView* edit, const Commands& c)
{
    const CommandRecord* record = FindCommand(c.name);
    EXPECT_NE(record, nullptr) << c.name;
    // ASSERT_NE cannot be used in a function that returns a value, so the null case leaves by
    // hand.
    if (record == nullptr)
        return false;
    std::vector<const char*> args;
    // The pointers borrow the strings in c.args, and the array itself lasts only until this
    // function returns.
    for (const std::string& a : c.args)
        args.push_back(a.c_str());
    return edit->QueueArgs(record, args.data(), args.size());
}

class CommandFixture : public ::testing::Test {
protected:
    void TearDown() override { End(); }
    void End()
    {
        if (view)
            view->Shutdown();
        view = nullptr;
    }
    // A new view showing `bytes` with the cursor state.
    void Start(const std::string& bytes, const CursorState& state, const TextSetup& setup = kHard)
    {
        // Ends the previous view first, so one test may call Start several times.
        End();
        view = TestView::Create();
        ASSERT_TRUE(view);
        edit = view->edit_view.Get();
        ASSERT_TRUE(view->SetText(MakeText(bytes, setup)));
        Put(state);
    }
    void Put(const CursorState& s) { view->Place(s.cursor, s.anchor, s.mode); }
    CursorState State() const { return {view->Cursor(), view->Anchor(), view->Mode()}; }
    std::string Bytes() const { return test::Bytes(view->Text()); }

    // Declared before the view, so it is destroyed after it.
    PrivateClipboard clipboard;
    Ref<TestView> view;
    EditView* edit = nullptr;
};

inline void CheckCommandRows(const std::vector<CommandRow>& rows)
{
    PrivateClipboard clipboard;
    for (const CommandRow& row : rows) {
        SCOPED_TRACE(row.name);
        Ref<TestView> view = TestView::Create();
        ASSERT_TRUE(view);
        ASSERT_TRUE(view->SetText(MakeText(row.text, row.setup)));
        view->Place(row.from.cursor, row.from.anchor, row.from.mode);
        view->caret = row.caret;
        // The whole row is queued before anything is run to idle, so only the final state is
        // compared.
        for (const Commands& c : row.commands)
            ASSERT_TRUE(QueueCommand(view->edit_view.Get(), c)) << c.name;
        ASSERT_TRUE(view->RunUntilIdle());
        EXPECT_EQ(test::Bytes(view->Text()), row.after);
        EXPECT_EQ((CursorState{view->Cursor(), view->Anchor(), view->Mode()}), row.to);
        // A reported error fails the row even if text and cursor match, so rows cannot describe
        // commands that are meant to fail.
        EXPECT_EQ(view->errors, std::vector<std::string>{});
        view->Shutdown();
    }
}

}  // namespace tsl::test
