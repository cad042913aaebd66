// Heap memory without exceptions: HeapArray, a fixed-size array taken with
// new (std::nothrow), and GrowBuffer, a byte buffer that grows. Both own
// their memory, free it when they go, and report a failed allocation through
// their result (the old contents stay as they were). Code outside these two
// never pairs new[] with delete[] by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace tsl {

template <class T>
class HeapArray {
public:
    HeapArray() = default;
    HeapArray(HeapArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), count_(std::exchange(other.count_, 0))
    {
    }
    HeapArray& operator=(HeapArray&& other) noexcept
    {
        if (this != &other) {
            Reset();
            data_ = std::exchange(other.data_, nullptr);
            count_ = std::exchange(other.count_, 0);
        }
        return *this;
    }
    HeapArray(const HeapArray&) = delete;
    HeapArray& operator=(const HeapArray&) = delete;
    ~HeapArray() { Reset(); }

    // Replaces the array with `count` value-initialised elements (zero bytes
    // for plain types). On failure the old array is kept.
    [[nodiscard]] bool Allocate(std::size_t count)
    {
        T* data = new (std::nothrow) T[count ? count : 1]();
        if (!data)
            return false;
        Reset();
        data_ = data;
        count_ = count;
        return true;
    }
    void Reset()
    {
        delete[] std::exchange(data_, nullptr);
        count_ = 0;
    }
    void Swap(HeapArray& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(count_, other.count_);
    }

    T* Get() const { return data_; }
    std::size_t Count() const { return count_; }
    T& operator[](std::size_t i) const { return data_[i]; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    T* data_ = nullptr;  // null, or count_ elements (at least one allocated)
    std::size_t count_ = 0;
};

// Bytes in use (Size) within a larger allocation (Capacity). Growing keeps
// the bytes in use; Reserve gives exactly what is asked, Append doubles.
class GrowBuffer {
public:
    GrowBuffer() = default;
    GrowBuffer(GrowBuffer&& other) noexcept { Swap(other); }
    GrowBuffer& operator=(GrowBuffer&& other) noexcept
    {
        if (this != &other) {
            Reset();
            Swap(other);
        }
        return *this;
    }

    // At least `capacity` bytes allocated; false (nothing changed) when
    // memory runs out.
    [[nodiscard]] bool Reserve(std::size_t capacity)
    {
        if (capacity <= bytes_.Count())
            return true;
        HeapArray<std::uint8_t> grown;
        if (!grown.Allocate(capacity))
            return false;
        if (size_)
            std::memcpy(grown.Get(), bytes_.Get(), size_);
        bytes_.Swap(grown);
        return true;
    }
    // Room for `more` bytes after the ones in use, growing by doubling (at
    // least `minimum` bytes for a first allocation).
    [[nodiscard]] bool ReserveMore(std::size_t more, std::size_t minimum = 64)
    {
        if (more > static_cast<std::size_t>(-1) - size_)
            return false;
        std::size_t need = size_ + more;
        if (need <= bytes_.Count())
            return true;
        std::size_t capacity = bytes_.Count() ? bytes_.Count() : minimum;
        while (capacity < need)
            capacity = capacity > static_cast<std::size_t>(-1) / 2 ? need : capacity * 2;
        return Reserve(capacity);
    }
    [[nodiscard]] bool Append(const void* data, std::size_t length)
    {
        if (!ReserveMore(length))
            return false;
        if (length)
            std::memcpy(bytes_.Get() + size_, data, length);
        size_ += length;
        return true;
    }
    // Replaces `remove` bytes at `at` by `length` bytes of `insert` (null:
    // left for the caller to fill), growing to need + slack when the
    // capacity is too small. Nothing changes on failure.
    [[nodiscard]] bool Splice(std::size_t at, std::size_t remove, const void* insert, std::size_t length,
                              std::size_t slack = 0)
    {
        if (at > size_ || remove > size_ - at)
            return false;
        std::size_t new_size = size_ - remove + length;
        if (new_size > bytes_.Count() && !Reserve(new_size + slack))
            return false;
        std::uint8_t* base = bytes_.Get();
        // The tail is bounded by the capacity; saying so keeps the optimiser
        // from warning about a bound it cannot see.
        const std::size_t tail = size_ - at - remove;
        if (tail != 0 && tail <= bytes_.Count())
            std::memmove(base + at + length, base + at + remove, tail);
        if (insert && length)
            std::memcpy(base + at, insert, length);
        size_ = new_size;
        return true;
    }
    // The bytes in use become `size` (at most the capacity).
    void SetSize(std::size_t size) { size_ = size <= bytes_.Count() ? size : bytes_.Count(); }
    void Clear() { size_ = 0; }
    // Frees the memory.
    void Reset()
    {
        bytes_.Reset();
        size_ = 0;
    }
    void Swap(GrowBuffer& other) noexcept
    {
        bytes_.Swap(other.bytes_);
        std::swap(size_, other.size_);
    }

    std::uint8_t* Data() const { return bytes_.Get(); }
    char* Chars() const { return reinterpret_cast<char*>(bytes_.Get()); }
    std::size_t Size() const { return size_; }
    std::size_t Capacity() const { return bytes_.Count(); }
    std::uint8_t* End() const { return bytes_.Get() + size_; }
    std::size_t Room() const { return bytes_.Count() - size_; }

private:
    HeapArray<std::uint8_t> bytes_;
    std::size_t size_ = 0;  // <= bytes_.Count()
};

}  // namespace tsl
