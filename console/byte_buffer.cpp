// Growable output buffer.
#include "console/byte_buffer.h"

#include <cstdlib>

namespace tsl {

// Manages the memory behind a ByteBuffer. The header's inline appends call Grow only when the
// capacity is too small, and Number reserves its digits the same way. A failed Grow drops the
// contents and sets failed_, and later calls of Grow refuse until Clear or Release resets it.
ByteBuffer::~ByteBuffer() { std::free(data_); }

void ByteBuffer::Release()
{
    std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
    failed_ = false;
}

bool ByteBuffer::Grow(std::size_t more)
{
    if (failed_)
        return false;
    // Doubles from 4096, so a need of 5000 bytes gives 8192.
    std::size_t capacity = capacity_ ? capacity_ : 4096;
    while (capacity < size_ + more) {
        if (capacity > (static_cast<std::size_t>(1) << 40)) {
            failed_ = true;
            size_ = 0;
            return false;
        }
        capacity *= 2;
    }
    void* grown = std::realloc(data_, capacity);
    // A failed realloc leaves the old block allocated, so data_ and capacity_ stay as they are.
    if (!grown) {
        failed_ = true;
        size_ = 0;
        return false;
    }
    data_ = static_cast<std::uint8_t*>(grown);
    capacity_ = capacity;
    return true;
}

void ByteBuffer::Number(std::uint32_t value)
{
    // Ten digits hold the largest value, 4294967295. They are produced lowest first and copied
    // backwards; the do loop makes 0 give one digit.
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    if (!Reserve(static_cast<std::size_t>(n)))
        return;
    while (n > 0)
        data_[size_++] = static_cast<std::uint8_t>(digits[--n]);
}

}  // namespace tsl
