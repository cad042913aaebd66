// The byte-stream interface shared by every stream of the system: the paged
// document store and the prefix-buffered stream of the text store, the undo
// layer and the edit text of the editor. The clipboard moves text in and out
// of streams through it.
#pragma once

#include <cstdint>

#include "foundation/object.h"

namespace tsl {

class ByteStream : public Interface {
public:
    // Operations after AddRef, Release, declared in this order (Query is the fourth).
    virtual void Clear() = 0;
    virtual std::uint64_t Size() = 0;
    // Copies [offset, offset + count); callers read only within Size.
    virtual void Read(std::uint64_t offset, void* buffer, std::uint64_t count) = 0;
    // Inserts before the byte at offset; nothing is overwritten.
    [[nodiscard]] virtual bool Write(std::uint64_t offset, const void* data, std::uint64_t count) = 0;
    [[nodiscard]] virtual bool Delete(std::uint64_t offset, std::uint64_t count) = 0;
    virtual std::uint8_t ByteAt(std::uint64_t offset) = 0;
    // Both report progress, stop when the current command is cancelled, and
    // with `undo` remove what they inserted when they fail.
    [[nodiscard]] virtual bool InsertFill(std::uint64_t offset, std::uint8_t byte, std::uint64_t count,
                            bool undo) = 0;
    [[nodiscard]] virtual bool InsertCopy(std::uint64_t offset, ByteStream* source,
                            std::uint64_t source_offset, std::uint64_t count, bool undo) = 0;
    virtual void GetName(char* buffer, std::uint64_t size) = 0;

protected:
    ~ByteStream() = default;
};

}  // namespace tsl
