// ReplacementList: the places of a text where one shared text takes the place
// of bytes of one length (what a Replace All does), kept compactly, and the
// rewrite of a stream from one form to the other in a single pass.
//
// Encoded form (what the undo log holds), all numbers little-endian:
//   old length u64, shared length u64, place count u64, the shared bytes,
//   then per place, in ascending order: the distance from the end of the
//   previous place (from offset 0 for the first) as a LEB128 number, and
//   the old bytes of the place.
// The distances are the same in both forms of the text, so the list undoes
// and redoes the change alike.
#pragma once

#include <cstdint>

#include "foundation/byte_stream.h"
#include "foundation/heap.h"

namespace tsl {

class ReplacementList {
public:
    // Bytes rewritten at a time: each chunk of the text is inserted in its
    // new form and its old form deleted.
    static constexpr std::uint64_t kChunk = 1 << 20;
    // A distance this long between places ends a chunk, so that stretches
    // without places are not copied.
    static constexpr std::uint64_t kLongGap = 1 << 16;
    static constexpr std::uint64_t kHeaderSize = 24;

    // Starts an empty list of places of `old_length` bytes (at least 1) that
    // become `shared` (`shared_length` bytes). False when out of memory.
    [[nodiscard]] bool Begin(std::uint64_t old_length, const std::uint8_t* shared,
                             std::uint64_t shared_length);
    // Adds the place at `offset`, which holds `old` (old_length bytes);
    // places come in ascending order, none before the end of the last.
    // False when out of memory or out of order.
    [[nodiscard]] bool Add(std::uint64_t offset, const std::uint8_t* old);
    // Reads an encoded list of `size` bytes from `source` at `offset`;
    // false when it is damaged or memory is short.
    [[nodiscard]] bool Load(ByteStream* source, std::uint64_t offset, std::uint64_t size);

    std::uint64_t Count() const { return count_; }
    std::uint64_t OldLength() const { return old_length_; }
    std::uint64_t SharedLength() const { return shared_length_; }
    // The encoded list.
    const std::uint8_t* Data() const { return data_.Data(); }
    std::uint64_t Size() const { return data_.Size(); }

    // Rewrites the first `limit` places of `stream` (all when limit is at
    // least Count()): with `to_shared` the old bytes of each place become the
    // shared text, otherwise the shared text becomes the old bytes again.
    // The text must hold the other form at those places. Stops at the first
    // failure (out of memory); `done` gets the places rewritten, which stay
    // rewritten, so the caller can turn them back.
    [[nodiscard]] bool Apply(ByteStream* stream, bool to_shared, std::uint64_t limit,
                             std::uint64_t* done) const;

private:
    // The encoded list.
    GrowBuffer data_;
    std::uint64_t old_length_ = 0;
    std::uint64_t shared_length_ = 0;
    std::uint64_t count_ = 0;
    // End offset of the last place added (Add's order check).
    std::uint64_t last_end_ = 0;
};

}  // namespace tsl
