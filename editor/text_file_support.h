// The transfer buffer that loading, saving and salvage share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace tsl {

// 16384 bytes from the heap, or 4096 bytes less each time down to 4097 under
// memory pressure, else 512 bytes inside the object, so that saving works
// even when no heap memory is left. For a transfer of many megabytes a
// 1 MiB buffer is tried first: fewer system calls and progress steps.
class TransferBuffer {
public:
    static constexpr std::uint32_t kLarge = 1u << 20;
    static constexpr std::uint64_t kLargeTransfer = 4u << 20;
    static constexpr std::uint32_t kLargest = 16384;
    static constexpr std::uint32_t kStep = 4096;
    static constexpr std::uint32_t kSmallest = 512;

    explicit TransferBuffer(std::uint64_t transfer)
    {
        if (transfer >= kLargeTransfer) {
            heap_ = new (std::nothrow) std::uint8_t[kLarge];
            if (heap_) {
                size_ = kLarge;
                return;
            }
        }
        for (std::uint32_t size = kLargest; size > kStep; size -= kStep) {
            heap_ = new (std::nothrow) std::uint8_t[size];
            if (heap_) {
                size_ = size;
                return;
            }
        }
    }
    ~TransferBuffer() { delete[] heap_; }
    TransferBuffer(const TransferBuffer&) = delete;
    TransferBuffer& operator=(const TransferBuffer&) = delete;

    std::uint8_t* Data() { return heap_ ? heap_ : local_; }
    std::uint32_t Size() const { return size_; }

private:
    std::uint8_t* heap_ = nullptr;
    std::uint32_t size_ = kSmallest;
    std::uint8_t local_[kSmallest];
};

}  // namespace tsl
