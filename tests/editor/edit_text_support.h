// Helpers shared by the edit text tests: texts made from bytes with given
// settings (through a real configuration store), the bytes read back, edit
// rows that check the result and that Undo gives back the original bytes and
// Redo the edited ones, and a private clipboard store per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "config/config_section.h"
#include "config/config_store.h"
#include "editor/edit_text.h"
#include "tests/support/position_printing.h"
#include "tests/support/private_clipboard.h"

namespace tsl::test {

struct TextSetup {
    bool hard_tabs = true;
    unsigned tab_size = 4;
    bool strip = true;
    // The "TextEncoding" value; null leaves it unset (8-bit without a
    // front end).
    const char* encoding = nullptr;
};

inline constexpr TextSetup kHard{};
inline constexpr TextSetup kSoft{false, 4, true};
inline constexpr TextSetup kKeep{true, 4, false};  // trailing space kept
inline constexpr TextSetup kSoftKeep{false, 4, false};
inline constexpr TextSetup kUtf8{true, 4, true, "utf8"};
inline constexpr TextSetup kUtf8Keep{true, 4, false, "utf8"};

inline Ref<EditText> MakeText(const std::string& bytes, const TextSetup& setup = kHard)
{
    Ref<EditText> text = EditText::Create();
    if (!text)
        return nullptr;
    text->BeginLoad();
    if (!bytes.empty() && !text->Write(0, bytes.data(), bytes.size()))
        return nullptr;
    text->EndLoad();
    Ref<ConfigStore> store = ConfigStore::MakeMemory();
    store->SetString(nullptr, "UseHardTabs", nullptr, setup.hard_tabs ? "yes" : "no");
    store->SetString(nullptr, "StripTrailingSpace", nullptr, setup.strip ? "yes" : "no");
    store->SetString(nullptr, "TabSize", nullptr, std::to_string(setup.tab_size).c_str());
    if (setup.encoding)
        store->SetString(nullptr, "TextEncoding", nullptr, setup.encoding);
    Ref<ConfigSection> view = MakeConfigSection(store.Get(), nullptr);
    text->ApplySettings(view.Get());
    return text;
}

inline std::string Bytes(EditText* text)
{
    std::string bytes(text->Size(), '\0');
    text->Read(0, bytes.data(), bytes.size());
    return bytes;
}

inline std::string LineText(EditText* text, std::uint64_t line, const char* glyphs = nullptr)
{
    std::string shown(4096, '\0');
    shown.resize(text->DisplayText(tsl::Line{line}, Column{0}, shown.data(), shown.size(), glyphs));
    return shown;
}

// Positions, ranges and cursor records from plain numbers.
inline Position At(std::uint64_t line, std::uint64_t column)
{
    return {tsl::Line{line}, Column{column}};
}
inline Range Between(std::uint64_t first_line, std::uint64_t first_column,
                     std::uint64_t last_line, std::uint64_t end_column)
{
    return {At(first_line, first_column), At(last_line, end_column)};
}
inline CursorRecord Cursor(std::uint64_t line, std::uint64_t column, std::uint8_t mode = 0)
{
    return {mode, At(line, column), At(line, column)};
}

// An operation on a text; `result` is the column (or other number) it
// reports, when it reports one.
using Op = std::function<bool(EditText& text, std::uint64_t* result)>;

inline constexpr std::uint64_t kNoResult = ~std::uint64_t{0} - 1;

struct EditRow {
    const char* name;
    TextSetup setup;
    std::string before;
    Op op;
    std::string after;
    std::uint64_t result = kNoResult;
};

// Runs the row's operation after a checkpoint, checks the bytes and the
// result, then undoes it back to the original bytes and redoes it.
inline void CheckEdit(const EditRow& row)
{
    SCOPED_TRACE(row.name);
    Ref<EditText> text = MakeText(row.before, row.setup);
    ASSERT_TRUE(text);
    ASSERT_TRUE(text->AddCheckpoint(true, Cursor(0, 0)));
    std::uint64_t result = kNoResult;
    EXPECT_TRUE(row.op(*text, &result));
    EXPECT_EQ(Bytes(text.Get()), row.after);
    if (row.result != kNoResult) {
        EXPECT_EQ(result, row.result);
    }

    // As the worker does, every command starts with a checkpoint.
    bool applied = false;
    CursorRecord state;
    ASSERT_TRUE(text->AddCheckpoint(true, Cursor(1, 1)));
    ASSERT_TRUE(text->Undo(&applied, &state));
    EXPECT_EQ(Bytes(text.Get()), row.before) << "after undo";
    if (row.after == row.before)
        return;
    EXPECT_TRUE(applied);
    ASSERT_TRUE(text->AddCheckpoint(true, Cursor(0, 0)));
    ASSERT_TRUE(text->Redo(&applied, &state));
    EXPECT_EQ(Bytes(text.Get()), row.after) << "after redo";
}

inline void CheckEdits(const std::vector<EditRow>& rows)
{
    for (const EditRow& row : rows)
        CheckEdit(row);
}

}  // namespace tsl::test
