// The undo layer: logging of changes, checkpoints, Undo and Redo.
#include "editor/undo_layer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/heap.h"
#include "foundation/progress.h"
#include "text/buffered_stream.h"
#include "text/stream_transfer.h"


namespace tsl {

namespace {

constexpr std::uint64_t kShortCheckpointSize = 8;
constexpr std::uint64_t kLongCheckpointSize = 42;
constexpr std::uint64_t kLongTrailerSize = 11;  // offset u64, length u16, type
constexpr std::uint64_t kPlacesTrailerSize = 10;  // list size u64, form u8, type
constexpr std::uint8_t kSharedForm = 0;
constexpr std::uint8_t kOldForm = 1;

void Put16(std::uint8_t* p, std::uint64_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t Get16(const std::uint8_t* p) { return p[0] | (std::uint64_t{p[1]} << 8); }

std::uint64_t Get24(const std::uint8_t* p) { return Get16(p) | (std::uint64_t{p[2]} << 16); }

std::uint64_t Get64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Short single-byte records: 4 bytes for an insertion, 5 for a removal.
bool IsShortPiece(std::uint64_t offset, std::uint64_t count)
{
    return count == 1 && offset <= UndoLayer::kShortOffsetLimit;
}

// Caches a window of a log's tail so that records are parsed from memory
// while Undo walks backwards through them.
class TailReader {
public:
    TailReader(ByteStream* log, std::uint64_t floor) : log_(log), floor_(floor) {}

    // Bytes [end - n, end) of the log; floor <= end - n and n <= kWindow.
    const std::uint8_t* Get(std::uint64_t end, std::uint64_t n)
    {
        if (end - n < start_ || end > start_ + fill_) {
            start_ = end - floor_ > kWindow ? end - kWindow : floor_;
            fill_ = end - start_;
            log_->Read(start_, buffer_, fill_);
        }
        return buffer_ + (end - n - start_);
    }

private:
    static constexpr std::uint64_t kWindow = 4096;
    ByteStream* log_;
    std::uint64_t floor_;
    std::uint64_t start_ = 0;
    std::uint64_t fill_ = 0;
    std::uint8_t buffer_[kWindow];
};

// A change record as read back from a log.
struct Record {
    std::uint8_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t start = 0;  // log offset of the record's first byte
    std::uint8_t byte = 0;    // the removed byte of a single-byte removal
};

// Parses the change record that ends at `pos`; false for a damaged log.
bool ParseRecord(TailReader& tail, std::uint64_t pos, std::uint64_t stop, Record* r)
{
    const std::uint64_t room = pos - stop;
    r->type = tail.Get(pos, 1)[0];
    switch (r->type) {
    case UndoLayer::kInsertedByte: {
        if (room < 4)
            return false;
        const std::uint8_t* p = tail.Get(pos, 4);
        r->offset = Get24(p);
        r->length = 1;
        r->start = pos - 4;
        return true;
    }
    case UndoLayer::kRemovedByte: {
        if (room < 5)
            return false;
        const std::uint8_t* p = tail.Get(pos, 5);
        r->byte = p[0];
        r->offset = Get24(p + 1);
        r->length = 1;
        r->start = pos - 5;
        return true;
    }
    case UndoLayer::kInsertedBytes:
    case UndoLayer::kRemovedBytes: {
        if (room < kLongTrailerSize)
            return false;
        const std::uint8_t* p = tail.Get(pos, kLongTrailerSize);
        r->offset = Get64(p);
        r->length = Get16(p + 8);
        if (r->length == 0 || r->length > UndoLayer::kPieceSize)
            return false;
        r->start = pos - kLongTrailerSize;
        if (r->type == UndoLayer::kRemovedBytes) {
            if (room - kLongTrailerSize < r->length)
                return false;
            r->start -= r->length;
        }
        return true;
    }
    case UndoLayer::kReplacedPlaces: {
        if (room < kPlacesTrailerSize)
            return false;
        const std::uint8_t* p = tail.Get(pos, kPlacesTrailerSize);
        r->length = Get64(p);
        r->byte = p[8];
        if (r->byte > kOldForm || r->length > room - kPlacesTrailerSize)
            return false;
        r->start = pos - kPlacesTrailerSize - r->length;
        return true;
    }
    default:
        return false;
    }
}

}  // namespace

// Consecutive records whose inverse changes touch adjoining bytes are
// applied as one change (typing a run of characters is undone with one
// deletion).
struct UndoLayer::Pending {
    enum class Kind { kNone, kRemove, kInsert };
    // kNone: nothing gathered yet, and the other fields mean nothing.
    Kind kind = Kind::kNone;
    // The change to make on the text: remove or insert `length` bytes at
    // `offset`; 0 < length <= kPieceSize.
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    // First log byte of the records gathered; the records in
    // [log_start, the end of what was read) are the ones this change undoes.
    std::uint64_t log_start = 0;
    // For kInsert: the bytes to insert are data[lo, lo + length), with
    // lo + length <= 2 * kPieceSize. The first record starts at lo =
    // kPieceSize, so there is room for a piece on either side of it; data
    // is made on the first insertion and lives as long as the gathering.
    HeapArray<std::uint8_t> data;
    std::uint64_t lo = 0;

