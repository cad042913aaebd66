// A quick macro that opened files by a pattern, with the real file
// commands: the pattern is recorded, not the files it matched, so a replay
// opens what matches then.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/edit_view.h"
#include "tests/editor/document_support.h"
#include "tests/editor/document_view.h"
#include "tests/support/temp_dir.h"

namespace tsl {
namespace {

using Strings = std::vector<std::string>;

TEST(QuickMacroFiles, AReplayedWildcardOpenMatchesAgain)
{
    test::TempDir dir;
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    Ref<Config> config = test::ConfigFromText(dir, "");
    Ref<test::DocumentView> view = test::DocumentView::Create(config.Get());
    ASSERT_TRUE(view);
    EditView* edit = view->edit_view.Get();
    dir.WriteFile("a.txt", "a");
    dir.WriteFile("b.txt", "b");

    edit->QueueCommand(FindCommand("QuickMacroRecord"));
    ASSERT_TRUE(edit->Queue(FindCommand("OpenFile"), "*.txt"));
    edit->QueueCommand(FindCommand("QuickMacroRecord"));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(view->calls, (Strings{"Refresh", "ShowDocument(" + (dir / "a.txt") + ")",
                                    "ShowDocument(" + (dir / "b.txt") + ")", "Refresh"}));
    // The expanded opens are not recorded.
    EXPECT_EQ(edit->QuickMacroCount(), 1u);

    dir.WriteFile("c.txt", "c");
    view->calls.clear();
    edit->QueueCommand(FindCommand("QuickMacroPlay"));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(view->calls, Strings{"ShowDocument(" + (dir / "c.txt") + ")"});
    EXPECT_EQ(view->Names().size(), 3u);
    EXPECT_TRUE(view->errors.empty());
    view->Shutdown();
}

}  // namespace
}  // namespace tsl
