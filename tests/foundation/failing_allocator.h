// Replaces the program's allocation functions so that a test can make
// nothrow allocations fail, the way the system's code meets low memory.
// Include in exactly one source file of a test program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace tsl::test {

// Nothrow allocations of at least this many bytes fail (on this thread).
inline thread_local std::size_t nothrow_failure_size = SIZE_MAX;

class FailNothrowAllocations {
public:
    explicit FailNothrowAllocations(std::size_t from) : previous_(nothrow_failure_size)
    {
        nothrow_failure_size = from;
    }
    ~FailNothrowAllocations() { nothrow_failure_size = previous_; }
    FailNothrowAllocations(const FailNothrowAllocations&) = delete;
    FailNothrowAllocations& operator=(const FailNothrowAllocations&) = delete;

private:
    std::size_t previous_;
};

}  // namespace tsl::test

// Every form below allocates with malloc and frees with free, so they match;
// the compiler cannot see that once it inlines them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (size >= tsl::test::nothrow_failure_size)
        return nullptr;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