    bool EnsureData() { return data || data.Allocate(2 * kPieceSize); }
    bool Join(const Record& r, ByteStream* log);
    bool Start(const Record& r, ByteStream* log);
};

// Adds the inverse of record `r` to the pending change when the two touch
// adjoining bytes; false when it does not join.
bool UndoLayer::Pending::Join(const Record& r, ByteStream* log)
{
    const bool removal = r.type == kInsertedByte || r.type == kInsertedBytes;
    if (kind != (removal ? Kind::kRemove : Kind::kInsert) || length + r.length > kPieceSize)
        return false;
    if (removal) {
        // Typed forwards, the earlier insertion lies just before.
        if (r.offset + r.length == offset)
            offset = r.offset;
        else if (r.offset != offset)
            return false;
        length += r.length;
        return true;
    }
    std::uint64_t at = 0;
    if (r.offset == offset) {
        // Deleted forwards: the earlier removed bytes come first.
        lo -= r.length;
        at = lo;
    } else if (r.offset == offset + length) {
        at = lo + length;
    } else {
        return false;
    }
    if (r.type == kRemovedByte)
        data[at] = r.byte;
    else
        log->Read(r.start, data.Get() + at, r.length);
    length += r.length;
    return true;
}

// Makes record `r` the first of a new pending change.
bool UndoLayer::Pending::Start(const Record& r, ByteStream* log)
{
    const bool removal = r.type == kInsertedByte || r.type == kInsertedBytes;
    kind = removal ? Kind::kRemove : Kind::kInsert;
    offset = r.offset;
    length = r.length;
    if (removal)
        return true;
    if (!EnsureData()) {
        progress::ReportLowMemory(TSL_HERE);
        return false;
    }
    lo = kPieceSize;
    if (r.type == kRemovedByte)
        data[lo] = r.byte;
    else
        log->Read(r.start, data.Get() + lo, r.length);
    return true;
}

Ref<UndoLayer> UndoLayer::Create(ByteStream* stream)
{
    if (!stream)
        return nullptr;
    Ref<BufferedStream> undo_log = BufferedStream::Create(kLogBufferSize);
    Ref<BufferedStream> redo_log = BufferedStream::Create(kLogBufferSize);
    if (!undo_log || !redo_log)
        return nullptr;
    return CreateWithLogs(stream, undo_log.Get(), redo_log.Get());
}

Ref<UndoLayer> UndoLayer::CreateWithLogs(ByteStream* stream, ByteStream* undo_log,
                                         ByteStream* redo_log)
{
    if (!stream || !undo_log || !redo_log || undo_log == redo_log)
        return nullptr;
    Ref<UndoLayer> layer = Ref<UndoLayer>::Adopt(new (std::nothrow) UndoLayer());
    if (!layer)
        return nullptr;
    layer->stream_ = Ref<ByteStream>::Share(stream);
    layer->undo_.stream = Ref<ByteStream>::Share(undo_log);
    layer->redo_.stream = Ref<ByteStream>::Share(redo_log);
    layer->ClearHistory();
    return layer;
}

UndoLayer::~UndoLayer() = default;

void UndoLayer::Clear()
{
    stream_->Clear();
    ClearHistory();
}

std::uint64_t UndoLayer::Size() { return stream_->Size(); }

void UndoLayer::Read(std::uint64_t offset, void* buffer, std::uint64_t count)
{
    stream_->Read(offset, buffer, count);
}

std::uint8_t UndoLayer::ByteAt(std::uint64_t offset) { return stream_->ByteAt(offset); }

void UndoLayer::GetName(char* buffer, std::uint64_t size)
{
    if (buffer && size > 0)
        buffer[0] = '\0';
}

bool UndoLayer::Write(std::uint64_t offset, const void* data, std::uint64_t count)
{
    return LoggedWrite(offset, static_cast<const std::uint8_t*>(data), count);
}

bool UndoLayer::Delete(std::uint64_t offset, std::uint64_t count)
{
    return LoggedDelete(offset, count);
}

UndoLayer::Log& UndoLayer::ActiveLog()
{
    if (undoing_)
        return redo_;
    // A new change ends the redo chain; made below the save point, it ends
    // the way back to the saved text too.
    if (!redoing_ && saved_end_ < kSavePointLost && ChangesEnd() < saved_end_)
        saved_end_ = kSavePointLost;
    if (!redoing_ && redo_.size > 0)
        Empty(redo_);
    return undo_;
}

std::uint64_t UndoLayer::ChangesEnd()
{
    std::uint64_t size = 0;
    std::uint64_t previous_end = 0;
    if (EndsWithCheckpoint(undo_) && ReadCheckpoint(undo_, nullptr, &size, &previous_end))
        return undo_.size - size;
    return undo_.size;
}

void UndoLayer::MarkSaved() { saved_end_ = ChangesEnd(); }

bool UndoLayer::Append(Log& log, const void* data, std::uint64_t count)
{
    if (log.stream->Write(log.size, data, count)) {
        log.size += count;
        return true;
    }
    CutBack(log, log.size);
    return false;
}

void UndoLayer::CutBack(Log& log, std::uint64_t size)
{
    const std::uint64_t actual = log.stream->Size();
    if (actual > size && !log.stream->Delete(size, actual - size)) {
        // The log keeps bytes that are no whole record: it can no longer be
        // read back, so nothing more is logged until ClearHistory.
        broken_ = true;
    }
    log.size = log.stream->Size();
    if (log.checkpoint_end > log.size)
        log.checkpoint_end = 0;
}

void UndoLayer::Empty(Log& log)
{
    log.stream->Clear();
    log.size = 0;
    log.checkpoint_end = 0;
}

bool UndoLayer::LoggedWrite(std::uint64_t offset, const std::uint8_t* data, std::uint64_t count)
{
    if (count == 0)
        return true;
    if (!data || offset > stream_->Size())
        return false;
    if (!logging_)
        return stream_->Write(offset, data, count);
    if (broken_)
        return false;
    Log& log = ActiveLog();
    ProgressLevel level(count, count > kPieceSize);
    bool ok = true;
    for (std::uint64_t done = 0; done < count;) {
        if (progress::IsFailed()) {
            ok = false;
            break;
        }
        const std::uint64_t n = std::min(kPieceSize, count - done);
        const std::uint64_t at = offset + done;
        std::uint8_t record[kLongTrailerSize];
        std::uint64_t size;
        if (IsShortPiece(at, n)) {
            Put16(record, at);
            record[2] = static_cast<std::uint8_t>(at >> 16);
            record[3] = kInsertedByte;
            size = 4;
        } else {
            Put64(record, at);
            Put16(record + 8, n);
            record[10] = kInsertedBytes;
            size = kLongTrailerSize;
        }
        const std::uint64_t before = log.size;
        if (!Append(log, record, size)) {
            ok = false;
            break;
        }
        if (!stream_->Write(at, data + done, n)) {
            // The pieces already made stay logged, so the log keeps matching
            // the text.
            CutBack(log, before);
            ok = false;
            break;
        }
        done += n;
        ++changes_;
        level.SetPosition(done);
    }
    return ok;
}

bool UndoLayer::LoggedDelete(std::uint64_t offset, std::uint64_t count)
{
    if (count == 0)
        return true;
    const std::uint64_t total = stream_->Size();
    if (offset > total || count > total - offset)
        return false;
    if (!logging_)
        return stream_->Delete(offset, count);
    if (broken_)
        return false;
    Log& log = ActiveLog();

    std::uint8_t local[256 + kLongTrailerSize];
    std::uint8_t* buffer = local;
    HeapArray<std::uint8_t> heap;
    const std::uint64_t largest = std::min(kPieceSize, count);
    if (largest + kLongTrailerSize > sizeof local) {
        if (!heap.Allocate(largest + kLongTrailerSize)) {
            progress::ReportLowMemory(TSL_HERE);
            return false;
        }
        buffer = heap.Get();
    }

    ProgressLevel level(count, count > kPieceSize);
    bool ok = true;
    // From the end of the range backwards: undoing the pieces in reverse
    // order puts each back where it was.
    for (std::uint64_t left = count; left > 0;) {
        if (progress::IsFailed()) {
            ok = false;
            break;
        }
        const std::uint64_t n = std::min(kPieceSize, left);
        const std::uint64_t at = offset + left - n;
        std::uint64_t size;
        if (IsShortPiece(at, n)) {
            buffer[0] = stream_->ByteAt(at);
            Put16(buffer + 1, at);
            buffer[3] = static_cast<std::uint8_t>(at >> 16);
            buffer[4] = kRemovedByte;
            size = 5;
        } else {
            stream_->Read(at, buffer, n);
            Put64(buffer + n, at);
            Put16(buffer + n + 8, n);
            buffer[n + 10] = kRemovedBytes;
            size = n + kLongTrailerSize;
        }
        const std::uint64_t before = log.size;
        if (!Append(log, buffer, size)) {
            ok = false;
            break;
        }
        if (!stream_->Delete(at, n)) {
            CutBack(log, before);
            ok = false;
            break;
        }
        left -= n;
        ++changes_;
        level.SetPosition(count - left);
    }
    return ok;
}

bool UndoLayer::InsertFill(std::uint64_t offset, std::uint8_t byte, std::uint64_t count,
                           bool undo)
{
    return InsertChunked(offset, count, undo, nullptr, 0, byte);
}

bool UndoLayer::InsertCopy(std::uint64_t offset, ByteStream* source, std::uint64_t source_offset,
                           std::uint64_t count, bool undo)
{
    if (!source)
        return false;
    return InsertChunked(offset, count, undo, source, source_offset, 0);
}

bool UndoLayer::InsertChunked(std::uint64_t offset, std::uint64_t count, bool undo,
                              ByteStream* source, std::uint64_t source_offset, std::uint8_t fill)
{
    if (count == 0)
        return true;
    if (count > streams::kMaxTransfer) {
        progress::ReportLowMemory(TSL_HERE);
        return false;
    }
    // The stream below shows the same bytes as this layer: as a source it
    // counts as this text, so bytes moved by the insertion are read right.
    if (source == stream_.Get())
        source = this;
    Log* log = logging_ ? (undoing_ ? &redo_ : &undo_) : nullptr;
    const std::uint64_t log_before = log ? log->size : 0;
    const std::uint64_t size_before = stream_->Size();

    // Through this layer, so every chunk is logged like a Write. The take-back
    // on failure is the layer's own: the shared one would log it as removals.
    const bool ok = source ? streams::InsertCopy(this, offset, source, source_offset, count, false)
                           : streams::InsertFill(this, offset, fill, count, false);
    if (!ok && undo) {
        const std::uint64_t inserted = stream_->Size() - size_before;
        // Their records go only with the bytes: when the bytes stay, so do
        // the records, and Undo can still take them back.
        if ((inserted == 0 || stream_->Delete(offset, inserted)) && log)
            CutBack(*log, log_before);
    }
    return ok;
}

bool UndoLayer::EndsWithCheckpoint(const Log& log) const
{
    return log.size > 0 && log.size == log.checkpoint_end;
}

bool UndoLayer::ReadCheckpoint(Log& log, CursorRecord* state, std::uint64_t* size,
                               std::uint64_t* previous_end)
{
    if (log.size == 0)
        return false;
    std::uint8_t r[kLongCheckpointSize];
    const std::uint8_t type = log.stream->ByteAt(log.size - 1);
    CursorRecord p;
    if (type == kShortCheckpoint) {
        if (log.size < kShortCheckpointSize)
            return false;
        log.stream->Read(log.size - kShortCheckpointSize, r, kShortCheckpointSize);
        const std::uint64_t distance = r[5];
        if (distance < kShortCheckpointSize || distance > log.size)
            return false;
        const std::uint64_t column = Get16(r + 2);
        p.cursor = {Line{Get16(r)}, Column{column}};
        const auto delta = static_cast<std::int8_t>(r[4]);
        if (delta < 0 && column < static_cast<std::uint64_t>(-delta))
            return false;
        p.anchor = {p.cursor.line, Column{column + static_cast<std::uint64_t>(std::int64_t{delta})}};
        p.mode = r[6];
        *size = kShortCheckpointSize;
        *previous_end = log.size - distance;
    } else if (type == kLongCheckpoint) {
        if (log.size < kLongCheckpointSize)
            return false;
        log.stream->Read(log.size - kLongCheckpointSize, r, kLongCheckpointSize);
        p.cursor = {Line{Get64(r)}, Column{Get64(r + 8)}};
        p.anchor = {Line{Get64(r + 16)}, Column{Get64(r + 24)}};
        *previous_end = Get64(r + 32);
        p.mode = r[40];
        *size = kLongCheckpointSize;
        if (*previous_end > log.size - kLongCheckpointSize)
            return false;
    } else {
        return false;
    }
    if (state)
        *state = p;
    return true;
}

bool UndoLayer::RemoveCheckpoint(Log& log, CursorRecord* state)
{
    std::uint64_t size = 0;
    std::uint64_t previous_end = 0;
    if (!ReadCheckpoint(log, state, &size, &previous_end))
        return false;
    CutBack(log, log.size - size);
    log.checkpoint_end = previous_end;
    return true;
}

bool UndoLayer::AppendCheckpoint(Log& log, bool replace, const CursorRecord& state)
{
    if (broken_)
        return false;
    if (EndsWithCheckpoint(log)) {
        if (!replace)
            return true;
        if (!RemoveCheckpoint(log, nullptr)) {
            broken_ = true;
            return false;
        }
    }
    const std::uint64_t previous_end = log.checkpoint_end;
    std::uint8_t r[kLongCheckpointSize];
    std::uint64_t size;
    const std::uint64_t distance = log.size + kShortCheckpointSize - previous_end;
    const std::uint64_t line = state.cursor.line.Get();
    const std::uint64_t column = state.cursor.column.Get();
    const std::uint64_t anchor_line = state.anchor.line.Get();
    const std::uint64_t anchor_column = state.anchor.column.Get();
    const bool near_column = anchor_column <= column + 127 && anchor_column + 128 >= column;
    if (line == anchor_line && line < 65536 && column < 65536 && near_column && distance < 256) {
        Put16(r, line);
        Put16(r + 2, column);
        r[4] = static_cast<std::uint8_t>(static_cast<std::int8_t>(
            static_cast<std::int64_t>(anchor_column) - static_cast<std::int64_t>(column)));
        r[5] = static_cast<std::uint8_t>(distance);
        r[6] = state.mode;
        r[7] = kShortCheckpoint;
        size = kShortCheckpointSize;
    } else {
        Put64(r, line);
        Put64(r + 8, column);
        Put64(r + 16, anchor_line);
        Put64(r + 24, anchor_column);
        Put64(r + 32, previous_end);
        r[40] = state.mode;
        r[41] = kLongCheckpoint;
        size = kLongCheckpointSize;
    }
    if (!Append(log, r, size)) {
        broken_ = true;
        return false;
    }
    log.checkpoint_end = log.size;
    return true;
}

void UndoLayer::ClearHistory()
{
    Empty(undo_);
    Empty(redo_);
    saved_end_ = kNoSavePoint;
    broken_ = false;
    step_logged_ = false;
}

void UndoLayer::BeginLoad()
{
    ClearHistory();
    logging_ = false;
}

void UndoLayer::EndLoad() { logging_ = true; }

bool UndoLayer::AddCheckpoint(bool replace, const CursorRecord& state)
{
    // A new checkpoint after changes closes the step of the command that
    // made them; one that replaces a checkpoint follows a command that
    // logged nothing.
    const bool after_changes = undo_.size > undo_.checkpoint_end;
    if (!after_changes && EndsWithCheckpoint(undo_) && !replace)
        return !broken_;
    if (!AppendCheckpoint(undo_, replace, state))
        return false;
    step_logged_ = after_changes;
    return true;
}

void UndoLayer::MergeWithPrevious()
{
    // Only the changes of the command just before can be joined: when it
    // changed nothing, the checkpoint stays and separates this edit from
    // the older step.
    if (!step_logged_)
        return;
    step_logged_ = false;
    if (EndsWithCheckpoint(undo_) && !RemoveCheckpoint(undo_, nullptr))
        broken_ = true;
}

bool UndoLayer::HasStep(Log& log)
{
    if (log.size == 0)
        return false;
    if (!EndsWithCheckpoint(log))
        return true;
    std::uint64_t size = 0;
    std::uint64_t previous_end = 0;
    if (!ReadCheckpoint(log, nullptr, &size, &previous_end))
        return true;  // damaged: let the step find it and fail
    return log.size - size > previous_end;
}

bool UndoLayer::Undo(ByteStream* target, bool* applied, CursorRecord* state)
{
    return Step(undo_, redo_, &undoing_, target, applied, state);
}

bool UndoLayer::Redo(ByteStream* target, bool* applied, CursorRecord* state)
{
    return Step(redo_, undo_, &redoing_, target, applied, state);
}

bool UndoLayer::Step(Log& from, Log& to, bool* flag, ByteStream* target, bool* applied,
                     CursorRecord* state)
{
    if (applied)
        *applied = false;
    if (broken_ || undoing_ || redoing_ || !logging_)
        return false;
    if (!HasStep(from))
        return true;
    if (!target)
        target = this;
    *flag = true;
    bool ok = true;
    CursorRecord after;
    const bool had_after = EndsWithCheckpoint(from);
    if (had_after) {
        // The state after the step goes to the other log first, so that
        // stepping back there returns to it.
        std::uint64_t size = 0;
        std::uint64_t previous_end = 0;
        ok = ReadCheckpoint(from, &after, &size, &previous_end) &&
             AppendCheckpoint(to, false, after) && RemoveCheckpoint(from, nullptr);
        if (!ok)
            broken_ = true;
    }
    bool changed = false;
    if (ok)
        ok = ApplyRecords(from, from.checkpoint_end, target, false, &changed);
    if (ok && changed) {
        CursorRecord before;
        if (EndsWithCheckpoint(from)) {
            ok = RemoveCheckpoint(from, &before);
        } else if (from.size == 0 && had_after) {
            // Changes logged before any checkpoint: the state after them is
            // the only one known.
            before = after;
        } else {
            ok = false;
        }
        if (ok && state)
            *state = before;
    }
    // A step moved between the logs leaves nothing for an edit to merge with.
    step_logged_ = false;
    *flag = false;
    if (applied)
        *applied = changed;
    return ok;
}

// Applies the log's records back to `stop` (the end of a checkpoint or a
// mark), gathering runs into one change each; every change applied is cut
// off the log, so a failure leaves the log matching the text. `direct`
// changes go straight to the stream below, unlogged and not stopped by a
// cancelled command.
bool UndoLayer::ApplyRecords(Log& from, std::uint64_t stop, ByteStream* target, bool direct,
                             bool* applied)
{
    const std::uint64_t end = from.size;
    TailReader tail(from.stream.Get(), stop);
    Pending pending;
    std::uint64_t cut = end;  // the records in [cut, end) have been applied
    std::uint64_t pos = end;
    ProgressLevel level(end - stop);
    bool ok = true;
    while (pos > stop) {
        if (!direct && progress::IsFailed()) {
            ok = false;
            break;
        }
        Record r;
        if (!ParseRecord(tail, pos, stop, &r)) {
            broken_ = true;
            ok = false;
            break;
        }
        if (r.type == kReplacedPlaces) {
            // A whole replacement list: what was gathered goes first, so
            // the changes are taken back in the order they were logged.
            if (pending.kind != Pending::Kind::kNone) {
                if (!ApplyPending(pending, target, direct)) {
                    ok = false;
                    break;
                }
                *applied = true;
                cut = pending.log_start;
                pending.kind = Pending::Kind::kNone;
            }
            if (!ApplyPlaces(from, r.start, r.length, r.byte, direct)) {
                ok = false;
                break;
            }
            *applied = true;
            cut = r.start;
            pos = r.start;
            level.SetPosition(end - pos);
            continue;
        }
        if (!pending.Join(r, from.stream.Get())) {
            if (pending.kind != Pending::Kind::kNone) {
                if (!ApplyPending(pending, target, direct)) {
                    ok = false;
                    break;
                }
                *applied = true;
                cut = pending.log_start;
            }
            if (!pending.Start(r, from.stream.Get())) {
                ok = false;
                break;
            }
        }
        pending.log_start = r.start;
        pos = r.start;
        level.SetPosition(end - pos);
    }
    if (ok && pending.kind != Pending::Kind::kNone) {
        ok = ApplyPending(pending, target, direct);
        if (ok) {
            *applied = true;
            cut = pending.log_start;
        }
    }
    CutBack(from, cut);
    return ok;
}

bool UndoLayer::ApplyPending(Pending& pending, ByteStream* target, bool direct)
{
    const std::uint64_t total = target->Size();
    const std::uint64_t seen = changes_;
    bool ok;
    if (pending.kind == Pending::Kind::kRemove) {
        if (pending.offset > total || pending.length > total - pending.offset) {
            broken_ = true;
            return false;
        }
        ok = target->Delete(pending.offset, pending.length);
    } else {
        if (pending.offset > total) {
            broken_ = true;
            return false;
        }
        ok = target->Write(pending.offset, pending.data.Get() + pending.lo, pending.length);
    }
    if (ok && !direct && changes_ == seen) {
        // The target changed the text without this layer: the other log
        // lacks the change, so the history can no longer be trusted.
        broken_ = true;
        progress::ReportError("Undo", "The undo history does not match the text.");
        return false;
    }
    return ok;
}

bool UndoLayer::ReplacePlaces(const ReplacementList& list)
{
    if (list.Count() == 0)
        return true;
    if (!logging_)
        return RewritePlaces(list, true, nullptr);
    if (broken_ || undoing_ || redoing_)
        return false;
    return RewritePlaces(list, true, &ActiveLog());
}

bool UndoLayer::RewritePlaces(const ReplacementList& list, bool to_shared, Log* log)
{
    std::uint64_t done = 0;
    if (!list.Apply(stream_.Get(), to_shared, list.Count(), &done)) {
        std::uint64_t back = 0;
        if (done > 0 && !list.Apply(stream_.Get(), !to_shared, done, &back)) {
            // Out of memory again: the text keeps part of the change, and the
            // history no longer describes it.
            broken_ = true;
        }
        progress::ReportLowMemory(TSL_HERE);
        return false;
    }
    ++changes_;
    if (!log)
        return true;
    std::uint8_t trailer[kPlacesTrailerSize];
    Put64(trailer, list.Size());
    trailer[8] = to_shared ? kSharedForm : kOldForm;
    trailer[9] = kReplacedPlaces;
    const std::uint64_t before = log->size;
    if (Append(*log, list.Data(), list.Size()) && Append(*log, trailer, sizeof trailer))
        return true;
    CutBack(*log, before);
    std::uint64_t back = 0;
    if (!list.Apply(stream_.Get(), !to_shared, list.Count(), &back))
        broken_ = true;
    progress::ReportLowMemory(TSL_HERE);
    return false;
}

bool UndoLayer::ApplyPlaces(Log& from, std::uint64_t start, std::uint64_t size,
                            std::uint8_t form, bool direct)
{
    ReplacementList list;
    if (!list.Load(from.stream.Get(), start, size)) {
        broken_ = true;
        return false;
    }
    // The record's inverse: a list in the shared form goes back to the old
    // bytes.
    const bool to_shared = form == kOldForm;
    if (direct)
        return RewritePlaces(list, to_shared, nullptr);
    if (broken_)
        return false;
    return RewritePlaces(list, to_shared, &ActiveLog());
}

bool UndoLayer::IsModified()
{
    // A broken history cannot prove the text unchanged.
    if (broken_ || saved_end_ == kSavePointLost)
        return true;
    if (saved_end_ != kNoSavePoint)
        return ChangesEnd() != saved_end_;
    if (undo_.size == 0)
        return false;
    if (!EndsWithCheckpoint(undo_))
        return true;
    std::uint64_t size = 0;
    std::uint64_t previous_end = 0;
    if (!ReadCheckpoint(undo_, nullptr, &size, &previous_end))
        return true;
    return undo_.size > size;
}

std::uint64_t UndoLayer::Mark() const
{
    return logging_ && !undoing_ && !redoing_ ? undo_.size : kNoMark;
}

bool UndoLayer::RollBack(std::uint64_t mark)
{
    if (mark == kNoMark || mark < undo_.checkpoint_end || mark > undo_.size || undoing_ ||
        redoing_)
        return false;
    if (mark == undo_.size)
        return true;
    bool applied = false;
    return ApplyRecords(undo_, mark, stream_.Get(), true, &applied);
}

bool UndoLayer::Consistent()
{
    if (undoing_ || redoing_)
        return false;
    for (Log* log : {&undo_, &redo_}) {
        if (log->size != log->stream->Size() || log->checkpoint_end > log->size)
            return false;
        if (log->checkpoint_end > 0) {
            const std::uint8_t type = log->stream->ByteAt(log->checkpoint_end - 1);
            if (type != kShortCheckpoint && type != kLongCheckpoint)
                return false;
        }
    }
    return true;
}

void UndoLayer::ReadLog(LogKind kind, std::uint64_t offset, void* buffer,
                        std::uint64_t count) const
{
    LogOf(kind).stream->Read(offset, buffer, count);
}

}  // namespace tsl
