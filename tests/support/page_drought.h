// Page memory that runs out: while a PageDrought lives, the page store gets
// no more chunks, and every free page but `left` is taken, so the (left +
// 1)-th page allocation fails. Everything goes back at the end.
#pragma once

#include <cstddef>
#include <vector>

#include "foundation/page_store.h"

namespace tsl::test {

class PageDrought {
public:
    explicit PageDrought(std::size_t left = 0)
    {
        previous_ = pages::SetChunkHeap({[](std::size_t) -> void* { return nullptr; },
                                         [](void*, std::size_t) {}});
        while (pages::Handle h = pages::Allocate())
            held_.push_back(h);
        for (; left > 0 && !held_.empty(); --left) {
            pages::Free(held_.back());
            held_.pop_back();
        }
    }
    ~PageDrought()
    {
        for (pages::Handle h : held_)
            pages::Free(h);
        pages::SetChunkHeap(previous_);
    }
    PageDrought(const PageDrought&) = delete;
    PageDrought& operator=(const PageDrought&) = delete;

private:
    pages::ChunkHeap previous_;
    std::vector<pages::Handle> held_;
};

}  // namespace tsl::test
