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

// Drives an EditView through a TestView: commands are looked up by name, queued with string
// arguments and run against a text and cursor state set beforehand. CheckCommandRows does this for
// a table, giving each row a new view and comparing bytes, cursor state and errors once the view
// is idle. CommandFixture keeps one view for tests that work in steps; there Start must come
// before the view is used.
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
    // The last number gets no newline: Lines(3) gives "0\n1\n2", and Lines(0) an empty string.
    for (int i = 0; i < n; ++i)
        s += std::to_string(i) + (i + 1 < n ? "\n" : "");
    return s;
}

inline bool QueueCommand(EditView* edit, const Commands& c)
{
    const CommandRecord* record = FindCommand(c.name);
    EXPECT_NE(record, nullptr) << c.name;
    // EXPECT_NE does not stop the function, and ASSERT_NE cannot be used where a bool is returned,
    // so a null record is turned away here.
    if (record == nullptr)
        return false;
    std::vector<const char*> args;
    for (const std::string& a : c.args)
        args.push_back(a.c_str());
    return edit->QueueArgs(record, args.data(), args.size());
}

class CommandFixture : public ::testing::Test {
protected:
    void TearDown() override { End(); }
    void End()
    {
        // The view is null before the first Start and after an End, so TearDown may follow either.
        if (view)
            view->Shutdown();
        view = nullptr;
    }
    // A new view showing `bytes` with the cursor state.
    void Start(const std::string& bytes, const CursorState& state, const TextSetup& setup = kHard)
    {
        End();
        view = TestView::Create();
        ASSERT_TRUE(view);
        edit = view->edit_view.Get();
        view->text = MakeText(bytes, setup);
        ASSERT_TRUE(view->text);
        Put(state);
    }
    void Put(const CursorState& s)
    {
        view->cursor = s.cursor;
        view->anchor = s.anchor;
        view->mode = s.mode;
    }
    CursorState State() const { return {view->cursor, view->anchor, view->mode}; }
    std::string Bytes() const { return test::Bytes(view->text.Get()); }

    PrivateClipboard clipboard;
    Ref<TestView> view;
    // Not owned: view holds the reference, and Start sets this anew with each view.
    EditView* edit = nullptr;
};

inline void CheckCommandRows(const std::vector<CommandRow>& rows)
{
    // Created once outside the loop, so it is not renewed between rows as the view is.
    PrivateClipboard clipboard;
    for (const CommandRow& row : rows) {
        SCOPED_TRACE(row.name);
        Ref<TestView> view = TestView::Create();
        ASSERT_TRUE(view);
        view->text = MakeText(row.text, row.setup);
        ASSERT_TRUE(view->text);
        view->cursor = row.from.cursor;
        view->anchor = row.from.anchor;
        view->mode = row.from.mode;
        view->caret = row.caret;
        for (const Commands& c : row.commands)
            ASSERT_TRUE(QueueCommand(view->edit_view.Get(), c)) << c.name;
        // The whole row is queued before this call, so only the state after its last command is
        // compared.
        ASSERT_TRUE(view->RunUntilIdle());
        EXPECT_EQ(test::Bytes(view->text.Get()), row.after);
        EXPECT_EQ((CursorState{view->cursor, view->anchor, view->mode}), row.to);
        EXPECT_EQ(view->errors, std::vector<std::string>{});
        view->Shutdown();
    }
}

}  // namespace tsl::test
