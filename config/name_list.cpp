// Name lists over one buffer of names, and chains of lists.
#include "config/name_list.h"

#include <cstring>
#include <new>

#include "foundation/strings.h"

namespace tsl {

namespace {

class BufferNameList final : public Object<NameList> {
public:
    BufferNameList(char* names, std::size_t length) : names_(names), length_(length) {}
    ~BufferNameList() override { delete[] names_; }

    void Reset() override { position_ = 0; }
    bool Next(char* buffer, std::size_t size) override
    {
        if (position_ >= length_)
            return false;
        const char* name = names_ + position_;
        std::size_t n = std::strlen(name);
        position_ += n + 1;
        if (buffer && size > 0)
            BoundedCopy(buffer, size, name);
        return true;
    }

private:
    char* names_;
    std::size_t length_;
    std::size_t position_ = 0;
};

class ChainedNameList final : public Object<NameList> {
public:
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

NameBuilder::~NameBuilder() { delete[] names_; }

bool NameBuilder::Add(const char* name, std::size_t length)
{
    if (failed_)
        return false;
    std::size_t need = length_ + length + 1;
    if (need > capacity_) {
        // Grow in steps with slack so that a long list does not reallocate per name.
        std::size_t capacity = need + 401;
        char* grown = new (std::nothrow) char[capacity];
        if (!grown) {
            delete[] names_;
            names_ = nullptr;
            length_ = capacity_ = 0;
            failed_ = true;
            return false;
        }
        if (length_)
            std::memcpy(grown, names_, length_);
        delete[] names_;
        names_ = grown;
        capacity_ = capacity;
    }
    if (length)
        std::memcpy(names_ + length_, name, length);
    names_[length_ + length] = '\0';
    length_ = need;
    return true;
}

Ref<NameList> NameBuilder::Make()
{
    if (failed_)
        return nullptr;
    auto list = Ref<NameList>::Adopt(new (std::nothrow) BufferNameList(names_, length_));
    if (!list)
        return nullptr;
    names_ = nullptr;
    length_ = capacity_ = 0;
    return list;
}

Ref<NameList> ChainNameLists(NameList* first, NameList* second, NameList* third)
{
    return Ref<NameList>::Adopt(new (std::nothrow) ChainedNameList(first, second, third));
}

}  // namespace tsl
