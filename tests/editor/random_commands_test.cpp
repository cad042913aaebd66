// Seeded random runs of movement, selection and editing commands through the
// headless view, checked after every command against a plain model of the
// lines, the cursor and the selection; then Undo all the way back to the original bytes and Redo
// forward again to the final ones.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "editor/edit_view.h"
#include "tests/editor/command_rows.h"

namespace tsl {
namespace {

// The model: lines of letters and spaces (no tabs), trailing space kept,
// soft tabs, line feeds; the cursor, and a stream selection from the anchor
// when `selecting`.
struct Model {
    // Holds at least one line once the test has filled it: deleting joins lines but keeps the
    // first of them. The line number stays a valid index, which Current relies on.
    std::vector<std::string> lines;
    std::uint64_t line = 0;
    // May lie beyond the end of the line, in virtual space. The line is filled up with spaces when
    // text is put there, not when the cursor moves there.
    std::uint64_t column = 0;
    std::uint64_t anchor_line = 0;
    std::uint64_t anchor_column = 0;
    bool selecting = false;

    std::string& Current() { return lines[line]; }
    std::uint64_t Length(std::uint64_t l) const { return lines[l].size(); }
    std::string Bytes() const
    {
        std::string all;
        // Line feeds go between lines, not after the last, so a text ending in a line feed has an
        // empty last line: "a" and "" give "a\n".
        for (std::size_t i = 0; i < lines.size(); ++i)
            all += lines[i] + (i + 1 < lines.size() ? "\n" : "");
        return all;
    }
    CursorState State() const
    {
        // The anchor is part of the comparison even without a selection, which is why moves and
        // edits that shift the cursor end in Plain.
        return {test::P(line, column), test::P(anchor_line, anchor_column),
                selecting ? kSelectStream : kSelectNone};
    }
    static std::uint64_t Indentation(const std::string& s)
    {
        std::size_t n = s.find_first_not_of(' ');
        // A line of blanks alone has indentation 0, so Delete drops none of its blanks when it
        // joins that line.
        return n == std::string::npos ? 0 : n;
    }

    // Drops the selection: the anchor follows the cursor.
    void Plain()
    {
        selecting = false;
        anchor_line = line;
        anchor_column = column;
    }
    // A selecting move: starts a selection at the cursor if there is none.
    void Select()
    {
        // Sets the anchor before the move; a selection that already exists keeps its anchor.
        if (!selecting)
            Plain();
        selecting = true;
    }
    bool HasSelection() const
    {
        return selecting && (line != anchor_line || column != anchor_column);
    }
    // Deletes the selection; the cursor goes to its start.
    void DeleteSelection()
    {
        std::uint64_t l1 = anchor_line, c1 = anchor_column, l2 = line, c2 = column;
        if (l1 > l2 || (l1 == l2 && c1 > c2)) {
            std::swap(l1, l2);
            std::swap(c1, c2);
        }
        std::string left = lines[l1];
        // A selection that starts in virtual space leaves the spaces up to its start: "ab" cut
        // from column 4 becomes "ab  " before the remaining text is joined.
        if (c1 > left.size())
            left.append(c1 - left.size(), ' ');
        left.erase(c1);
        // Copied before the lines are erased. An end in virtual space is cut back to the line's
        // length and leaves nothing to join.
        const std::string right = lines[l2].substr(std::min<std::uint64_t>(c2, Length(l2)));
        // Removes the lines after the first up to the last one; on a single line the range is
        // empty.
        lines.erase(lines.begin() + static_cast<long>(l1) + 1,
                    lines.begin() + static_cast<long>(l2) + 1);
        lines[l1] = left + right;
        line = l1;
        column = c1;
        Plain();
    }

