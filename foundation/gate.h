// A re-entrant lock for editor code that must keep something across a
// blocking call (the run token alone is given up there).
//
// Gates are used under the run token: the token guards the gate's fields,
// and a waiting thread gives the token up while it waits. Waiters are served
// first come, first served; ownership passes to the first waiter that wants
// it when the owner leaves for the last time, so the gate is never taken by
// a thread that arrives in between.
#pragma once

#include <cstdint>

#include "foundation/run_token.h"

namespace tsl {

// A waiting thread's entry in a gate's list; it lives on the waiter's stack.
struct GateWaiter {
    char signature[4];  // "GTBK" while it is in the list
    GateWaiter* next;
    ThreadRecord* thread;
    bool wants_ownership;
};

class Gate {
public:
    Gate();
    ~Gate();
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    // A gate on the heap, or none when memory is short.
    static Gate* Create();
    static void Destroy(Gate* gate);

    // Takes the gate (again, when the caller owns it already), waiting up to
    // `timeout_ms` for its owner to leave. Returns whether the caller owns it.
    bool Enter(std::uint32_t timeout_ms = kInfinite);
    // Undoes one Enter; the last one hands the gate to the first waiter that
    // wants it. Ignored unless the caller owns the gate.
    void Leave();
    // Waits up to `timeout_ms` until the owner leaves, without taking the
    // gate. True at once when the gate is free; false for its owner.
    bool AwaitRelease(std::uint32_t timeout_ms);

    ThreadRecord* Owner() const { return owner_; }
    int Depth() const { return depth_; }
    int WaiterCount() const;

private:
    bool WaitInList(bool wants_ownership, std::uint32_t timeout_ms);
    void Unlink(GateWaiter* block);

    char signature_[4];  // "GATE" while the gate is live
    ThreadRecord* owner_ = nullptr;
    int depth_ = 0;
    GateWaiter* first_ = nullptr;
    GateWaiter* last_ = nullptr;
};

}  // namespace tsl
