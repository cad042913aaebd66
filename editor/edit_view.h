// EditView: the command machinery of one view.
//
// Key strokes, menu picks, mouse clicks and dialog results reach the
// EditView and become commands (editor/command_table.h). A command that acts
// on text is encoded into the command queue and run by the view's worker
// thread, one at a time, with an undo checkpoint before each; an immediate
// command runs at once on the caller's thread. A failed command (the
// tracker's Fail, ReportError or ReportLowMemory) flushes everything queued
// behind it. The quick macro is a recorded run of encoded commands.
//
// Encoded command, little-endian, no padding: the 8-byte address of the
// CommandRecord, then for each argument its 2-byte length (0 to 65534) and
// its bytes without a NUL, then the end mark 0xFFFF.
//
// Threads: front-end threads and the worker both hold the run token while
// they touch an EditView (a thread the thread layer did not start takes it
// with a TokenScope); the worker runs below the front end's priority and
// gives the token up after every command, at every progress step and around
// blocking calls. The last reference must not go on the worker thread (a
// handler that closes the view): destruction waits for the worker to end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/chunk_queue.h"
#include "editor/command_table.h"
#include "editor/front_end.h"
#include "editor/key_codes.h"
#include "editor/key_event.h"
#include "editor/search_options.h"
#include "foundation/object.h"
#include "foundation/progress.h"
#include "foundation/run_token.h"
#include "foundation/byte_stream.h"
#include "foundation/heap.h"
#include "foundation/units.h"

namespace tsl {

class EditText;
// A menu description (editor/menu.h): an array of items ended by kind 0.
struct MenuItem;

// Longest argument of an encoded command; 0xFFFF is the end mark.
inline constexpr std::size_t kMaxArgumentLength = 0xFFFE;
inline constexpr std::uint16_t kEndMark = 0xFFFF;
// Bytes of the command reference at the start of an encoded command.
inline constexpr std::size_t kCommandReferenceSize = 8;

// Search option bits of an option text: "i" ignore case, "w" whole words,
// "r" reverse, in either case and any order; other characters are ignored.
std::uint32_t ParseSearchOptions(const char* text);
// The option text of the bits ("i", "w", "r" in that order); `buffer` holds
// at least 4 bytes.
void FormatSearchOptions(std::uint32_t options, char* buffer, std::size_t size);

// Search settings, read from the configuration when the view is made and
// written back when it goes.
struct SearchState {
    // Keeps the bits and the option text in step.
    void SetOptions(std::uint32_t bits);

    std::uint32_t options = kSearchIgnoreCase;  // kSearchOptionBits
    char option_text[20] = "i";  // "SearchOptions", the text of `options`
    char search[300] = {};  // "SearchString"
    char replace[300] = {};  // "ReplaceString"
};

class EditView final : public Object<Interface> {
public:
    // Creates the view's EditView: the command queue, the search settings
    // and "BriefKeys" from the view's configuration, and the worker thread.
    // `view` is referenced; `tracker` (the view's own) is not and must
    // outlive the EditView. None when the queue or the thread cannot be made.
    static Ref<EditView> Create(View* view, ProgressTracker* tracker);

    // --- Operations, declared in this order (after AddRef, Release) -------
    // The view's selection, normalised (begin before end); returns the mode.
    SelectionMode GetSelection(Range* selection);
    // Queues (or, when immediate, runs) the command without arguments.
    void QueueCommand(const CommandRecord* command);
    // True when a command was queued or a character typed.
    bool KeyEvent(const KeyStroke& stroke);
    void MouseEvent(const TextPointer& pointer);
    // Numbers 1 to kCommandCount queue that command; others do nothing.
    void RunCommandNumber(unsigned number);
    void Find(const char* search, const char* replace, std::uint32_t options);
    void GotoLine(Line line);
    void OpenFile(const char* name);
    void OpenFiles(const char* const* names, std::size_t count);
    bool IsRecordingMacro() const { return recording_ != nullptr; }
    const MenuItem* MainMenu();
    const MenuItem* ContextMenu();
    const char* KeyLabel(const char* label, const CommandRecord* command, bool all_keys,
                         char* buffer, std::size_t size);

    // --- Queueing inside the core -------------------------------------------
    // Queue with up to three arguments (null ends the list); false when the
    // command could not be queued (immediate commands answer true).
    bool Queue(const CommandRecord* command, const char* arg1 = nullptr,
               const char* arg2 = nullptr, const char* arg3 = nullptr);
    bool QueueArgs(const CommandRecord* command, const char* const* args, std::size_t count);
    // Inserts the encoded command at `position` (clamped to the queue's
    // size) and returns the position after it, so that several commands can
    // go in order to the front; on failure returns `position`.
    std::uint64_t InsertCommand(std::uint64_t position, const CommandRecord* command,
                                const char* const* args, std::size_t count);
    // Drops every queued command and any recording in progress.
    void FlushQueue();
    // Keys typed while commands were queued or running, whose commands are
    // still queued: a question that the running command asks takes them
    // back (their commands leave the queue), so that they answer it in the
    // order typed. Returns how many went into `keys` (oldest first).
    static constexpr std::size_t kTypedAheadMax = 64;
    std::size_t TakeTypedAhead(KeyStroke* keys, std::size_t max);