    void Insert(const std::string& text)
    {
        if (HasSelection())
            DeleteSelection();
        std::string& s = Current();
        if (column > s.size())
            s.append(column - s.size(), ' ');
        std::string rest = s.substr(column);
        s.erase(column);
        std::size_t start = 0;
        for (;;) {
            std::size_t nl = text.find('\n', start);
            lines[line] += text.substr(start, nl == std::string::npos ? nl : nl - start);
            if (nl == std::string::npos)
                break;
            lines.insert(lines.begin() + static_cast<long>(line) + 1, "");
            ++line;
            start = nl + 1;
        }
        column = lines[line].size();
        lines[line] += rest;
        Plain();
    }
    void Delete()
    {
        if (HasSelection()) {
            DeleteSelection();
            return;
        }
        std::string& s = Current();
        if (column < s.size()) {
            s.erase(column, 1);
            return;
        }
        if (line + 1 >= lines.size())
            return;
        const std::string next = lines[line + 1];
        const std::uint64_t drop = std::min<std::uint64_t>(column, Indentation(next));
        lines.erase(lines.begin() + static_cast<long>(line) + 1);
        lines[line].resize(column, ' ');  // from virtual space: blanks up to the cursor
        lines[line] += next.substr(drop);
    }
    void Backspace()
    {
        if (HasSelection()) {
            DeleteSelection();
            return;
        }
        if (column > 0) {
            if (column <= Length(line))
                Current().erase(column - 1, 1);
            --column;
            Plain();
            return;
        }
        if (line == 0)
            return;
        const std::uint64_t end = Length(line - 1);
        lines[line - 1] += lines[line];
        lines.erase(lines.begin() + static_cast<long>(line));
        --line;
        column = end;
        Plain();
    }
};

struct Step {
    test::Commands command;
    // Applies the command to the model.
    std::function<void(Model&)> apply;
};

std::string Letters(std::mt19937& random, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>('a' + random() % 26);
    return s;
}

// A plain move (`select` false) drops the selection, a selecting one
// starts or extends it.
Step MoveStep(const char* name, bool select, std::function<void(Model&)> move)
{
    // The order matters: a selecting move fixes the anchor before the cursor moves, a plain one
    // brings the anchor along afterwards.
    return {{name}, [select, move](Model& x) {
                if (select)
                    x.Select();
                move(x);
                if (!select)
                    x.Plain();
            }};
}

Step RandomStep(std::mt19937& random, const Model& m)
{
    const auto up = [](Model& x) { x.line -= x.line > 0; };
    const auto down = [](Model& x) { x.line += x.line + 1 < x.lines.size(); };
    const auto left = [](Model& x) { x.column -= x.column > 0; };
    // No bound at the line's end, so the runs also reach virtual space.
    const auto right = [](Model& x) { ++x.column; };
    switch (random() % 16) {
    case 0:
        return MoveStep("MoveUp", false, up);
    case 1:
        return MoveStep("MoveDown", false, down);
    case 2:
        return MoveStep("MoveLeft", false, left);
    case 3:
        return MoveStep("MoveRight", false, right);
    case 4:
        return MoveStep("MoveEnd", false, [](Model& x) { x.column = x.Length(x.line); });
    case 5: {
        // Can be one past the last line, to cover the clamp; the column, up to 11, may lie in
        // virtual space.
        const std::uint64_t l = random() % (m.lines.size() + 1);
        const std::uint64_t c = random() % 12;
        return {{"MoveAbs", {std::to_string(l), std::to_string(c)}}, [l, c](Model& x) {
                    x.line = std::min<std::uint64_t>(l, x.lines.size() - 1);
                    x.column = c;
                    x.Plain();
                }};
    }
    case 6:
    case 7: {
        std::string s = Letters(random, 1 + random() % 3);
        if (random() % 4 == 0)
            s += "\n" + Letters(random, random() % 3);
        // The blank goes in the middle, or in front of a single letter, which gives lines new
        // indentation.
        if (random() % 5 == 0)
            s.insert(s.size() / 2, " ");
        return {{"Insert", {s}}, [s](Model& x) { x.Insert(s); }};
    }
    case 8:
        return {{"Delete"}, [](Model& x) { x.Delete(); }};
    case 9:
    case 10:
        return {{"Backspace"}, [](Model& x) { x.Backspace(); }};
    case 11:
        return MoveStep("MoveSelectRight", true, right);
    case 12:
        return MoveStep("MoveSelectLeft", true, left);
    case 13:
        return MoveStep("MoveSelectDown", true, down);
    case 14:
        return MoveStep("MoveSelectUp", true, up);
    default:
        return MoveStep("MoveHome", false, [](Model& x) { x.column = 0; });
    }
}

class RandomCommands : public test::CommandFixture {};

TEST_F(RandomCommands, MatchAPlainModelAndUndoAllTheWayBack)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // mt19937 gives the same numbers for a seed on any platform, and the steps use them
        // through plain remainders, so a failing seed can be run again.
        std::mt19937 random(seed);
        Model model;
        model.lines = {"first line", "  second", "", "last"};
        const std::string original = model.Bytes();
        Start(original, test::Caret(0, 0), test::kSoftKeep);
        // Where the cursor stood before the first change: Undo of the first
        // step brings it back there.
        CursorState first_edit = State();
        bool changed = false;
        for (int i = 0; i < 150; ++i) {
            // Drawn from the model as it stands before the command, since MoveAbs picks its line
            // from the current number of lines.
            const Step step = RandomStep(random, model);
            std::string trace = step.command.name;
            for (const std::string& a : step.command.args)
                trace += "|" + a;
            SCOPED_TRACE("command " + std::to_string(i) + " " + trace);
            const CursorState before = State();
            ASSERT_TRUE(test::QueueCommand(edit, step.command));
            ASSERT_TRUE(view->RunUntilIdle());
            step.apply(model);
            // Later steps build on this text, so the test stops at the first difference, and the
            // trace names the command.
            ASSERT_EQ(Bytes(), model.Bytes());
            if (!changed && Bytes() != original) {
                changed = true;
                first_edit = before;
            }
            ASSERT_EQ(State(), model.State());
        }
        const std::string final_bytes = Bytes();
        const CursorState final_state = State();

        // More Undos than there were commands take everything back (the
        // extra ones do nothing); as many Redos bring it all again.
        for (int i = 0; i < 160; ++i)
            ASSERT_TRUE(test::QueueCommand(edit, {"Undo"}));
        ASSERT_TRUE(view->RunUntilIdle());
        EXPECT_EQ(Bytes(), original);
        EXPECT_EQ(State(), first_edit);
        for (int i = 0; i < 160; ++i)
            ASSERT_TRUE(test::QueueCommand(edit, {"Redo"}));
        ASSERT_TRUE(view->RunUntilIdle());
        EXPECT_EQ(Bytes(), final_bytes);
        EXPECT_EQ(State(), final_state);
        EXPECT_EQ(view->errors, std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace tsl
