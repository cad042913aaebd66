// HandleTable: up to N open resources (descriptors, directory streams) named
// by 32-bit handles that are never 0. A handle holds the slot index plus one
// in its low 16 bits and the slot's generation (never 0) in its high 16
// bits; a slot's generation grows each time it is taken, so a closed or
// made-up handle fails instead of reaching the resource that now holds its
// slot (until the generation comes round again after 65535 reuses). Slots are
// taken in turn, which keeps reuse rare. The table locks itself: handles are
// used by threads with and without the run token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace tsl {

template <class T, std::size_t N>
class HandleTable {
    static_assert(N > 0 && N < 0xFFFFu, "slot indexes must fit the low 16 bits");

public:
    // A handle for `value`, or 0 when every slot is taken.
    [[nodiscard]] std::uint32_t Add(T value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t i = 0; i < N; ++i) {
            std::size_t index = (next_ + i) % N;
            Slot& slot = slots_[index];
            if (slot.used)
                continue;
            if (++slot.generation == 0)
                slot.generation = 1;
            slot.used = true;
            slot.value = value;
            next_ = (index + 1) % N;
            return static_cast<std::uint32_t>(slot.generation) << 16 | static_cast<std::uint32_t>(index + 1);
        }
        return 0;
    }
    // The value of an open handle.
    [[nodiscard]] bool Find(std::uint32_t handle, T* value) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const Slot* slot = SlotOf(handle);
        if (slot && value)
            *value = slot->value;
        return slot != nullptr;
    }
    // Closes the handle and gives its value back for releasing.
    [[nodiscard]] bool Remove(std::uint32_t handle, T* value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Slot* slot = const_cast<Slot*>(SlotOf(handle));
        if (!slot)
            return false;
        if (value)
            *value = slot->value;
        slot->used = false;
        slot->value = T{};
        return true;
    }
    std::size_t OpenCount() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t n = 0;
        for (const Slot& slot : slots_)
            n += slot.used ? 1 : 0;
        return n;
    }
    static constexpr std::size_t Capacity() { return N; }

private:
    struct Slot {
        T value{};
        std::uint16_t generation = 0;  // of the handle last given out; never 0 once used
        bool used = false;
    };

    // Under mutex_.
    const Slot* SlotOf(std::uint32_t handle) const
    {
        std::uint32_t index = (handle & 0xFFFFu) - 1;
        std::uint32_t generation = handle >> 16;
        if (generation == 0 || index >= N)
            return nullptr;
        const Slot& slot = slots_[index];
        return slot.used && slot.generation == generation ? &slot : nullptr;
    }

    mutable std::mutex mutex_;
    Slot slots_[N];
    std::size_t next_ = 0;  // where the search for a free slot begins
};

}  // namespace tsl
