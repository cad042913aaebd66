// Window placement: the settings of a window number over the unnamed
// section, written back without the position where windows cannot be
// placed, a minimised window opening normal, and rectangles pulled into
// the desktop.
#include "windowed/window_placement.h"

#include <gtest/gtest.h>

#include <string>

#include "config/config.h"

namespace tsl {
namespace {

// Checks how a window's placement is read from layered settings, written back and fitted to the
// desktop. The fixture puts one memory store under a Config, so values set by a test, and those
// WritePlacement stores, are what ReadPlacement and Value see next. The rules for the opening
// state and for clamping need no settings and are tested without the fixture.
class WindowPlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store_ = ConfigStore::MakeMemory();
        config_ = Config::FromLayers(nullptr, store_.Get(), nullptr, nullptr, nullptr);
        ASSERT_TRUE(config_);
    }
    // Reads the stored text itself, so a test can tell a missing key, "(none)", from one that
    // ReadPlacement fills with a default.
    std::string Value(const char* section, const char* key)
    {
        char buffer[40] = {};
        if (!config_->GetString(section, key, nullptr, buffer, sizeof buffer))
            return "(none)";
        return buffer;
    }

    Ref<ConfigStore> store_;
    Ref<Config> config_;
};

TEST_F(WindowPlacementTest, AWindowReadsItsSectionOverTheUnnamedOneAndWritesItsOwn)
{
    // Rectangles are x, y, width, height.
    const Placement defaults{kWindowNormal, WindowRect{50, 0, 646, 686}, true};
    ASSERT_TRUE(config_->SetString(nullptr, "WindowMenu", nullptr, "no"));
    ASSERT_TRUE(config_->SetString(nullptr, "WindowWidth", nullptr, "700"));
    ASSERT_TRUE(config_->SetString("Window.2", "WindowX", nullptr, "-20"));
    ASSERT_TRUE(config_->SetString("Window.2", "WindowHeight", nullptr, "5"));  // no window size

    const Placement first = ReadPlacement(config_.Get(), 1, defaults);
    EXPECT_EQ(first.normal, (WindowRect{50, 0, 700, 686}));
    EXPECT_FALSE(first.menu);
    const Placement second = ReadPlacement(config_.Get(), 2, defaults);
    // Each field is resolved by itself: x -20 comes from Window.2, width 700 from the unnamed
    // section, y 0 from the defaults. The height 5 is refused, so the default 686 stands.
    EXPECT_EQ(second.normal, (WindowRect{-20, 0, 700, 686}));

    const Placement closed{kWindowMaximised, WindowRect{10, 20, 300, 200}, true};
    ASSERT_TRUE(WritePlacement(config_.Get(), 2, closed, true));
    EXPECT_EQ(Value("Window.2", "WindowState"), "3");
    EXPECT_EQ(Value("Window.2", "WindowX"), "10");
    EXPECT_EQ(Value("Window.2", "WindowHeight"), "200");
    EXPECT_EQ(Value(nullptr, "WindowWidth"), "700") << "the unnamed section stays";
    const Placement again = ReadPlacement(config_.Get(), 2, defaults);
    EXPECT_EQ(again.state, kWindowMaximised);
    EXPECT_EQ(again.normal, closed.normal);
    // The section's own menu setting, just written, now wins over the "no" in the unnamed section.
    EXPECT_TRUE(again.menu);

    // Where windows cannot be placed the stored position is kept.
    ASSERT_TRUE(WritePlacement(config_.Get(), 2, Placement{kWindowNormal, WindowRect{0, 0, 400, 300}, true}, false));
    // The last argument was false, so x and y stay at 10 and 20 from the earlier write although
    // the rectangle said 0, 0; the size is still updated.
    EXPECT_EQ(Value("Window.2", "WindowX"), "10");
    EXPECT_EQ(Value("Window.2", "WindowY"), "20");
    EXPECT_EQ(Value("Window.2", "WindowWidth"), "400");
    EXPECT_EQ(Value("Window.3", "WindowX"), "(none)");
}

TEST(WindowPlacementRules, AMinimisedWindowOpensNormal)
{
    EXPECT_EQ(OpeningState(kWindowNormal), kWindowNormal);
    EXPECT_EQ(OpeningState(kWindowMinimised), kWindowNormal);
    EXPECT_EQ(OpeningState(kWindowMaximised), kWindowMaximised);
    // Values that are no known state open as normal too, so a damaged setting cannot hide the
    // window.
    EXPECT_EQ(OpeningState(0), kWindowNormal);
    EXPECT_EQ(OpeningState(77), kWindowNormal);
}

TEST(WindowPlacementRules, RectanglesArePulledIntoTheDesktop)
{
    const WindowRect desktop{0, 24, 1024, 744};  // a panel along the top
    // The desktop spans x 0 to 1024 and y 24 to 768. A window too far right moves to 1024 - 600 =
    // 424, and one too far down to 768 - 400 = 368. Size is kept unless it exceeds the desktop;
    // then it is cut to 1024 by 744 and the window starts at the desktop's corner.
    const struct {
        const char* what;
        WindowRect window, expected;
    } cases[] = {
        {"inside", {100, 100, 600, 400}, {100, 100, 600, 400}},
        {"on a monitor to the right that has gone", {1900, 100, 600, 400}, {424, 100, 600, 400}},
        {"above and left", {-300, -50, 600, 400}, {0, 24, 600, 400}},
        {"under the panel", {100, 0, 600, 400}, {100, 24, 600, 400}},
        {"larger than the desktop", {-10, 0, 2000, 1500}, {0, 24, 1024, 744}},
        {"far out of range", {2147483000, 2147483000, 600, 400}, {424, 368, 600, 400}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClampIntoDesktop(c.window, desktop), c.expected) << c.what;
    // No desktop known: the rectangle as it is.
    EXPECT_EQ(ClampIntoDesktop(WindowRect{-5, -5, 10, 10}, WindowRect{}), (WindowRect{-5, -5, 10, 10}));
}

}  // namespace
}  // namespace tsl
