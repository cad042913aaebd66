// Item storage and the case-blind halving search.
#include "console/item_list.h"

#include <cstring>
#include <new>

#include "foundation/strings.h"

namespace tsl {
namespace {

// <0, 0 or >0 as item (n bytes) sorts before, equal to or after text.
int CompareItem(const char* item, std::size_t n, const char* text, std::size_t* common)
{
    // Both ends are tested in one place, because the item has no NUL and only n bounds it, while
    // text ends at its NUL. "abc" against "ab" stops at i = 2 and returns 'c' - 0, above 0; "ab"
    // against "abc" stops at 2 as well and returns -1. *common is 2 both times.
    std::size_t i = 0;
    for (;; ++i) {
        unsigned char a = i < n ? AsciiLower(static_cast<unsigned char>(item[i])) : 0;
        unsigned char b = AsciiLower(static_cast<unsigned char>(text[i]));
        if (i >= n || a != b || b == 0) {
            if (common)
                *common = i;
            if (i >= n)
                return b == 0 ? 0 : -1;
            return static_cast<int>(a) - static_cast<int>(b);
        }
    }
}

}  // namespace

ItemList::~ItemList()
{
    delete[] text_;
    delete[] entries_;
}

// Both blocks stay allocated for the next fill. A pointer got from Item before this may see its
// bytes overwritten by a later Insert.
void ItemList::Clear()
{
    count_ = 0;
    text_used_ = 0;
}

// Capacities double, so 65 entries after 64 give room for 128. Each block is replaced only once
// its copy is complete: a failure leaves the contents as they were, even if the entry array has
// already grown.
bool ItemList::Reserve(std::size_t entries, std::size_t bytes)
{
    if (entries > capacity_) {
        std::size_t capacity = capacity_ ? capacity_ * 2 : 64;
        while (capacity < entries)
            capacity *= 2;
        Entry* grown = new (std::nothrow) Entry[capacity];
        if (!grown)
            return false;
        if (count_)
            std::memcpy(grown, entries_, count_ * sizeof(Entry));
        delete[] entries_;
        entries_ = grown;
        capacity_ = capacity;
    }
    if (bytes > text_capacity_) {
        std::size_t capacity = text_capacity_ ? text_capacity_ * 2 : 4096;
        while (capacity < bytes)
            capacity *= 2;
        char* grown = new (std::nothrow) char[capacity];
        if (!grown)
            return false;
        if (text_used_)
            std::memcpy(grown, text_, text_used_);
        delete[] text_;
        text_ = grown;
        text_capacity_ = capacity;
    }
    return true;
}

bool ItemList::Insert(std::size_t index, const char* text)
{
    if (!text)
        text = "";
    std::size_t length = std::strlen(text);
    // Offsets and lengths are stored in 32 bits. Testing the length alone first keeps the sum from
    // wrapping.
    if (length > UINT32_MAX || text_used_ + length > UINT32_MAX)
        return false;
    // The last step that can fail; nothing in the list has changed yet.
    if (!Reserve(count_ + 1, text_used_ + length))
        return false;
    if (index > count_)
        index = count_;
    // Text goes to the end of the block whatever the index, and only the entries shift. Inserting
    // "b" before a lone "a" gives the entries {1, 1}, {0, 1}.
    std::memcpy(text_ + text_used_, text, length);
    std::memmove(entries_ + index + 1, entries_ + index, (count_ - index) * sizeof(Entry));
    entries_[index] = {static_cast<std::uint32_t>(text_used_), static_cast<std::uint32_t>(length)};
    text_used_ += length;
    ++count_;
    return true;
}

const char* ItemList::Item(std::size_t index, std::size_t* length) const
{
    if (index >= count_) {
        if (length)
            *length = 0;
        return nullptr;
    }
    if (length)
        *length = entries_[index].length;
    return text_ + entries_[index].offset;
}

void ItemList::CopyItem(std::size_t index, char* buffer, std::size_t size) const
{
    if (!buffer || size == 0)
        return;
    std::size_t length = 0;
    const char* item = Item(index, &length);
    // Leaves room for the NUL: with size 4, "hello" is stored as "hel".
    if (length > size - 1)
        length = size - 1;
    if (item)
        std::memcpy(buffer, item, length);
    buffer[length] = 0;
}

std::int64_t ItemList::Find(std::size_t from, std::size_t to, const char* text, std::size_t* matched) const
{
    if (!text)
        text = "";
    if (to > count_)
        to = count_;
    if (matched)
        *matched = 0;
    // Items before low are less than text, those from high on are not. For "ant", "Bee", "cat" and
    // "b", middle 1 sets high to 1, then middle 0 sets low to 1; the result is 1 with *matched 1.
    std::size_t low = from;
    std::size_t high = to;
    while (low < high) {
        std::size_t middle = low + (high - low) / 2;
        if (CompareItem(text_ + entries_[middle].offset, entries_[middle].length, text, nullptr) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    // Also taken for an empty range, where from is not below to; *matched stays 0.
    if (low >= to)
        return -1;
    CompareItem(text_ + entries_[low].offset, entries_[low].length, text, matched);
    return static_cast<std::int64_t>(low);
}

}  // namespace tsl
