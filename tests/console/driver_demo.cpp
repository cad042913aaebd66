// Manual check of the console driver in a real terminal (not a product
// program): shows every event it decodes; F10 or closing the terminal ends.
//   build/tests/console_driver_demo
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console_driver.h"

namespace {

using namespace tsl;

constexpr int kLines = 40;
std::string lines[kLines];
// Slots 0 to count - 1 are in use, oldest first; count never exceeds kLines.
int count = 0;

void Add(const std::string& line)
{
    // When full, the lines move down one slot and the oldest is lost. Lowering count to 39 makes
    // the store below land in the last slot instead of past the array.
    if (count == kLines) {
        for (int i = 1; i < kLines; ++i)
            lines[i - 1] = lines[i];
        --count;
    }
    lines[count++] = line;
}

void Paint()
{
    // Asked for at each paint, so the picture after a resize event uses the new size.
    std::int32_t w, h;
    ConGetSize(&w, &h);
    ConFill(0, 0, w, h, ' ', 0x1F);
    char title[128];
    std::snprintf(title, sizeof title, " driver demo %dx%d - F10 ends - events newest last ", w, h);
    ConFill(0, 0, w, 1, kConDoubleHorizontal, 0x4E);
    ConText(2, 0, title, kConTextToNul, 0x4F);
    // Row 0 holds the title and the last row the cursor, which leaves h - 2 rows. With h = 24 and
    // 40 lines, 22 are shown: lines[18] to lines[39] on rows 1 to 22. A height below 2 draws none.
    const int shown = count < h - 2 ? count : h - 2;
    for (int i = 0; i < shown; ++i) {
        const std::string& line = lines[count - shown + i];
        ConText(1, 1 + i, line.c_str(), static_cast<std::int32_t>(line.size()), i == shown - 1 ? 0x1E : 0x17);
    }
    // The pieces go row by row from the top left, with the centre left out.
    static const int frame[8] = {kConTopLeft, kConHorizontal, kConTopRight, kConVertical,
                                 kConVertical, kConBottomLeft, kConHorizontal, kConBottomRight};
    if (w > 30)
        ConFrame(w - 22, h - 6, 20, 5, frame, 0x7F, 0x78);
    ConText(w - 20, h - 4, "\x01\x02\x03 glyphs \xb0\xb1\xb2", kConTextToNul, 0x70);
    ConSetCursor(1, h - 1, kConCursorBlock);
    ConFlush();
}

}  // namespace

int main()
{
    if (!ConOpen({})) {
        std::fprintf(stderr, "no terminal\n");
        return 1;
    }
    ConSetTitle("driver demo");
    Paint();
    for (;;) {
        ConsoleEvent e;
        // A wait without a time limit may still return no event; the loop then simply waits again.
        if (!ConWaitEvent(kConWaitForever, &e))
            continue;
        char text[200];
        switch (e.kind) {
        case kConEventKey:
            std::snprintf(text, sizeof text, "key   vk %02X flags %04X char %02X %c", e.key.virtual_key, e.key.state,
                          e.key.character, e.key.character >= 32 && e.key.character < 127 ? e.key.character : ' ');
            // Function key codes are consecutive, so this is F10.
            if (e.key.virtual_key == kVkF1 + 9)
                return 0;
            break;
        case kConEventMouse:
            std::snprintf(text, sizeof text, "mouse col %d row %d changed %X down %X flags %04X", e.mouse.column,
                          e.mouse.row, e.mouse.changed, e.mouse.down, e.mouse.state);
            break;
        case kConEventResize:
            std::snprintf(text, sizeof text, "resize %d x %d", e.resize.width, e.resize.height);
            break;
        case kConEventPaste:
            // The pasted bytes are copied by size into a string to get a terminator, and at most
            // 40 are shown. An empty paste never touches the pointer.
            std::snprintf(text, sizeof text, "paste %u bytes flags %04X: %.40s", e.paste.size, e.paste.flags,
                          e.paste.size ? std::string(reinterpret_cast<const char*>(e.paste.bytes), e.paste.size).c_str() : "");
            break;
        case kConEventClose:
            return 0;
        default:
            continue;
        }
        Add(text);
        Paint();
    }
}
