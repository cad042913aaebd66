// Checkpoints over long UTF-8 lines: building, finding, patching after
// edits, and the self-check.
#include "editor/column_index.h"

#include <algorithm>
#include <cstring>

#include "text/unicode.h"

namespace tsl {

namespace {

using unicode::UnitKind;

// A unit whose start stays a unit start whatever comes before it.
bool IsBase(const unicode::Unit& unit)
{
    // A stray mark or a broken byte can join a character that an edit puts before it, so its start
    // is not kept as a checkpoint.
    return unit.kind != UnitKind::kInvalid && unit.kind != UnitKind::kOrphan;
}

// Units of a line from a unit start on, read in blocks.
class Decoder {
public:
    Decoder(LineSource& line, std::uint64_t length, std::uint64_t from)
        : line_(line), length_(length), index_(from)
    {
    }
    bool Next(unicode::Unit* unit, std::uint64_t* index)
    {
        if (index_ >= length_)
            return false;
        const std::uint64_t have = buffer_start_ + buffer_length_;
        // The buffer starts empty, so the first call reads. A unit whose lookahead would pass the
        // buffered bytes is read again from its start while the line goes on; at the line's end
        // the short rest is decoded as it is.
        if (index_ < buffer_start_ || index_ >= have ||
            (index_ + unicode::kUnitLookahead > have && have < length_)) {
            buffer_start_ = index_;
            buffer_length_ = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(sizeof buffer_, length_ - index_));
            line_.ReadLine(buffer_start_, buffer_, buffer_length_);
        }
        const std::uint64_t offset = index_ - buffer_start_;
        *unit = unicode::DecodeUnit(buffer_ + offset, static_cast<std::size_t>(buffer_length_ - offset));
        *index = index_;
        index_ += unit->bytes;
        decoded += unit->bytes;
        return true;
    }
    std::uint64_t decoded = 0;

private:
    LineSource& line_;
    std::uint64_t length_;
    std::uint64_t index_;
    std::uint64_t buffer_start_ = 0;
    std::uint32_t buffer_length_ = 0;
    std::uint8_t buffer_[4096 + unicode::kUnitLookahead];
};

}  // namespace

// Takes the checkpoint before the first one past `index`: with checkpoints at 256, 1280 and 2304,
// byte 1300 gives k = 1, and byte 200 gives false and leaves `k` unset. Call it only on a valid
// index, since Drop() leaves the old checkpoints in place.
bool ColumnIndex::FindByIndex(std::uint64_t index, std::uint32_t* k) const
{
    const Checkpoint* begin = points_.Get();
    const Checkpoint* end = begin + count_;
    const Checkpoint* at = std::upper_bound(
        begin, end, index, [](std::uint64_t v, const Checkpoint& p) { return v < p.index; });
    if (at == begin)
        return false;
    *k = static_cast<std::uint32_t>(at - begin) - 1;
    return true;
}

bool ColumnIndex::FindByCells(std::uint64_t cells, std::uint32_t* k) const
{
    const Checkpoint* begin = points_.Get();
    const Checkpoint* end = begin + count_;
    const Checkpoint* at = std::upper_bound(
        begin, end, cells, [](std::uint64_t v, const Checkpoint& p) { return v < p.cells; });
    if (at == begin)
        return false;
    *k = static_cast<std::uint32_t>(at - begin) - 1;
    return true;
}

bool ColumnIndex::Append(const Checkpoint& point)
{
    if (count_ == kMaxCheckpoints)
        Thin();
    points_[count_++] = point;
    return true;
}

// Every other checkpoint goes and the step doubles.
void ColumnIndex::Thin()
{
    // Checkpoint 0 stays, so the cell counts keep their origin; 16384 checkpoints become 8192 and
    // a step of 1024 becomes 2048.
    std::uint32_t kept = 0;
    for (std::uint32_t k = 0; k < count_; k += 2)
        points_[kept++] = points_[k];
    count_ = kept;
    step_ *= 2;
}

