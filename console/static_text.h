// Static text ("TWIN_TEXT"): words wrapped at the width in the face colour,
// an optional hot-key letter (style 0x08), centred lines (style 0x100), and
// Fit, which grows the control to the rows its text needs.
#pragma once

#include <cstdint>

#include "console/text_control.h"
#include "foundation/object.h"

namespace tsl {

inline constexpr std::uint32_t kStaticCentred = 0x100;

class StaticText final : public Object<TextControl> {
public:
    Interface* Query(const char* name) override;
    void SetNumber(std::uint64_t value);
    // Grows the control to as many rows as the wrapped text needs, when
    // that is more than it has.
    void Fit();

    void Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;

private:
    friend Ref<StaticText> CreateStaticText(TextWindow*, const char*, std::int32_t, std::int32_t, std::int32_t,
                                            std::int32_t, std::uint32_t);
    explicit StaticText(std::uint32_t style) { SetControlStyle(style); }
};

Ref<StaticText> CreateStaticText(TextWindow* parent, const char* text, std::int32_t x, std::int32_t y,
                                 std::int32_t width, std::int32_t height, std::uint32_t style);

}  // namespace tsl
