// The undo layer: a byte stream over a document's stream that passes reads
// through and records every change in an undo log, so that Undo and Redo can
// restore the text together with the cursor and selection of the view.
//
// Both logs are byte streams of records read back from their end; the last
// byte of every record is its type:
//
//   1  8 bytes   line u16, column u16, anchor column - column i8,
//                distance back to the previous checkpoint end (this record
//                included) u8, mode u8, type            short checkpoint
//   2  42 bytes  line, column, anchor line, anchor column, previous
//                checkpoint end (u64 each), mode u8, type  long checkpoint
//   3  4 bytes   offset bits 0-15 u16, bits 16-23 u8, type   one byte inserted
//   4  11 bytes  offset u64, length u16, type          length bytes inserted
//   5  5 bytes   the removed byte, offset u16 + u8, type    one byte removed
//   6  n + 11    the n removed bytes, offset u64, length u16, type
//   7  n + 10    a replacement list (editor/replacement_list.h) of n bytes,
//                n u64, form u8 (0: the text holds the shared text at the
//                places, 1: it holds the old bytes), type
//
// All numbers are little-endian. The worker adds a checkpoint (cursor and
// selection) before each command; the changes of one undo step lie between
// two checkpoints, and checkpoints never follow one another.
#pragma once

#include <cstdint>

#include "editor/replacement_list.h"
#include "foundation/object.h"
#include "foundation/units.h"
#include "foundation/byte_stream.h"

namespace tsl {

// The cursor and selection of a view as a checkpoint records them: the
// selection mode, the cursor and the anchor (the other end of the
// selection).
struct CursorRecord {
    std::uint8_t mode = 0;
    Position cursor;
    Position anchor;

    friend constexpr bool operator==(const CursorRecord& a, const CursorRecord& b) = default;
};

class UndoLayer final : public Object<ByteStream> {
public:
    // Record types, the value of a record's last byte.
    static constexpr std::uint8_t kShortCheckpoint = 1;
    static constexpr std::uint8_t kLongCheckpoint = 2;
    static constexpr std::uint8_t kInsertedByte = 3;
    static constexpr std::uint8_t kInsertedBytes = 4;
    static constexpr std::uint8_t kRemovedByte = 5;
    static constexpr std::uint8_t kRemovedBytes = 6;
    static constexpr std::uint8_t kReplacedPlaces = 7;
    // Longer changes are logged in pieces of at most this many bytes.
    static constexpr std::uint64_t kPieceSize = 65000;
    // Single-byte records hold offsets up to this value.
    static constexpr std::uint64_t kShortOffsetLimit = 0xFFFFFF;
    // Capacity hint of each log's prefix buffer.
    static constexpr std::uint64_t kLogBufferSize = 4000;

    // A layer over `stream` (referenced) with two fresh logs; null when the
    // stream is null or the logs cannot be made.
    static Ref<UndoLayer> Create(ByteStream* stream);
    // A layer over `stream` with the two given logs (two different streams,
    // referenced and emptied first); null when one is missing.
    static Ref<UndoLayer> CreateWithLogs(ByteStream* stream, ByteStream* undo_log,
                                         ByteStream* redo_log);

    // Byte stream operations. Clear empties the stream and the history;
    // Write, Delete, InsertFill and InsertCopy are logged while logging is on.
    void Clear() override;
    std::uint64_t Size() override;
    void Read(std::uint64_t offset, void* buffer, std::uint64_t count) override;
    bool Write(std::uint64_t offset, const void* data, std::uint64_t count) override;
    bool Delete(std::uint64_t offset, std::uint64_t count) override;
    std::uint8_t ByteAt(std::uint64_t offset) override;
    bool InsertFill(std::uint64_t offset, std::uint8_t byte, std::uint64_t count,
                    bool undo) override;
    bool InsertCopy(std::uint64_t offset, ByteStream* source, std::uint64_t source_offset,
                    std::uint64_t count, bool undo) override;
    void GetName(char* buffer, std::uint64_t size) override;