bool ColumnIndex::Build(std::uint64_t start, std::uint64_t length, LineSource& line,
                        std::uint64_t* decoded)
{
    valid_ = false;
    if (points_.Count() == 0 && !points_.Allocate(kMaxCheckpoints))
        return false;
    start_ = start;
    length_ = length;
    step_ = kFirstStep;
    count_ = 0;
    ascii_ = true;
    // Large blocks, with ASCII units taken without a decode: the first
    // visit of a long line reads all of it once.
    constexpr std::uint64_t kBlock = 65536;
    HeapArray<std::uint8_t> block;
    if (!block.Allocate(kBlock + unicode::kUnitLookahead))
        return false;
    std::uint64_t index = 0, cells = 0, next_at = kFloor;
    while (index < length) {
        const std::uint64_t n = std::min<std::uint64_t>(kBlock + unicode::kUnitLookahead, length - index);
        line.ReadLine(index, block.Get(), n);
        // Units that start in the block proper; the lookahead is for their
        // marks (the last block takes all).
        const std::uint64_t limit = index + n == length ? n : kBlock;
        const std::uint8_t* bytes = block.Get();
        std::uint64_t i = 0;
        while (i < limit) {
            const std::uint64_t at = index + i;
            // 0xCC is the first UTF-8 lead byte of the combining marks from U+0300 on, so an ASCII
            // byte followed by anything lower is taken as one cell by itself. With 0xCC or more
            // behind it, it goes to the full decoder.
            if (bytes[i] < 0x80 && (i + 1 == n || bytes[i + 1] < 0xCC)) {
                if (at >= next_at) {
                    Append({at, cells});
                    // Read after Append, which may have doubled step_.
                    next_at = at + step_;
                }
                if (count_ > 0)
                    ++cells;
                ++i;
                continue;
            }
            const unicode::Unit unit = unicode::DecodeUnit(bytes + i, static_cast<std::size_t>(n - i));
            // A unit that starts before kFloor but ends past it counts too: with kFloor at 256,
            // three bytes from 254 on reach byte 256.
            if (at + unit.bytes > kFloor && (unit.code >= 0x80 || unit.kind == UnitKind::kInvalid))
                ascii_ = false;
            if (at >= next_at && IsBase(unit)) {
                Append({at, cells});
                next_at = at + step_;
            }
            // Cells are counted from the first checkpoint on, its own unit included, so that
            // checkpoint is stored with 0 cells.
            if (count_ > 0)
                cells += unit.cells;
            i += unit.bytes;
        }
        *decoded += i;
        index += i;
    }
    if (count_ == 0)
        return false;
    end_cells_ = cells - points_[count_ - 1].cells;
    valid_ = true;
    return true;
}

bool ColumnIndex::Redecode(std::uint32_t k, std::uint64_t to, LineSource& line,
                           std::uint64_t* cells, Checkpoint* added, std::uint32_t* added_count,
                           std::uint32_t room, std::uint64_t* decoded) const
{
    Decoder decoder(line, length_, points_[k].index);
    unicode::Unit unit;
    std::uint64_t index = 0, sum = 0, next_at = points_[k].index + step_;
    std::uint64_t reached = points_[k].index;
    *added_count = 0;
    bool ok = true;
    while (decoder.Next(&unit, &index)) {
        reached = index;
        if (index >= to)
            break;
        reached = index + unit.bytes;
        // Only starts before `to` get here, so a checkpoint that already stands at `to` is not
        // added twice. The cells stored are those before this unit.
        if (index >= next_at && IsBase(unit)) {
            if (*added_count == room) {
                ok = false;
                break;
            }
            added[(*added_count)++] = {index, points_[k].cells + sum};
            next_at = index + step_;
        }
        sum += unit.cells;
    }
    *decoded += decoder.decoded;
    *cells = sum;
    // The decoding lands on `to`: a base character's start, or the end.
    return ok && reached == to;
}

// `at` is relative to the line's start, and length_ must already have its new value. The
// checkpoints clear of the edit stay, the stretch between them is decoded again and the later ones
// shift. With checkpoints at 256, 1280 and 2304, deleting 100 bytes at 1282 gives k = 0 and j = 2:
// 2304 becomes 2204, and bytes 256 to 2204 are decoded anew.
void ColumnIndex::Patch(std::uint64_t at, std::uint64_t inserted, std::uint64_t removed,
                        LineSource& line, std::uint64_t* decoded)
{
    const std::uint64_t first = points_[0].index;
    if (at + removed <= first) {
        // Before the first checkpoint: every checkpoint moves by the bytes.
        for (std::uint32_t k = 0; k < count_; ++k)
            points_[k].index = points_[k].index + inserted - removed;
        if (points_[0].index < kFloor)
            valid_ = false;
        return;
    }
    // An edit within the first checkpoint's character changes where the
    // count starts.
    if (at < first + 4) {
        valid_ = false;
        return;
    }
    std::uint32_t k = 0;
    // A UTF-8 code point has at most four bytes, so a checkpoint four or more bytes before the
    // edit keeps its code point whole. Checkpoint 0 has passed this test above.
    while (k + 1 < count_ && points_[k + 1].index + 4 <= at)
        ++k;
    std::uint32_t j = k + 1;
    while (j < count_ && points_[j].index < at + removed)
        ++j;
    // Taken before anything changes: the cells from the first checkpoint to the line's end, which
    // stand in for those of checkpoint j when the edit leaves none behind it.
    const std::uint64_t total = points_[count_ - 1].cells + end_cells_;
    const std::uint64_t old_cells = j < count_ ? points_[j].cells : total;
    for (std::uint32_t m = j; m < count_; ++m)
        points_[m].index = points_[m].index + inserted - removed;
    const std::uint64_t to = j < count_ ? points_[j].index : length_;
    Checkpoint added[64];
    std::uint32_t added_count = 0;
    std::uint64_t cells = 0;
    // The checkpoints behind the edit have already moved, so a failure here must drop the index. A
    // long insertion fails when it needs more than 64 new checkpoints, about 64 KiB at the first
    // step.
    if (!Redecode(k, to, line, &cells, added, &added_count, 64, decoded)) {
        valid_ = false;
        return;
    }
    const std::uint64_t new_cells = points_[k].cells + cells;
    // points_[k + 1, j) go, the added ones come, the rest move by the cells.
    const std::uint32_t tail = count_ - j;
    std::uint32_t at_point = k + 1 + added_count;
    if (at_point + tail > kMaxCheckpoints) {
        valid_ = false;
        return;
    }
    // The tail moves before the added points are copied in, as they could overwrite it; its old
    // and new places can overlap, hence memmove.
    std::memmove(points_.Get() + at_point, points_.Get() + j, tail * sizeof(Checkpoint));
    std::memcpy(points_.Get() + k + 1, added, added_count * sizeof(Checkpoint));
    count_ = at_point + tail;
    for (std::uint32_t m = at_point; m < count_; ++m)
        points_[m].cells = points_[m].cells + new_cells - old_cells;
    // Without a tail, new_cells already reaches the line's end; otherwise the old total changes by
    // the same difference as the tail.
    end_cells_ = (tail > 0 ? total + new_cells - old_cells : new_cells) - points_[count_ - 1].cells;
    if (count_ == kMaxCheckpoints)
        Thin();
}

