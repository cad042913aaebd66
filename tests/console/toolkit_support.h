// Helpers for toolkit tests: a headless console of a chosen size, reading
// the cell grid back as text, a recording window client, and posting events.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_store.h"
#include "console/console_driver.h"
#include "console/event_loop.h"
#include "console/painter.h"
#include "console/text_screen.h"
#include "console/text_window.h"

namespace tsl::test {

// The characters of one grid row.
inline std::string Row(std::int32_t y)
{
    std::int32_t width = 0;
    ConGetSize(&width, nullptr);
    std::string row;
    for (std::int32_t x = 0; x < width; ++x)
        row += static_cast<char>(ConGetCell(x, y).character);
    return row;
}

// A part of one row.
inline std::string Cells(std::int32_t x, std::int32_t y, std::int32_t n) { return Row(y).substr(x, n); }

inline std::uint16_t AttributeAt(std::int32_t x, std::int32_t y) { return ConGetCell(x, y).attribute; }

inline ConsoleEvent KeyEvent(std::uint8_t key, std::uint32_t flags = 0, std::uint8_t character = 0)
{
    ConsoleEvent e;
    e.kind = kConEventKey;
    e.key.state = flags;
    e.key.virtual_key = key;
    e.key.character = character;
    return e;
}

inline ConsoleEvent MouseEvent(std::int16_t x, std::int16_t y, std::uint8_t changed, std::uint8_t down,
                               std::uint32_t flags = 0)
{
    ConsoleEvent e;
    e.kind = kConEventMouse;
    e.mouse.state = flags;
    e.mouse.column = x;
    e.mouse.row = y;
    e.mouse.changed = changed;
    e.mouse.down = down;
    if (changed && (changed & down) == 0)
        e.mouse.state |= kKeyReleased;
    return e;
}

inline void Post(const ConsoleEvent& e) { ASSERT_TRUE(ConPostEvent(&e)); }

// A key press and its release.
inline void Type(std::uint8_t key, std::uint32_t flags = 0, std::uint8_t character = 0)
{
    Post(KeyEvent(key, flags, character));
    Post(KeyEvent(key, flags | kKeyReleased, 0));
}

inline void TypeText(const char* text)
{
    for (const char* p = text; *p; ++p) {
        char c = *p;
        std::uint8_t key = (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : static_cast<std::uint8_t>(c);
        Type(key, 0, static_cast<std::uint8_t>(c));
    }
}

inline void Click(std::int16_t x, std::int16_t y, std::uint32_t flags = 0)
{
    Post(MouseEvent(x, y, kMouseButtonLeft, kMouseButtonLeft, flags));
    Post(MouseEvent(x, y, kMouseButtonLeft, 0, flags));
}

inline void Pump() { ASSERT_TRUE(RunPendingEvents()); }

// Closes whatever windows a test left and lets the loop drop the screen.
inline void CloseAllWindows()
{
    for (int i = 0; i < 100; ++i) {
        Ref<TextWindow> screen = GetScreen();
        if (!screen)
            return;
        Ref<TextWindow> front = screen->GetFrontChild();
        if (!front)
            break;
        front->Close();
    }
    RunPendingEvents();
}

// A headless console for one test, with an in-memory configuration.
class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override { Open(40, 12); }
    void TearDown() override
    {
        CloseAllWindows();
        EXPECT_FALSE(GetScreen()) << "the screen outlived its windows";
        ConShutdown();
    }
    void Open(std::int32_t width, std::int32_t height)
    {
        ConShutdown();
        ASSERT_TRUE(ConOpenHeadless({}, width, height));
        store_ = ConfigStore::MakeMemory();
        config_ = Config::FromLayers(store_.Get(), nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(config_);
    }
    void Set(const char* key, const char* value) { store_->SetString(nullptr, key, nullptr, value); }

    Ref<ConfigStore> store_;
    Ref<Config> config_;
};

}  // namespace tsl::test
