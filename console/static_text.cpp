// Static text painting and fitting.
#include "console/static_text.h"

#include <cstring>

#include "config/config_value.h"
#include "console/painter.h"
#include "console/text_screen.h"
#include "console/text_wrap.h"

namespace tsl {

// Shows a text wrapped at the control's width, with an optional highlighted letter and centring.
// Creation stores the text before the window is made; Fit counts the wrapped lines and grows the
// control, and Paint wraps the text afresh each time, so no line breaks are kept between calls.
Ref<StaticText> CreateStaticText(TextWindow* parent, const char* text, std::int32_t x, std::int32_t y,
                                 std::int32_t width, std::int32_t height, std::uint32_t style)
{
    Ref<StaticText> control = Ref<StaticText>::Adopt(new (std::nothrow) StaticText(style));
    if (!control)
        return nullptr;
    control->SetText(text);
    if (!control->Create(parent, x, y, width, height, 0))
        return nullptr;
    return control;
}

Interface* StaticText::Query(const char* name)
{
    if (std::strcmp(name, "TWIN_TEXT") == 0 || std::strcmp(name, "TWIN_CONTROL") == 0)
        return Hand<TextControl>(this);
    if (std::strcmp(name, "TWIN") == 0 && Window())
        return Hand(Window());
    return nullptr;
}

void StaticText::SetNumber(std::uint64_t value)
{
    char text[kValueTextSize];
    FormatValue(value, 0, text, sizeof text);
    SetText(text);
}

void StaticText::Fit()
{
    const std::int32_t width = Width();
    const std::size_t lines = CountWrappedLines(Text(), TextLength(), width);
    // Never shrinks the control; a text of 10000 lines or more leaves the height as it is.
    if (lines > static_cast<std::size_t>(Height()) && lines < 10000)
        Grow(width, static_cast<std::int32_t>(lines));
}

void StaticText::Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    const ToolkitColors& colors = GetToolkitColors();
    painter->Fill(x, y, width, height, ' ', colors.face);
    // Wraps at the control's width, not the painted rectangle's, so a partial repaint breaks the
    // lines at the same places.
    const std::int32_t field = Width();
    if (field < 1)
        return;
    const char* text = Text();
    const std::int32_t hot = HotKeyPosition();
    const bool centred = (ControlStyle() & kStaticCentred) != 0;
    std::int32_t row = 0;
    WrapText(text, TextLength(), field, [&](const WrappedLine& line) {
        // Rows above y still have to be wrapped to find the later breaks; the first row below the
        // rectangle ends the work.
        if (row >= y + height)
            return false;
        const std::int32_t length = Painter::LabelColumns(text + line.start, line.length);
        // An odd spare column goes to the right: 9 columns in a field of 32 start at column 11.
        const std::int32_t column = centred ? (field - length) / 2 : 0;
        painter->Label(column, row, text + line.start, line.length, colors.face, 0x3FFFFFFF);
        // The hot key is an index into the whole text, so only the line holding it paints the
        // letter again, over the label.
        if (hot >= 0 && static_cast<std::size_t>(hot) >= line.start &&
            static_cast<std::size_t>(hot) < line.start + line.length)
            painter->Text(column + Painter::LabelColumns(text + line.start, static_cast<std::size_t>(hot) - line.start),
                          row, text + hot, 1, colors.hot_key);
        ++row;
        return true;
    });
}

}  // namespace tsl