    // Puts the list's shared text in place of the old bytes at every one of
    // its places (the text must hold them there), logged as one record that
    // Undo and Redo take back and forth whole. The change goes straight to
    // the stream below (its observer hears of it chunk by chunk) and is not
    // stopped by a cancelled command. On failure (out of memory, broken)
    // the text is as it was.
    [[nodiscard]] bool ReplacePlaces(const ReplacementList& list);

    // Empties both logs and repairs a broken layer.
    void ClearHistory();
    // The text was saved and its history kept: from now on the text counts
    // as modified when the undo log's changes end elsewhere than now, and
    // for good once a change is made below this point (the way back to it
    // is gone). ClearHistory ends this.
    void MarkSaved();
    // Loading: the history is cleared and nothing is logged until EndLoad.
    void BeginLoad();
    void EndLoad();
    // Appends a checkpoint to the undo log. When the log already ends with
    // one, nothing happens without `replace`, and with it the old one is
    // replaced. A checkpoint that cannot be written breaks the layer: every
    // logged change then fails until ClearHistory. False when broken or
    // when the write failed.
    bool AddCheckpoint(bool replace, const CursorRecord& state);
    // Drops the checkpoint at the end of the undo log, so that the next
    // changes join the step before it, when the command just before logged
    // changes; after a command that changed nothing (or an Undo or Redo) the
    // checkpoint stays, so one Undo never takes back two separate edits.
    void MergeWithPrevious();
    // Undoes the last step. The inverse changes are made through `target`,
    // which must be this layer or a stream that passes its Write and Delete
    // unchanged to this layer (the edit text that owns it, so that it sees
    // the changes); null means this layer. `applied` tells whether the text
    // changed (also on failure). On success with something applied,
    // `state` (optional) gets the cursor and selection from before the step
    // (for changes logged before any checkpoint, the one recorded after
    // them); it is left alone otherwise. Nothing to undo is success with
    // nothing applied.
    // Fails when broken, cancelled, out of memory, on a damaged log, or when
    // `target` does not lead to this layer; the text and both logs then stay
    // consistent, so a later Undo or Redo carries on from there.
    [[nodiscard]] bool Undo(ByteStream* target, bool* applied, CursorRecord* state);
    // Redoes the last undone step; `state` gets the cursor and selection
    // recorded when that step was undone. Otherwise as Undo.
    [[nodiscard]] bool Redo(ByteStream* target, bool* applied, CursorRecord* state);
    // True when the undo log holds a change: the text differs from what it
    // was when the history was last cleared (saved or loaded), unless the
    // same bytes were typed again by hand.
    bool IsModified();

    // Rolling back a failed edit: Mark gives the point in the undo log before
    // the edit (kNoMark while not logging, undoing or redoing), RollBack
    // takes back every change logged since and drops its records. The
    // changes go straight to the stream below and are not stopped by a
    // cancelled command, so a cancel cannot leave half an edit. A change
    // that cannot be made (out of memory) stops it with false: the records
    // not taken back stay, and Undo can still take them back. A new change
    // has emptied the redo log, and rolling back does not refill it.
    static constexpr std::uint64_t kNoMark = ~std::uint64_t{0};
    std::uint64_t Mark() const;
    [[nodiscard]] bool RollBack(std::uint64_t mark);

    bool IsBroken() const { return broken_; }
    // Whether the logs agree with their records: each log's size is its
    // stream's, and its last checkpoint end lies within it at the end of a
    // checkpoint record. A self-check for tests.
    bool Consistent();
    bool IsLogging() const { return logging_; }

