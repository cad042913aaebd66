// A growable byte buffer for terminal output, with checked allocation: once
// memory runs short it stays failed (and empty) until cleared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tsl {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    void Append(const void* bytes, std::size_t size)
    {
        if (size_ + size > capacity_ && !Grow(size))
            return;
        std::memcpy(data_ + size_, bytes, size);
        size_ += size;
    }
    void Append(const char* text) { Append(text, std::strlen(text)); }
    void Byte(std::uint8_t byte)
    {
        if (size_ == capacity_ && !Grow(1))
            return;
        data_[size_++] = byte;
    }
    // Appends a decimal number.
    void Number(std::uint32_t value);
    // Makes room for `size` more bytes; false (and failed) when there is no
    // memory.
    bool Reserve(std::size_t size) { return size_ + size <= capacity_ || Grow(size); }

    const std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    bool Failed() const { return failed_; }
    // Drops what was appended after the first `size` bytes.
    void Truncate(std::size_t size)
    {
        if (size < size_)
            size_ = size;
    }
    void Clear()
    {
        size_ = 0;
        failed_ = false;
    }
    // Clears and gives the memory back.
    void Release();

private:
    bool Grow(std::size_t more);

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool failed_ = false;
};

}  // namespace tsl
