// Gates: re-entrant ownership with a first-come, first-served list of
// waiters on their own stacks, woken through the run token's Wait/Wake.
#include "foundation/gate.h"

#include <cstring>
#include <new>

#include "foundation/file_system.h"

namespace tsl {

Gate::Gate() { std::memcpy(signature_, "GATE", 4); }

Gate::~Gate() { std::memset(signature_, 0, sizeof signature_); }

Gate* Gate::Create() { return new (std::nothrow) Gate; }

void Gate::Destroy(Gate* gate) { delete gate; }

int Gate::WaiterCount() const
{
    int count = 0;
    for (GateWaiter* w = first_; w; w = w->next)
        ++count;
    return count;
}

bool Gate::Enter(std::uint32_t timeout_ms)
{
    ThreadRecord* self = CurrentThreadRecord();
    if (!self)
        return false;
    if (!owner_) {
        owner_ = self;
        depth_ = 1;
        return true;
    }
    if (owner_ == self) {
        ++depth_;
        return true;
    }
    if (timeout_ms == 0)
        return false;
    WaitInList(true, timeout_ms);
    return owner_ == self;
}

bool Gate::AwaitRelease(std::uint32_t timeout_ms)
{
    ThreadRecord* self = CurrentThreadRecord();
    if (!self || owner_ == self)
        return false;
    if (!owner_)
        return true;
    if (timeout_ms == 0)
        return false;
    return WaitInList(false, timeout_ms);
}

// Returns whether a Leave took the caller's block out of the list.
bool Gate::WaitInList(bool wants_ownership, std::uint32_t timeout_ms)
{
    GateWaiter block;
    std::memcpy(block.signature, "GTBK", 4);
    block.next = nullptr;
    block.thread = CurrentThreadRecord();
    block.wants_ownership = wants_ownership;
    if (last_)
        last_->next = &block;
    else
        first_ = &block;
    last_ = &block;

    // A Wake from elsewhere can end a wait early; it is put back afterwards
    // so that it still counts for the caller's next Wait.
    int stray_wakes = 0;
    const std::uint64_t deadline = timeout_ms == kInfinite ? 0 : TickCount() + timeout_ms;
    bool handed_over = false;
    for (;;) {
        std::uint32_t wait_ms = timeout_ms;
        if (timeout_ms != kInfinite) {
            std::uint64_t now = TickCount();
            wait_ms = now >= deadline ? 0 : static_cast<std::uint32_t>(deadline - now);
        }
        bool woken = Wait(wait_ms);
        if (std::memcmp(block.signature, "GTBK", 4) != 0) {
            // A Leave handed over as the wait ran out: its Wake is still
            // pending and must not be left for the caller's next Wait.
            if (!woken)
                Wait(kInfinite);
            handed_over = true;
            break;
        }
        if (woken) {
            ++stray_wakes;
            if (timeout_ms == kInfinite || TickCount() < deadline)
                continue;
        }
        Unlink(&block);
        break;
    }
    for (; stray_wakes > 0; --stray_wakes)
        Wake(block.thread);
    return handed_over;
}

void Gate::Unlink(GateWaiter* block)
{
    GateWaiter* previous = nullptr;
    for (GateWaiter* w = first_; w; previous = w, w = w->next) {
        if (w != block)
            continue;
        if (previous)
            previous->next = w->next;
        else
            first_ = w->next;
        if (last_ == w)
            last_ = previous;
        return;
    }
}

void Gate::Leave()
{
    if (!owner_ || owner_ != CurrentThreadRecord())
        return;
    if (--depth_ > 0)
        return;
    owner_ = nullptr;
    while (GateWaiter* block = first_) {
        first_ = block->next;
        if (!first_)
            last_ = nullptr;
        ThreadRecord* thread = block->thread;
        bool owning = block->wants_ownership;
        std::memset(block->signature, 0, sizeof block->signature);
        if (owning) {
            owner_ = thread;
            depth_ = 1;
        }
        Wake(thread);
        if (owning)
            break;
    }
}

}  // namespace tsl
