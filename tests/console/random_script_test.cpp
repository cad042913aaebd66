// Random scripts of opening, closing, clicking, typing and moving windows
// and dialogs, nested and overlapping, run under the sanitizers: nothing may
// crash, leak or touch a freed window, and every visible cell is painted by
// the window in front of it.
#include <gtest/gtest.h>

#include <random>

#include "console/check_box.h"
#include "console/edit_line.h"
#include "console/list_box.h"
#include "console/push_button.h"
#include "console/text_dialog.h"
#include "editor/clipboard_kinds.h"
#include "tests/console/dialog_support.h"
#include "tests/console/probe_client.h"
#include "tests/console/toolkit_support.h"

namespace tsl {
namespace {

using test::Probe;

// Builds random piles of windows and dialogs from thirty seeds, 120 steps each, and then compares
// the painted cells with what hit testing reports. Each step draws one action that creates,
// closes, clicks, types, moves, activates or pumps. The vectors of references keep closed windows
// reachable, so later steps also act on them. After the last step the screen is compared cell by
// cell, and all windows are closed before the next seed begins.
class RandomScriptTest : public test::ToolkitTest {};

TEST_F(RandomScriptTest, RandomOpenCloseClickScripts)
{
    // The seed alone starts the generator, and the trace prints it on failure, so a failing script
    // can be run again by itself.
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Gives 0 to n - 1. n must not be 0, because the remainder would divide by zero; that is
        // why the vectors are tested for empty before a draw by size.
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        Ref<Probe> base_probe = MakeRef<Probe>('.');
        Ref<TextWindow> base = TextWindow::Create(nullptr, base_probe.Get(), 0, 0, -1, -1, kWindowTakesKeys,
                                                  config_.Get());
        ASSERT_TRUE(base);
        // Entries stay until the seed ends, even for closed windows.
        std::vector<Ref<Probe>> probes;
        std::vector<Ref<TextWindow>> windows;
        std::vector<Ref<TextDialog>> dialogs;
        std::vector<Ref<test::TestContent>> contents;
        for (int step = 0; step < 120; ++step) {
            // Cases 0 and 1 share a body, so two draws in nine create a window.
            switch (pick(9)) {
            case 0:
            case 1: {
                Ref<Probe> probe = MakeRef<Probe>(static_cast<char>('a' + pick(26)));
                TextWindow* parent = nullptr;
                if (!windows.empty() && pick(2) && !windows.back()->IsClosed())
                    parent = windows[static_cast<std::size_t>(pick(static_cast<int>(windows.size())))].Get();
                // The test above looked only at the newest window, but the draw can land on an
                // older one that has been closed since.
                if (parent && parent->IsClosed())
                    parent = nullptr;
                std::uint32_t style = static_cast<std::uint32_t>(pick(8));
                // Left runs from -5 to 34 and top from -3 to 8, so windows may start outside the
                // screen; width and height may be 0.
                Ref<TextWindow> w = TextWindow::Create(parent, probe.Get(), pick(40) - 5, pick(12) - 3, pick(20),
                                                       pick(8), style);
                if (w) {
                    // About a third of the windows close themselves from inside their own mouse
                    // handler. The handler is stored in the probe, so it holds a plain pointer; a
                    // Ref there would keep the probe alive through itself.
                    if (pick(3) == 0)
                        probe->on_mouse = [p = probe.Get()](std::int32_t, std::int32_t, std::uint8_t c,
                                                            std::uint8_t d) {
                            if ((c & d) && p->window_)
                                p->window_->Close();
                        };
                    windows.push_back(w);
                    probes.push_back(probe);
                }
                break;
            }
            case 2: {
                Ref<test::TestContent> content = MakeRef<test::TestContent>([&](TextDialog*, TextWindow* w) {
                    Ref<EditLine> e = CreateEditLine(w, nullptr, "text", 2, 2, 10, 1, 0, kClipStream);
                    Ref<CheckBox> c = CreateCheckBox(w, nullptr, "&Check", 2, 3, 10, 0);
                    Ref<ListBox> l = CreateListBox(w, nullptr, 2, 4, 10, 3, 0);
                    if (l)
                        for (int i = 0; i < 5; ++i)
                            l->InsertItem(0, "item");
                    Ref<PushButton> b = CreatePushButton(w, nullptr, "&OK", 2, 14, 2, 8, kControlDefault);
                    return e && c && l && b;
                });
                Ref<TextDialog> d = TextDialog::Create(content.Get(), "Dialog", pick(20), pick(6), 24, 8,
                                                       pick(2) ? kWindowModal | kWindowTopmost : kWindowTopmost);
                if (d) {
                    dialogs.push_back(d);
                    contents.push_back(content);
                }
                break;
            }
            case 3:
                if (!windows.empty())
                    windows[static_cast<std::size_t>(pick(static_cast<int>(windows.size())))]->Close();
                break;
            case 4:
                if (!dialogs.empty())
                    dialogs[static_cast<std::size_t>(pick(static_cast<int>(dialogs.size())))]->Close();
                break;
            case 5:
                test::Click(static_cast<std::int16_t>(pick(40)), static_cast<std::int16_t>(pick(12)),
                            pick(4) == 0 ? kMouseDoubleClick : 0);
                break;
            case 6: {
                // Key, Alt and character are drawn independently, so unlikely pairs such as Escape
                // with 'a' come up too.
                static const std::uint8_t keys[] = {kVkTab, kVkEnter, kVkEscape, kVkSpace, 'A', kVkDown};
                test::Type(keys[pick(6)], pick(4) == 0 ? kKeyAlt : 0, pick(2) ? 'a' : 0);
                break;
            }
            case 7:
                if (!windows.empty()) {
                    Ref<TextWindow> w = windows[static_cast<std::size_t>(pick(static_cast<int>(windows.size())))];
                    if (pick(2))
                        w->Move(pick(40) - 5, pick(12) - 3, pick(20), pick(8));
                    else
                        w->Activate();
                }
                break;
            case 8:
                test::Pump();
                break;
            }
        }
        // Pending work is handled before the cells are read.
        test::Pump();
        // Every cell shows the character of the window a hit test finds there.
        for (std::int32_t y = 0; y < 12; ++y) {
            for (std::int32_t x = 0; x < 40; ++x) {
                Ref<TextWindow> hit = HitTest(x, y);
                if (!hit || !hit->Client())
                    continue;
                // Only clients that answer to this name have a fill character to compare; others
                // are skipped. Adopt takes over the reference that Query returned.
                Ref<Interface> probe = Ref<Interface>::Adopt(hit->Query("PROBE"));
                if (!probe)
                    continue;
                Probe* p = static_cast<Probe*>(static_cast<WindowClient*>(probe.Get()));
                EXPECT_EQ(ConGetCell(x, y).character, static_cast<std::uint8_t>(p->FillCharacter()))
                    << x << "," << y;
            }
        }
        // The vectors still hold their references here, yet closing alone must take the screen
        // down, so that the next seed starts from nothing.
        test::CloseAllWindows();
        ASSERT_FALSE(GetScreen());
    }
}

}  // namespace
}  // namespace tsl