    // Read-only view of the logs.
    enum class LogKind { kUndo, kRedo };
    std::uint64_t LogSize(LogKind kind) const { return LogOf(kind).size; }
    // End of the log's last checkpoint record, 0 when it has none.
    std::uint64_t LastCheckpointEnd(LogKind kind) const { return LogOf(kind).checkpoint_end; }
    // Copies [offset, offset + count) of the log; callers stay within LogSize.
    void ReadLog(LogKind kind, std::uint64_t offset, void* buffer, std::uint64_t count) const;

private:
    struct Log {
        Ref<ByteStream> stream;
        // Always stream->Size(); kept here so that appends need no call.
        std::uint64_t size = 0;
        // End of the last checkpoint record (its type byte is at
        // checkpoint_end - 1), 0 when the log holds none; <= size. The log
        // ends with a checkpoint exactly when size == checkpoint_end > 0.
        std::uint64_t checkpoint_end = 0;
    };
    // One inverse change gathered from consecutive records.
    struct Pending;

    UndoLayer() = default;
    ~UndoLayer() override;

    const Log& LogOf(LogKind kind) const { return kind == LogKind::kUndo ? undo_ : redo_; }

    Log& ActiveLog();
    bool Append(Log& log, const void* data, std::uint64_t count);
    void CutBack(Log& log, std::uint64_t size);
    void Empty(Log& log);
    bool EndsWithCheckpoint(const Log& log) const;
    bool ReadCheckpoint(Log& log, CursorRecord* state, std::uint64_t* size,
                        std::uint64_t* previous_end);
    bool RemoveCheckpoint(Log& log, CursorRecord* state);
    bool AppendCheckpoint(Log& log, bool replace, const CursorRecord& state);
    bool HasStep(Log& log);
    bool Step(Log& from, Log& to, bool* flag, ByteStream* target, bool* applied,
              CursorRecord* state);
    bool ApplyRecords(Log& from, std::uint64_t stop, ByteStream* target, bool direct,
                      bool* applied);
    bool ApplyPending(Pending& pending, ByteStream* target, bool direct);
    // Undoes or redoes a kReplacedPlaces record that starts at `start` and
    // holds `size` list bytes in the given form.
    bool ApplyPlaces(Log& from, std::uint64_t start, std::uint64_t size, std::uint8_t form,
                     bool direct);
    // Rewrites the places to the given form and logs the record that takes
    // it back (not when `log` is null).
    bool RewritePlaces(const ReplacementList& list, bool to_shared, Log* log);
    bool LoggedWrite(std::uint64_t offset, const std::uint8_t* data, std::uint64_t count);
    bool LoggedDelete(std::uint64_t offset, std::uint64_t count);
    // InsertFill (without source) and InsertCopy, in logged chunks.
    bool InsertChunked(std::uint64_t offset, std::uint64_t count, bool undo, ByteStream* source,
                       std::uint64_t source_offset, std::uint8_t fill);

    Ref<ByteStream> stream_;
    Log undo_;
    Log redo_;
    // Logged changes made so far; tells Undo whether its target reached us.
    std::uint64_t changes_ = 0;
    bool undoing_ = false;
    bool redoing_ = false;
    bool logging_ = true;
    bool broken_ = false;
    // Whether the undo log's last checkpoint was added right after changes,
    // so that they belong to the command just before it: only then may
    // MergeWithPrevious drop it. False after a checkpoint that replaced one
    // (its command changed nothing), after a merge, Undo, Redo and
    // ClearHistory.
    bool step_logged_ = false;
    // MarkSaved's point: where the undo log's changes ended at the save, or
    // kNoSavePoint (IsModified as without a mark), or kSavePointLost.
    static constexpr std::uint64_t kNoSavePoint = ~std::uint64_t{0};
    static constexpr std::uint64_t kSavePointLost = ~std::uint64_t{0} - 1;
    std::uint64_t saved_end_ = kNoSavePoint;
    // End of the undo log's changes: its size without a final checkpoint.
    std::uint64_t ChangesEnd();
};

}  // namespace tsl
