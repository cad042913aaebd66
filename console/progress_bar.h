// Progress bar: one row of filled cells (full blocks, medium shade under
// "ForceMono") and spaces in the progress colour; it never takes keys.
#pragma once

#include <cstdint>

#include "console/text_control.h"
#include "foundation/object.h"

namespace tsl {

// Filled cells of a bar `width` wide for position of total, never more than
// the width (a total below 2 counts as 2 with the position doubled).
std::int32_t ProgressFill(std::int32_t width, std::uint64_t total, std::uint64_t position);

class ProgressBar final : public Object<TextControl> {
public:
    Interface* Query(const char* name) override;
    void Set(std::uint64_t total, std::uint64_t position);
    std::int32_t Filled() const { return filled_; }

    void Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;

private:
    friend Ref<ProgressBar> CreateProgressBar(TextWindow*, std::int32_t, std::int32_t, std::int32_t);
    ProgressBar() = default;

    std::int32_t filled_ = 0;  // 0 .. width
};

Ref<ProgressBar> CreateProgressBar(TextWindow* parent, std::int32_t x, std::int32_t y, std::int32_t width);

}  // namespace tsl
