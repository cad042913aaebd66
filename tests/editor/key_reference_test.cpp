// The checked-in key-map reference is the one the key map makes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "editor/key_reference.h"

namespace tsl {
namespace {

// Builds the key reference in memory and compares it with the copy in the source tree, byte for
// byte. Append is the sink: it gets the string to grow through the untyped context and returns
// true to ask for more. The last test passes a sink that refuses.
bool Append(void* context, const char* text)
{
    static_cast<std::string*>(context)->append(text);
    return true;
}

std::string Generated()
{
    std::string text;
    EXPECT_TRUE(WriteKeyReference(Append, &text));
    return text;
}

TEST(KeyReference, CheckedInDocumentMatchesTheKeyMap)
{
    // Binary mode keeps the line ends as stored, since the comparison is by bytes.
    std::ifstream file(std::string(TSL_SOURCE_DIR) + "/docs/keys.md", std::ios::binary);
    ASSERT_TRUE(file) << "docs/keys.md is missing: run make keys-doc";
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_TRUE(content.str() == Generated()) << "docs/keys.md differs from the key map: run make keys-doc";
}

TEST(KeyReference, ListsBindingsWithTheirNames)
{
    std::string text = Generated();
    const char* rows[] = {
        "| Ctrl+C | Copy | yes |\n",
        "| F1 | QueryMainMenu | |\n",
        "| Ctrl+\\] | QueryMainMenu | yes |\n",
        "| Ctrl+Ctrl+D | MoveBottom | |\n",
        "| Dbl+Sel+Left | MoveAltSelectLeft | yes |\n",
        "| Ctrl+\\\\ | Abort | yes |\n",
        // Second key set: what each binding replaces.
        "| Ctrl+C | ScrollCursorCenter | yes | Copy |\n",
        "| Home,Home | MovePageHome | | MoveHome |\n",
        "| Alt+V | QueryAbout | yes | |\n",
    };
    for (const char* row : rows)
        EXPECT_NE(text.find(row), std::string::npos) << row;
}

TEST(KeyReference, StopsWhenTheSinkFails)
{
    int calls = 0;
    // Counts first, then compares: calls 1 and 2 return true, call 3 returns false. A count above
    // 3 would mean writing went on after the refusal.
    auto fail_third = [](void* context, const char*) { return ++*static_cast<int*>(context) < 3; };
    EXPECT_FALSE(WriteKeyReference(fail_third, &calls));
    EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace tsl