void ColumnIndex::Inserted(std::uint64_t offset, std::uint64_t count, bool line_feeds,
                           LineSource& line, std::uint64_t* decoded)
{
    if (!valid_)
        return;
    // Text put before the line only moves it, with or without line feeds; text put at start_
    // itself belongs to the line.
    if (offset < start_) {
        start_ += count;
        return;
    }
    if (offset > start_ + length_)
        return;
    if (line_feeds) {
        valid_ = false;
        return;
    }
    length_ += count;
    std::uint8_t probe[256];
    // New bytes beyond ASCII end the ASCII tail.
    for (std::uint64_t done = 0; ascii_ && done < count;) {
        const std::uint64_t n = std::min<std::uint64_t>(sizeof probe, count - done);
        const std::uint64_t from = offset - start_ + done;
        line.ReadLine(from, probe, n);
        for (std::uint64_t i = 0; i < n; ++i)
            if (probe[i] >= 0x80 && from + i >= kFloor)
                ascii_ = false;
        done += n;
    }
    Patch(offset - start_, count, 0, line, decoded);
}

void ColumnIndex::Deleted(std::uint64_t offset, std::uint64_t count, bool line_feeds,
                          LineSource& line, std::uint64_t* decoded)
{
    if (!valid_)
        return;
    // A deletion with line feeds that ends right at start_ takes the break before this line and
    // joins it to the previous one, so it goes on to the drop below.
    if (offset + count < start_ || (offset + count == start_ && !line_feeds)) {
        start_ -= count;
        return;
    }
    if (offset > start_ + length_)
        return;
    // Bytes taken beyond either end change where the line begins or ends; a deletion that starts
    // at start_ + length_ is caught here too.
    if (line_feeds || offset < start_ || offset + count > start_ + length_) {
        valid_ = false;
        return;
    }
    length_ -= count;
    Patch(offset - start_, 0, count, line, decoded);
}

// Walks the line from byte 0 and must meet the checkpoints in order, each at the start of a base
// unit and with the cells counted so far. An index that is not valid passes, as it promises
// nothing.
bool ColumnIndex::Consistent(LineSource& line) const
{
    if (!valid_)
        return true;
    if (count_ == 0 || count_ > kMaxCheckpoints || points_[0].cells != 0 ||
        points_[0].index < kFloor)
        return false;
    Decoder decoder(line, length_, 0);
    unicode::Unit unit;
    std::uint64_t index = 0, cells = 0;
    std::uint32_t k = 0;
    bool ascii = true;
    while (decoder.Next(&unit, &index)) {
        if (index + unit.bytes > kFloor && (unit.code >= 0x80 || unit.kind == UnitKind::kInvalid))
            ascii = false;
        if (k < count_ && points_[k].index < index)
            return false;  // not at a unit start
        if (k < count_ && points_[k].index == index) {
            if (!IsBase(unit) || (k > 0 && points_[k].cells != cells))
                return false;
            if (k == 0)
                cells = 0;
            ++k;
        }
        if (k > 0)
            cells += unit.cells;
    }
    // The ASCII flag may stay off after the bytes that cleared it went.
    return k == count_ && cells - points_[count_ - 1].cells == end_cells_ && (!ascii_ || ascii);
}

}  // namespace tsl
