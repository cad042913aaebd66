// A window client for toolkit tests: fills its window with one character,
// counts the cells it paints, logs its events and runs optional hooks.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/painter.h"
#include "console/text_window.h"
#include "foundation/object.h"

namespace tsl::test {

class Probe final : public Object<WindowClient> {
public:
    explicit Probe(char fill, std::uint16_t attribute = 0x07) : fill_(fill), attribute_(attribute) {}

    Interface* Query(const char* name) override
    {
        if (std::strcmp(name, "PROBE") == 0)
            return Hand<WindowClient>(this);
        return nullptr;
    }
    bool Created(TextWindow* window) override
    {
        if (fail_create)
            return false;
        window_ = window;
        AddRef();  // held for the window
        return true;
    }
    void Closed() override
    {
        log.push_back("closed");
        window_ = nullptr;
        if (on_closed)
            on_closed();
        Release();
    }
    void Key(const KeyStroke& stroke) override
    {
        log.push_back("key " + std::to_string(stroke.virtual_key) + ((stroke.state & kKeyReleased) ? " up" : ""));
        if (on_key)
            on_key(stroke.virtual_key, stroke.state);
    }
    void Mouse(const PointerEvent& pointer) override
    {
        log.push_back("mouse " + std::to_string(pointer.column) + "," + std::to_string(pointer.row) + " " +
                      std::to_string(pointer.changed) + "/" + std::to_string(pointer.down));
        if (on_mouse)
            on_mouse(pointer.column, pointer.row, pointer.changed, pointer.down);
    }
    void Resized(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override
    {
        log.push_back("resized " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                      std::to_string(h));
    }
    void Timer(std::uint32_t) override
    {
        ++timer_calls;
        if (on_timer)
            on_timer();
    }
    void Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override
    {
        painted += static_cast<long>(w) * h;
        ++paint_calls;
        painter->Fill(x, y, w, h, static_cast<unsigned char>(fill_), attribute_);
        if (on_paint)
            on_paint();
    }
    void Activated() override { log.push_back("activated"); }
    void Deactivated() override { log.push_back("deactivated"); }
    void Paste(const std::uint8_t* bytes, std::uint32_t size, std::uint16_t) override
    {
        log.push_back("paste " + std::string(reinterpret_cast<const char*>(bytes), size));
    }

    bool Has(const std::string& entry) const
    {
        // Compares whole entries: "key 13" does not find "key 13 up".
        for (const std::string& e : log)
            if (e == entry)
                return true;
        return false;
    }

    char FillCharacter() const { return fill_; }

    TextWindow* window_ = nullptr;  // while open; not referenced
    std::vector<std::string> log;
    long painted = 0;
    int paint_calls = 0;
    int timer_calls = 0;
    bool fail_create = false;
    std::function<void(std::uint8_t, std::uint16_t)> on_key;
    std::function<void(std::int32_t, std::int32_t, std::uint8_t, std::uint8_t)> on_mouse;
    std::function<void()> on_paint;
    std::function<void()> on_timer;
    std::function<void()> on_closed;

private:
    char fill_;
    std::uint16_t attribute_;
};

}  // namespace tsl::test
