// NameList: an enumerator of names (sections or keys), a snapshot taken when
// the list is made.
#pragma once

#include "foundation/heap.h"
#include <cstddef>

#include "foundation/object.h"

namespace tsl {

class NameList : public Interface {
public:
    // Back to the first name.
    virtual void Reset() = 0;
    // Copies the next name (at most size - 1 bytes and a NUL) and moves on;
    // false at the end. A null buffer or size 0 skips a name.
    virtual bool Next(char* buffer, std::size_t size) = 0;

protected:
    ~NameList() = default;
};

// Collects NUL-terminated names laid end to end. Add fails (and the builder
// drops everything) when memory runs out.
class NameBuilder {
public:
    NameBuilder() = default;
    NameBuilder(const NameBuilder&) = delete;
    NameBuilder& operator=(const NameBuilder&) = delete;

    bool Add(const char* name, std::size_t length);
    bool Failed() const { return failed_; }
    // A list owning the names collected so far; none when adding failed or
    // memory runs out.
    Ref<NameList> Make();

private:
    GrowBuffer names_;  // names, each followed by a NUL
    bool failed_ = false;
};

// A list that gives the names of `first`, then `second`, then `third`; any
// of them may be none.
Ref<NameList> ChainNameLists(NameList* first, NameList* second, NameList* third);

}  // namespace tsl
