// List: one item per row from the top index, the selected one in the
// selection colour, with its own vertical scroll bar. Up, Down, Page Up,
// Page Down, Home and End move the selection; Enter and a double click
// activate it. With style 0x100 typed characters go to the dialog's edit
// line (the first one before the list in the tab ring).
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/item_list.h"
#include "console/scroll_bar.h"
#include "console/text_control.h"
#include "foundation/object.h"

namespace tsl {

inline constexpr std::uint32_t kListTypingToEdit = 0x100;

class ListBox;

// Not referenced by the list; it must outlive it.
class ListBoxListener {
public:
    virtual void SelectionChanged(ListBox* list) = 0;
    virtual void Activated(ListBox* list) = 0;

protected:
    ~ListBoxListener() = default;
};

class ListBox final : public Object<TextControl>, private ScrollBarListener {
public:
    Interface* Query(const char* name) override;
    void Clear();
    // Inserts before `index` (cut to the count); false without memory.
    bool InsertItem(std::size_t index, const char* text);
    // See ItemList::Find.
    std::int64_t FindItem(std::size_t from, std::size_t to, const char* text, std::size_t* matched) const
    {
        return items_.Find(from, to, text, matched);
    }
    // Selects the item (cut to the items), scrolls it into view and tells
    // the listener.
    void Select(std::int64_t index);
    // Copies the selected item; returns its index, -1 for none.
    std::int64_t GetSelected(char* buffer, std::size_t size) const;
    std::size_t Count() const { return items_.Count(); }
    std::int64_t TopIndex() const { return top_; }
    ScrollBar* Bar() const { return bar_.Get(); }

    bool Created(TextWindow* window) override;
    void Closed() override;
    void Key(const KeyStroke& stroke) override;
    void Mouse(const PointerEvent& pointer) override;
    void Resized(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    void Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;

private:
    friend Ref<ListBox> CreateListBox(TextWindow*, ListBoxListener*, std::int32_t, std::int32_t, std::int32_t,
                                      std::int32_t, std::uint32_t);
    explicit ListBox(std::uint32_t style) { SetControlStyle(style); }

    void ThumbMoved(ScrollBar* bar, std::uint64_t position) override;
    void LineBack(ScrollBar*) override { ScrollTo(top_ - 1); }
    void LineForward(ScrollBar*) override { ScrollTo(top_ + 1); }
    void PageBack(ScrollBar*) override { ScrollTo(top_ - Rows()); }
    void PageForward(ScrollBar*) override { ScrollTo(top_ + Rows()); }
    void ToStart(ScrollBar*) override { ScrollTo(0); }
    void ToEnd(ScrollBar*) override { ScrollTo(static_cast<std::int64_t>(items_.Count())); }

    std::int64_t Rows() const;
    void ScrollTo(std::int64_t top);
    void UpdateBar();
    void PlaceCursor();

    ListBoxListener* listener_ = nullptr;
    ItemList items_;
    std::int64_t selected_ = -1;  // -1 none, else < count
    std::int64_t top_ = 0;  // first row shown, 0 .. max(0, count - rows)
    Ref<ScrollBar> bar_;
};

Ref<ListBox> CreateListBox(TextWindow* parent, ListBoxListener* listener, std::int32_t x, std::int32_t y,
                           std::int32_t width, std::int32_t height, std::uint32_t style);

}  // namespace tsl
