// Seeded random runs of movement and editing commands through the headless
// view, checked after every command against a plain model of the lines and
// the cursor; then Undo all the way back to the original bytes and Redo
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
// soft tabs, line feeds.
struct Model {
    std::vector<std::string> lines;
    std::uint64_t line = 0;
    std::uint64_t column = 0;

    std::string& Current() { return lines[line]; }
    std::uint64_t Length(std::uint64_t l) const { return lines[l].size(); }
    std::string Bytes() const
    {
        std::string all;
        for (std::size_t i = 0; i < lines.size(); ++i)
            all += lines[i] + (i + 1 < lines.size() ? "\n" : "");
        return all;
    }
    static std::uint64_t Indentation(const std::string& s)
    {
        std::size_t n = s.find_first_not_of(' ');
        return n == std::string::npos ? 0 : n;
    }

    void Insert(const std::string& text)
    {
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
    }
    void Delete()
    {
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
        lines[line] += next.substr(drop);
        column = std::min<std::uint64_t>(column, Length(line) - (next.size() - drop));
    }
    void Backspace()
    {
        if (column > 0) {
            if (column <= Length(line))
                Current().erase(column - 1, 1);
            --column;
            return;
        }
        if (line == 0)
            return;
        const std::uint64_t end = Length(line - 1);
        lines[line - 1] += lines[line];
        lines.erase(lines.begin() + static_cast<long>(line));
        --line;
        column = end;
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

Step RandomStep(std::mt19937& random, const Model& m)
{
    switch (random() % 12) {
    case 0:
        return {{"MoveUp"}, [](Model& x) { x.line -= x.line > 0; }};
    case 1:
        return {{"MoveDown"}, [](Model& x) { x.line += x.line + 1 < x.lines.size(); }};
    case 2:
        return {{"MoveLeft"}, [](Model& x) { x.column -= x.column > 0; }};
    case 3:
        return {{"MoveRight"}, [](Model& x) { ++x.column; }};
    case 4:
        return {{"MoveEnd"}, [](Model& x) { x.column = x.Length(x.line); }};
    case 5: {
        const std::uint64_t l = random() % (m.lines.size() + 1);
        const std::uint64_t c = random() % 12;
        return {{"MoveAbs", {std::to_string(l), std::to_string(c)}}, [l, c](Model& x) {
                    x.line = std::min<std::uint64_t>(l, x.lines.size() - 1);
                    x.column = c;
                }};
    }
    case 6:
    case 7: {
        std::string s = Letters(random, 1 + random() % 3);
        if (random() % 4 == 0)
            s += "\n" + Letters(random, random() % 3);
        if (random() % 5 == 0)
            s.insert(s.size() / 2, " ");
        return {{"Insert", {s}}, [s](Model& x) { x.Insert(s); }};
    }
    case 8:
        return {{"Delete"}, [](Model& x) { x.Delete(); }};
    case 9:
    case 10:
        return {{"Backspace"}, [](Model& x) { x.Backspace(); }};
    default:
        return {{"MoveHome"}, [](Model& x) { x.column = 0; }};
    }
}

class RandomCommands : public test::CommandFixture {};

TEST_F(RandomCommands, MatchAPlainModelAndUndoAllTheWayBack)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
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
            const Step step = RandomStep(random, model);
            std::string trace = step.command.name;
            for (const std::string& a : step.command.args)
                trace += "|" + a;
            SCOPED_TRACE("command " + std::to_string(i) + " " + trace);
            const CursorState before = State();
            ASSERT_TRUE(test::QueueCommand(edit, step.command));
            ASSERT_TRUE(view->RunUntilIdle());
            step.apply(model);
            ASSERT_EQ(Bytes(), model.Bytes());
            if (!changed && Bytes() != original) {
                changed = true;
                first_edit = before;
            }
            ASSERT_EQ(State(), test::Caret(model.line, model.column));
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
