// ColumnIndex: sparse checkpoints of (byte, cells) over one long UTF-8
// line, so that a column of a line of many megabytes is found without
// decoding the line from its start.
//
// Checkpoints lie at the starts of base characters (a valid code point that
// is not a mark), about every `step` bytes from byte 256 on; such a start
// stays a unit start whatever is edited before it. Cells are counted from
// the first checkpoint. An edit inside the line is patched in: the
// checkpoints after it move by the bytes and the cells it changed, found by
// decoding only between the checkpoints around it. The index also knows
// whether the line from byte 256 on is all ASCII.
#pragma once

#include <cstdint>

#include "editor/line_layout.h"
#include "foundation/heap.h"

namespace tsl {

class ColumnIndex {
public:
    // Lines longer than this get an index.
    static constexpr std::uint64_t kLongLine = std::uint64_t{64} << 10;
    // Checkpoints start this far apart; the step doubles to keep at most
    // kMaxCheckpoints of them.
    static constexpr std::uint64_t kFirstStep = 1024;
    static constexpr std::uint32_t kMaxCheckpoints = 16384;
    // Checkpoints lie at or after this byte (the layout's head is before).
    static constexpr std::uint64_t kFloor = LineLayout::kColumns;

    struct Checkpoint {
        std::uint64_t index;  // byte of the line
        std::uint64_t cells;  // from the first checkpoint
    };

    bool Valid() const { return valid_; }
    bool Covers(std::uint64_t start, std::uint64_t length) const
    {
        return valid_ && start_ == start && length_ == length;
    }
    std::uint64_t Start() const { return start_; }
    std::uint64_t Length() const { return length_; }
    // Whether bytes from kFloor on are all below 0x80.
    bool Ascii() const { return ascii_; }
    std::uint32_t Count() const { return count_; }
    const Checkpoint& At(std::uint32_t k) const { return points_[k]; }
    // Cells from the last checkpoint to the line's end.
    std::uint64_t EndCells() const { return end_cells_; }
    // The last checkpoint at or before byte `index` (or cells `cells`
    // after the first); false when the value lies before the first.
    bool FindByIndex(std::uint64_t index, std::uint32_t* k) const;
    bool FindByCells(std::uint64_t cells, std::uint32_t* k) const;

    // Indexes the line of `length` bytes that starts at text offset
    // `start`; false (and not valid) when memory runs out or the line has
    // no base character past kFloor. `decoded` counts the bytes read.
    [[nodiscard]] bool Build(std::uint64_t start, std::uint64_t length, LineSource& line,
                             std::uint64_t* decoded);
    void Drop() { valid_ = false; }

    // The text changed at `offset` (bytes inserted or deleted); `line`
    // reads the line as it is now, from its start. Changes that split or
    // join lines, or reach the first checkpoint, drop the index.
    void Inserted(std::uint64_t offset, std::uint64_t count, bool line_feeds, LineSource& line,
                  std::uint64_t* decoded);
    void Deleted(std::uint64_t offset, std::uint64_t count, bool line_feeds, LineSource& line,
                 std::uint64_t* decoded);

    // Whether the checkpoints, the end cells and the ASCII flag agree with
    // the line's bytes (decoded afresh, for self-checks).
    bool Consistent(LineSource& line) const;

    // When the slot was last used, for choosing the one to reuse.
    std::uint64_t last_use = 0;

private:
    // Decodes from checkpoint `k` to byte `to` (a unit start) or the line's
    // end, adding checkpoints after `k`; gives the cells from `k` to `to`.
    bool Redecode(std::uint32_t k, std::uint64_t to, LineSource& line, std::uint64_t* cells,
                  Checkpoint* added, std::uint32_t* added_count, std::uint32_t room,
                  std::uint64_t* decoded) const;
    void Patch(std::uint64_t at, std::uint64_t inserted, std::uint64_t removed,
               LineSource& line, std::uint64_t* decoded);
    bool Append(const Checkpoint& point);
    void Thin();

    bool valid_ = false;
    bool ascii_ = false;
    std::uint64_t start_ = 0;
    std::uint64_t length_ = 0;
    std::uint64_t step_ = kFirstStep;
    // points_[0, count_): increasing in index and cells, points_[0].cells
    // is 0, every index >= kFloor is a base character's start, and
    // end_cells_ counts the cells after the last one.
    HeapArray<Checkpoint> points_;
    std::uint32_t count_ = 0;
    std::uint64_t end_cells_ = 0;
};

}  // namespace tsl