    // --- Quick macro and Abort (their handlers call these) ------------------
    void ToggleRecording();
    void PlayQuickMacro();
    void Abort();

    // --- State for the handlers ---------------------------------------------
    View* GetView() const { return view_.Get(); }
    ProgressTracker* Tracker() const { return tracker_; }
    SearchState& Search() { return search_; }
    KeyState& Keys() { return keys_; }
    bool BriefKeys() const { return brief_keys_; }
    bool StickySelectionPending() const { return sticky_pending_; }
    void SetStickySelectionPending(bool pending) { sticky_pending_ = pending; }
    Line LastGotoLine() const { return last_goto_line_; }
    void SetLastGotoLine(Line line) { last_goto_line_ = line; }
    // A handler that changed the text says so; the next command sees it as
    // PreviousEdited (to merge undo steps of typing).
    void SetCurrentEdited() { current_edited_ = true; }
    bool CurrentEdited() const { return current_edited_; }
    bool PreviousEdited() const { return previous_edited_; }

    // --- Diagnostics ---------------------------------------------------------
    // A hook sees every command just before its handler (queued ones on the
    // worker, after the undo checkpoint); when it answers true it has run
    // the command itself and the handler is skipped. For tracing and for
    // tests that script commands; null removes it.
    using CommandHook = bool (*)(void* data, const CommandContext& context);
    void SetCommandHook(CommandHook hook, void* data)
    {
        hook_ = hook;
        hook_data_ = data;
    }
    bool IsWorkerIdle() const { return worker_idle_; }
    std::uint64_t PendingCount() const { return pending_; }
    bool IsRunning() const { return running_; }
    std::uint64_t QueueSize() { return queue_->Size(); }
    // Memory held by the queue's storage.
    std::uint64_t QueueMemory() const;
    // Commands and size of the quick macro (0 without one).
    std::uint64_t QuickMacroCount() const { return macro_count_; }
    std::uint64_t RecordedCount() const { return recorded_count_; }
    ByteStream* QuickMacro() const { return macro_.Get(); }
    ByteStream* Recording() const { return recording_.Get(); }
    ByteStream* CommandQueue() const { return queue_.Get(); }

private:
    EditView(View* view, ProgressTracker* tracker);
    ~EditView() override;

    enum class Decoded { kOk, kDamaged, kNoMemory, kTooManyArguments };

    static void WorkerEntry(void* argument);
    void WorkerLoop();
    // Reads the command at the front of the queue and its arguments into
    // args_; *size gets its encoded length unless it is damaged (a reference
    // that is not the table's, or a length past the queue's end).
    Decoded DecodeFront(const CommandRecord** command, std::uint64_t* size);
    bool GrowArguments(std::size_t size);
    void RunOne();
    void Run(const CommandRecord* command);
    void Dispatch(const CommandContext& context);
    void ReadSettings();
    void WriteSettings();
    // `added` commands were queued: tell the view and wake the worker.
    void Announce(std::uint64_t added);

    Ref<View> view_;
    ProgressTracker* tracker_;  // the view's, not referenced
    Ref<ChunkQueue> queue_;
    ThreadRecord* worker_ = nullptr;  // valid until the worker wakes stop_request_
    ThreadRecord* stop_request_ = nullptr;  // the thread that waits for the worker to end
    bool worker_idle_ = false;  // waiting for a Wake; cleared by whoever wakes it
    bool worker_done_ = false;  // the worker has left its loop
    std::uint64_t pending_ = 0;  // encoded commands in queue_
    bool running_ = false;
    bool current_edited_ = false;
    bool previous_edited_ = false;

    KeyState keys_;
    // Keys typed while the worker was busy, oldest first, with the queue
    // bytes [start, end) their commands took; each lies after the running
    // command and before the next entry's start. Forgotten when commands go
    // to the queue's front or the queue is flushed.
    struct TypedAhead {
        KeyStroke stroke;
        std::uint64_t start;
        std::uint64_t end;
        std::uint64_t commands;
    };
    TypedAhead typed_[kTypedAheadMax] = {};
    std::size_t typed_count_ = 0;
    bool sticky_pending_ = false;
    bool brief_keys_ = false;
    Line last_goto_line_;
    SearchState search_;
    SearchState search_as_read_;  // what the configuration held: written back only when changed

    Ref<ChunkQueue> recording_;  // the macro being recorded, or none
    std::uint64_t recorded_count_ = 0;
    Ref<ChunkQueue> macro_;  // the last finished recording, or none
    std::uint64_t macro_count_ = 0;

    CommandHook hook_ = nullptr;
    void* hook_data_ = nullptr;

    // The running command's arguments: NUL-terminated texts in args_buffer_,
    // pointed to by args_[1..arg_count_]; args_[0] is the name.
    HeapArray<char> args_buffer_;
    const char* args_[kMaxCommandArguments + 2] = {};
    std::size_t arg_count_ = 0;
};

}  // namespace tsl
