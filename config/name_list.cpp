// Name lists over one buffer of names, and chains of lists.
#include "config/name_list.h"

#include <cstring>
#include <new>
#include <utility>

#include "foundation/strings.h"

namespace tsl {

namespace {

// Collects names into one buffer, each followed by a NUL, and hands them out one at a time.
// NameBuilder fills the buffer and Make moves it into a BufferNameList, which walks it by
// position; ChainNameLists puts up to three lists behind one another as a single list.
class BufferNameList final : public Object<NameList> {
public:
    explicit BufferNameList(GrowBuffer names) : names_(std::move(names)) {}

    void Reset() override { position_ = 0; }
    bool Next(char* buffer, std::size_t size) override
    {
        if (position_ >= names_.Size())
            return false;
        const char* name = names_.Chars() + position_;
        std::size_t n = std::strlen(name);
        // Steps over the name and its NUL, even when the caller's buffer is missing or cuts the
        // name short. An empty name takes one byte and still counts as an entry.
        position_ += n + 1;
        if (buffer && size > 0)
            BoundedCopy(buffer, size, name);
        return true;
    }

private:
    GrowBuffer names_;
    std::size_t position_ = 0;
};

class ChainedNameList final : public Object<NameList> {
public:
    // The lists may be null and are not rewound here: the chain goes on from wherever each one
    // stands.
    ChainedNameList(NameList* first, NameList* second, NameList* third)
        : lists_{Ref<NameList>::Share(first), Ref<NameList>::Share(second), Ref<NameList>::Share(third)}
    {
    }

    void Reset() override
    {
        current_ = 0;
        for (auto& list : lists_) {
            if (list)
                list->Reset();
        }
    }
    bool Next(char* buffer, std::size_t size) override
    {
        // `current_` stays on a list until it runs out; after the third, calls keep failing until
        // Reset.
        for (; current_ < 3; ++current_) {
            if (lists_[current_] && lists_[current_]->Next(buffer, size))
                return true;
        }
        return false;
    }

private:
    Ref<NameList> lists_[3];
    int current_ = 0;
};

}  // namespace

bool NameBuilder::Add(const char* name, std::size_t length)
{
    if (failed_)
        return false;
    std::size_t need = names_.Size() + length + 1;
    // Grow in steps with slack so that a long list does not reallocate per name.
    if ((need > names_.Capacity() && !names_.Reserve(need + 401)) || !names_.Append(name, length) ||
        !names_.Append("", 1)) {
        // One failure drops the names gathered so far and sticks, so Make returns null rather than
        // a list with gaps.
        names_.Reset();
        failed_ = true;
        return false;
    }
    return true;
}

Ref<NameList> NameBuilder::Make()
{
    if (failed_)
        return nullptr;
    auto list = Ref<NameList>::Adopt(new (std::nothrow) BufferNameList(std::move(names_)));
    if (!list)
        return nullptr;
    // Leaves the builder empty after its names have moved into the list.
    names_.Reset();
    return list;
}

Ref<NameList> ChainNameLists(NameList* first, NameList* second, NameList* third)
{
    return Ref<NameList>::Adopt(new (std::nothrow) ChainedNameList(first, second, third));
}

}  // namespace tsl
