// The items of a list control: short texts kept in one growing text block
// with an array of {offset, length} entries in list order, so that adding
// many items costs few allocations and a sorted list is searched by halving.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/heap.h"

namespace tsl {

class ItemList {
public:
    ItemList() = default;
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;

    void Clear();
    // Inserts `text` (up to its NUL) before item `index` (cut to the count);
    // false without memory.
    bool Insert(std::size_t index, const char* text);
    std::size_t Count() const { return entries_.Size() / sizeof(Entry); }
    // The item's text (not NUL-terminated) and its length; none outside.
    const char* Item(std::size_t index, std::size_t* length) const;
    // Copies an item, cut to size - 1 characters and NUL-terminated.
    void CopyItem(std::size_t index, char* buffer, std::size_t size) const;

    // In the items from .. to - 1 of a list sorted without letter case, the
    // first that is not less than `text` (letter case ignored), or -1 when
    // every one is less; *matched (may be null) is the number of leading
    // characters it shares with `text`.
    std::int64_t Find(std::size_t from, std::size_t to, const char* text, std::size_t* matched) const;

private:
    struct Entry {
        std::uint32_t offset;
        std::uint32_t length;
    };

    const Entry& At(std::size_t index) const { return reinterpret_cast<const Entry*>(entries_.Data())[index]; }
    const char* TextOf(const Entry& entry) const { return text_.Chars() + entry.offset; }

    GrowBuffer text_;  // the items' texts one after the other, at most UINT32_MAX bytes
    GrowBuffer entries_;  // Entry records in list order, each within text_
};

}  // namespace tsl
