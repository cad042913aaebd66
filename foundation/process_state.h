// The one rule for process-wide state: it lives as long as the process and
// is never freed. Objects may still reach it during static destruction (a
// document released by another static's destructor), from a thread that
// outlives main, and while a fatal fault is handled; the system takes the
// memory back when the process ends.
//
// Such state is constant-initialised where it can be (constinit, no
// destructor to run), held in NeverDestroyed when its type has a destructor,
// or taken from the heap on first use and kept. Nothing registers a
// destructor or an atexit routine to free it.
#pragma once

#include <new>
#include <utility>

namespace tsl {

// Holds a T that is made with the holder and whose destructor never runs.
template <class T>
class NeverDestroyed {
public:
    template <class... Args>
    explicit NeverDestroyed(Args&&... args)
    {
        new (&storage_.value) T(std::forward<Args>(args)...);
    }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;
    ~NeverDestroyed() = default;

    T& Get() { return storage_.value; }

private:
    union Storage {
        Storage() {}
        ~Storage() {}
        T value;
    } storage_;
};

}  // namespace tsl
