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

void ItemList::Clear()
{
    text_.Clear();
    entries_.Clear();
}

bool ItemList::Insert(std::size_t index, const char* text)
{
    if (!text)
        text = "";
    const std::size_t length = std::strlen(text);
    const std::size_t offset = text_.Size();
    if (length > UINT32_MAX || offset + length > UINT32_MAX)
        return false;
    const Entry entry{static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length)};
    // Room first (growing by doubling), so that nothing changes on failure.
    if (!entries_.ReserveMore(sizeof entry, 64 * sizeof entry) || !text_.ReserveMore(length, 4096))
        return false;
    if (index > Count())
        index = Count();
    if (!text_.Append(text, length) || !entries_.Splice(index * sizeof entry, 0, &entry, sizeof entry)) {
        text_.SetSize(offset);
        return false;
    }
    return true;
}

const char* ItemList::Item(std::size_t index, std::size_t* length) const
{
    if (index >= Count()) {
        if (length)
            *length = 0;
        return nullptr;
    }
    if (length)
        *length = At(index).length;
    return TextOf(At(index));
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
    if (to > Count())
        to = Count();
    if (matched)
        *matched = 0;
    std::size_t low = from;
    std::size_t high = to;
    while (low < high) {
        std::size_t middle = low + (high - low) / 2;
        if (CompareItem(TextOf(At(middle)), At(middle).length, text, nullptr) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    if (low >= to)
        return -1;
    CompareItem(TextOf(At(low)), At(low).length, text, matched);
    return static_cast<std::int64_t>(low);
}

}  // namespace tsl
