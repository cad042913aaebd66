// EditView: creation and destruction, the command queue, the worker thread,
// flushing, quick macros and Abort.
#include "editor/edit_view.h"

#include <cstring>
#include <new>

#include "config/config_value.h"
#include "editor/chunk_queue.h"
#include "editor/edit_text.h"
#include "foundation/strings.h"
#include "editor/undo_layer.h"

namespace tsl {

namespace {

// The worker runs below the front end's threads, so that a yield after each
// command and at every progress step lets them in.
constexpr std::int32_t kWorkerPriority = -1;
// Encoded commands up to this size are built on the stack and written at once.
constexpr std::size_t kSmallCommand = 256;
// Argument text the worker can hold before it needs to grow its buffer.
constexpr std::size_t kInitialArguments = 1024;
// Bytes read at once from the front of the queue.
constexpr std::size_t kDecodeWindow = 64;

// The low byte goes first whatever the host's byte order, so 0x1234 is stored as 0x34, 0x12.
// GetU16 reverses exactly this order.
void PutU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint16_t GetU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// The queue holds the address of the record itself, so encoded commands mean something only within
// this process, and a record must outlive every queue or macro that refers to it.
void PutReference(std::uint8_t* p, const CommandRecord* command)
{
    auto v = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(command));
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The result is just eight bytes read as an address. DecodeFront passes it to IsCommandRecord
// before it reads any field through it.
const CommandRecord* GetReference(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= std::uint64_t{p[i]} << (8 * i);
    return reinterpret_cast<const CommandRecord*>(static_cast<std::uintptr_t>(v));
}

}  // namespace

std::uint32_t ParseSearchOptions(const char* text)
{
    std::uint32_t bits = 0;
    for (; text && *text; ++text) {
        switch (*text) {
        case 'i':
        case 'I':
            bits |= kSearchIgnoreCase;
            break;
        case 'w':
        case 'W':
            bits |= kSearchWholeWords;
            break;
        case 'r':
        case 'R':
            bits |= kSearchReverse;
            break;
        default:
            break;
        }
    }
    return bits;
}

void FormatSearchOptions(std::uint32_t options, char* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return;
    char text[4] = {};
    std::size_t n = 0;
    if (options & kSearchIgnoreCase)
        text[n++] = 'i';
    if (options & kSearchWholeWords)
        text[n++] = 'w';
    if (options & kSearchReverse)
        text[n++] = 'r';
    BoundedCopy(buffer, size, text);
}

void SearchState::SetOptions(std::uint32_t bits)
{
    options = bits & kSearchOptionBits;
    FormatSearchOptions(options, option_text, sizeof option_text);
}

EditView::EditView(View* view, ProgressTracker* tracker) : view_(Ref<View>::Share(view)), tracker_(tracker) {}

Ref<EditView> EditView::Create(View* view, ProgressTracker* tracker)
{
    if (!view || !tracker)
        return nullptr;
    Ref<EditView> edit_view = Ref<EditView>::Adopt(new (std::nothrow) EditView(view, tracker));
    if (!edit_view)
        return nullptr;
    Ref<ChunkQueue> queue = ChunkQueue::Create();
    if (!queue || !edit_view->GrowArguments(kInitialArguments))
        return nullptr;
    // The queue, the argument buffer and the settings must be in place before the thread starts,
    // since the worker loop uses them without checking.
    edit_view->queue_ = std::move(queue);
    edit_view->ReadSettings();
    // The worker gets a plain pointer and holds no reference, which is why the destructor has to
    // wait for it to finish.
    edit_view->worker_ = CreateThread(&EditView::WorkerEntry, edit_view.Get());
    if (!edit_view->worker_)
        return nullptr;
    return edit_view;
}

EditView::~EditView()
{
    // Waiting for the worker needs a thread record and the token.
    TokenScope token;
    if (worker_ && !worker_done_) {
        // A command waiting in a question or dialog must come back first: the
        // failure tells it to stop, and the view ends the modal box.
        tracker_->Fail();
        view_->CancelCommands();
        // Serves both as the stop flag that WorkerLoop tests and as the thread that WorkerEntry
        // wakes at the end.
        stop_request_ = CurrentThreadRecord();
        if (worker_idle_) {
            worker_idle_ = false;
            Wake(worker_);
        }
        // worker_done_ is tested again after each return, so a wake for some other reason does not
        // end the wait early.
        while (!worker_done_)
            Wait(kInfinite);
    }
    // Written only after the worker has ended, when no queued command can still be changing the
    // search state.
    WriteSettings();
}

void EditView::ReadSettings()
{
    Ref<Configuration> config = view_->GetConfiguration();
    if (!config)
        return;
    char text[sizeof search_.option_text] = "i";
    if (config->GetString(nullptr, "SearchOptions", nullptr, text, sizeof text)) {
        search_.options = ParseSearchOptions(text);
        BoundedCopy(search_.option_text, sizeof search_.option_text, text);
    }
    config->GetString(nullptr, "SearchString", nullptr, search_.search, sizeof search_.search);
    config->GetString(nullptr, "ReplaceString", nullptr, search_.replace, sizeof search_.replace);
    search_as_read_ = search_;
    std::uint8_t brief = 0;
    if (config->GetNumber(nullptr, "BriefKeys", kWidthBool, &brief))
        brief_keys_ = brief != 0;
}

void EditView::WriteSettings()
{
    Ref<Configuration> config = view_->GetConfiguration();
    if (!config)
        return;
    // Only what this run changed: the user's file is not rewritten by every
    // run, and a setting the user never touched stays out of it.
    struct Setting {
        const char* key;
        const char* now;
        const char* read;
    } settings[] = {
        {"SearchOptions", search_.option_text, search_as_read_.option_text},
        {"SearchString", search_.search, search_as_read_.search},
        {"ReplaceString", search_.replace, search_as_read_.replace},
    };
    for (const Setting& setting : settings)
        if (std::strcmp(setting.now, setting.read) != 0)
            config->SetString(nullptr, setting.key, nullptr, setting.now);
    // Nothing else writes the user's file at the end of a run; without this
    // the search state would be lost with the process. A failed save has no
    // one left to tell: the file keeps its old settings.
    (void)config->Save();
}

// --- Queueing ----------------------------------------------------------------

std::uint64_t EditView::QueueMemory() const
{
    // Counts whole chunks, so the figure is the memory held by the queue and not the bytes of
    // waiting commands.
    return static_cast<std::uint64_t>(queue_->ChunkCount()) * ChunkQueue::kChunkSize;
}

void EditView::QueueCommand(const CommandRecord* command) { QueueArgs(command, nullptr, 0); }

void EditView::RunCommandNumber(unsigned number)
{
    if (const CommandRecord* command = CommandByNumber(number))
        QueueCommand(command);
}

// The first null ends the list: with "a", nullptr, "c" only "a" is passed. An empty argument in
// the middle must be given as "".
bool EditView::Queue(const CommandRecord* command, const char* arg1, const char* arg2, const char* arg3)
{
    const char* args[3] = {arg1, arg2, arg3};
    std::size_t count = 0;
    while (count < 3 && args[count])
        ++count;
    return QueueArgs(command, args, count);
}

// Immediate commands run here on the caller's thread, ahead of everything waiting; the others are
// encoded at the end of the queue for the worker. False means the command was refused or could not
// be stored; what an immediate handler does has no effect on the result.
bool EditView::QueueArgs(const CommandRecord* command, const char* const* args, std::size_t count)
{
    if (!IsCommandRecord(command) || count > kMaxCommandArguments || (count > 0 && !args))
        return false;
    bool done = true;
    if (command->flags & kCommandImmediate) {
        // Two extra entries: the command name in front and a null at the end, which the
        // initializer's zero fill supplies.
        const char* argv[kMaxCommandArguments + 2] = {command->name};
        // A null argument becomes "", because a null inside argv would look like its end.
        for (std::size_t i = 0; i < count; ++i)
            argv[i + 1] = args[i] ? args[i] : "";
        // The text pointer is null here, unlike in Run, and no checkpoint is added.
        CommandContext context{this, view_.Get(), nullptr, command, argv, count};
        Dispatch(context);
    } else {
        // The repeated command itself is not queued, yet the result is true because the key was
        // handled. In the Brief case the nested call clears sticky_pending_ if the Unselect record
        // has kCommandEndsSticky.
        if ((command->flags & kCommandStartsSticky) && sticky_pending_) {
            // A second sticky-select key ends the sticky state; with the Brief
            // keys it also drops the selection.
            if (brief_keys_)
                QueueCommand(Command(CommandId::kUnselect));
            else
                sticky_pending_ = false;
            return true;
        }
        std::uint64_t end = queue_->Size();
        // InsertCommand returns the position it was given on failure; success moves it by at least
        // the reference and the end mark, so comparing the two is enough.
        done = InsertCommand(end, command, args, count) != end;
    }
    // The sticky state follows commands as they are queued, not as they run, so the next key is
    // judged correctly even while the worker is behind.
    if (command->flags & kCommandStartsSticky)
        sticky_pending_ = true;
    else if (command->flags & kCommandEndsSticky)
        sticky_pending_ = false;
    return done;
}

std::uint64_t EditView::InsertCommand(std::uint64_t position, const CommandRecord* command,
                                      const char* const* args, std::size_t count)
{
    if (!IsCommandRecord(command) || count > kMaxCommandArguments || (count > 0 && !args))
        return position;
    std::size_t lengths[kMaxCommandArguments] = {};
    std::size_t total = kCommandReferenceSize + 2;
    for (std::size_t i = 0; i < count; ++i) {
        lengths[i] = args[i] ? std::strlen(args[i]) : 0;
        // 0xFFFF would read as the end mark.
        if (lengths[i] > kMaxArgumentLength)
            return position;
        total += 2 + lengths[i];
    }
    std::uint64_t size = queue_->Size();
    if (position > size)
        position = size;

    bool written;
    if (total <= kSmallCommand) {
        std::uint8_t bytes[kSmallCommand];
        PutReference(bytes, command);
        std::size_t at = kCommandReferenceSize;
        for (std::size_t i = 0; i < count; ++i) {
            PutU16(bytes + at, static_cast<std::uint16_t>(lengths[i]));
            if (lengths[i] > 0)
                std::memcpy(bytes + at + 2, args[i], lengths[i]);
            at += 2 + lengths[i];
        }
        PutU16(bytes + at, kEndMark);
        written = queue_->Write(position, bytes, total);
    } else {
        std::uint8_t head[kCommandReferenceSize];
        PutReference(head, command);
        std::uint64_t at = position;
        written = queue_->Write(at, head, sizeof head);
        at += sizeof head;
        for (std::size_t i = 0; written && i < count; ++i) {
            std::uint8_t length[2];
            PutU16(length, static_cast<std::uint16_t>(lengths[i]));
            written = queue_->Write(at, length, 2) && queue_->Write(at + 2, args[i], lengths[i]);
            at += 2 + lengths[i];
        }
        std::uint8_t end[2];
        PutU16(end, kEndMark);
        written = written && queue_->Write(at, end, 2);
        if (!written) {
            // No partial command may stay behind to be parsed later.
            std::uint64_t now = queue_->Size();
            if (now > size)
                queue_->Delete(position, now - size);
            return position;
        }
    }
    if (!written)
        return position;
    // Commands put before the end move the typed-ahead keys' bytes.
    if (position < size)
        typed_count_ = 0;
    Announce(1);
    return position + total;
}

// pending_ counts commands, not bytes, and is what the worker loop goes by; bytes written without
// a matching count would stay in the queue unread.
void EditView::Announce(std::uint64_t added)
{
    pending_ += added;
    view_->SetProgressLevel((running_ ? 1 : 0) + pending_);
    if (worker_idle_) {
        // Cleared before the worker gets to run, so that further commands queued in the meantime
        // do not wake it again.
        worker_idle_ = false;
        Wake(worker_);
    }
}

std::size_t EditView::TakeTypedAhead(KeyStroke* keys, std::size_t max)
{
    std::size_t count = typed_count_ <= max ? typed_count_ : 0;
    if (count > 0 && typed_[count - 1].end > queue_->Size())
        count = 0;  // the bookkeeping lost track: the commands stay queued
    // From the last, so that the earlier ranges keep their places.
    for (std::size_t i = count; i-- > 0;) {
        const TypedAhead& t = typed_[i];
        queue_->Delete(t.start, t.end - t.start);
        pending_ = pending_ > t.commands ? pending_ - t.commands : 0;
    }
    for (std::size_t i = 0; i < count; ++i)
        keys[i] = typed_[i].stroke;
    typed_count_ = 0;
    view_->SetProgressLevel((running_ ? 1 : 0) + pending_);
    return count;
}

void EditView::FlushQueue()
{
    typed_count_ = 0;
    if (queue_->Size() > 0) {
        queue_->Clear();
        view_->SetProgressLevel(running_ ? 1 : 0);
    }
    pending_ = 0;
    if (recording_) {
        recording_.Reset();
        recorded_count_ = 0;
        // The status line stops showing the recording.
        view_->Refresh();
    }
}

// --- Quick macros and Abort ----------------------------------------------------

void EditView::ToggleRecording()
{
    if (recording_) {
        // Ending replaces the former macro even when nothing was recorded; the count is then 0 and
        // PlayQuickMacro does nothing. Until then the former macro stays playable.
        macro_ = std::move(recording_);
        macro_count_ = recorded_count_;
        recorded_count_ = 0;
    } else {
        Ref<ChunkQueue> recording = ChunkQueue::Create();
        if (!recording) {
            progress::ReportLowMemory(TSL_HERE);
            return;
        }
        recording_ = std::move(recording);
        recorded_count_ = 0;
    }
    view_->Refresh();
}

void EditView::PlayQuickMacro()
{
    // The copied commands bypass QueueArgs, so their sticky flags are not looked at and the state
    // has to be settled here.
    sticky_pending_ = false;
    if (!macro_ || macro_count_ == 0)
        return;
    std::uint64_t end = queue_->Size();
    std::uint64_t size = macro_->Size();
    if (!queue_->InsertCopy(end, macro_.Get(), 0, size, true)) {
        // The copy takes back what it wrote; make sure no part of a command
        // stays at the end of the queue.
        std::uint64_t now = queue_->Size();
        if (now > end)
            queue_->Delete(end, now - end);
        return;
    }
    // The copy is raw bytes, so the number of commands in it must come from the count kept while
    // recording: three recorded commands raise pending_ by three.
    Announce(macro_count_);
}

void EditView::Abort()
{
    // While a command runs, this only signals it; RunOne sees the failure once the handler
    // returns, then clears it and flushes the queue.
    view_->CancelCommands();
    // With nothing running no command would see the failure and clear it,
    // and the next key would be dropped with it.
    if (!running_) {
        FlushQueue();
        tracker_->ClearFailure();
    }
}

// --- The worker thread ---------------------------------------------------------

void EditView::WorkerEntry(void* argument)
{
    auto* self = static_cast<EditView*>(argument);
    SetPriority(kWorkerPriority);
    {
        // The inner block takes the tracker off this thread before worker_done_ is set, while the
        // EditView is still certain to exist.
        ScopedTracker scoped(self->tracker_);
        self->WorkerLoop();
    }
    // The last touch of the EditView: the waiter runs once this thread has
    // given the token up for good.
    ThreadRecord* waiter = self->stop_request_;
    self->worker_done_ = true;
    Wake(waiter);
}

void EditView::WorkerLoop()
{
    // The stop request is looked at between commands only; commands still waiting at that point
    // are not run.
    while (!stop_request_) {
        if (pending_ == 0) {
            // Announce and the destructor call Wake only when this flag is set, so it must be set
            // before the wait.
            worker_idle_ = true;
            Wait(kInfinite);
            // Whoever wakes the worker for new work has cleared the flag already; this covers a
            // wait that ends in another way.
            worker_idle_ = false;
            continue;
        }
        RunOne();
    }
}

// Only ever enlarges. When the allocation fails, the old buffer and the pointers into it stay as
// they were.
bool EditView::GrowArguments(std::size_t size)
{
    if (size <= args_buffer_.Count())
        return true;
    HeapArray<char> grown;
    if (!grown.Allocate(size))
        return false;
    // Arguments already read move along with their pointers.
    const char* old = args_buffer_.Get();
    std::size_t old_size = args_buffer_.Count();
    if (old) {
        std::memcpy(grown.Get(), old, old_size);
        // An argument at old + 5 moves to the new buffer's start + 5. The range test leaves out
        // entries that point elsewhere, such as the command name in args_[0] or a null.
        for (const char*& arg : args_)
            if (arg >= old && arg < old + old_size)
                arg = grown.Get() + (arg - old);
    }
    args_buffer_.Swap(grown);
    return true;
}

// Reads the front command into args_ without removing it. For kOk and kTooManyArguments *size is
// its full encoded length, which RunOne then deletes; for kDamaged it is not set.
EditView::Decoded EditView::DecodeFront(const CommandRecord** command, std::uint64_t* size)
{
    std::uint64_t available = queue_->Size();
    if (available < kCommandReferenceSize + 2)
        return Decoded::kDamaged;
    // One read brings a typical command whole; longer ones read the rest as
    // they go.
    std::uint8_t window[kDecodeWindow];
    std::uint64_t in_window = available < sizeof window ? available : sizeof window;
    queue_->Read(0, window, in_window);
    auto read = [&](std::uint64_t at, void* out, std::uint64_t count) {
        // Only a range that lies wholly in the window is copied from it: 60 bytes at offset 10 end
        // at 70, past the 64, and are read from the queue instead.
        if (at + count <= in_window)
            std::memcpy(out, window + at, count);
        else
            queue_->Read(at, out, count);
    };
    *command = GetReference(window);
    if (!IsCommandRecord(*command))
        return Decoded::kDamaged;
    std::uint64_t at = kCommandReferenceSize;
    std::size_t count = 0;
    std::size_t text = 0;
    for (;;) {
        if (at + 2 > available)
            return Decoded::kDamaged;
        std::uint8_t length_bytes[2];
        read(at, length_bytes, 2);
        std::uint16_t length = GetU16(length_bytes);
        at += 2;
        if (length == kEndMark)
            break;
        // Checked before the text is read, so a wrong length cannot lead past the end of the
        // queue.
        if (at + length > available)
            return Decoded::kDamaged;
        // Arguments over the limit are walked but not stored, so the end of the command is still
        // found and it can be removed whole.
        if (count < kMaxCommandArguments) {
            // Asks for twice the need, to keep later arguments from growing it again: with 1000
            // bytes used and a length of 499, 1500 are needed and 3000 allocated.
            if (text + length + 1 > args_buffer_.Count() && !GrowArguments(2 * (text + length + 1))) {
                *size = at + length;
                return Decoded::kNoMemory;
            }
            read(at, args_buffer_.Get() + text, length);
            args_buffer_[text + length] = 0;
            args_[1 + count] = args_buffer_.Get() + text;
            text += length + 1;
        }
        ++count;
        at += length;
    }
    *size = at;
    if (count > kMaxCommandArguments)
        return Decoded::kTooManyArguments;
    arg_count_ = count;
    args_[0] = (*command)->name;
    args_[1 + count] = nullptr;
    return Decoded::kOk;
}

void EditView::RunOne()
{
    running_ = true;
    --pending_;
    const CommandRecord* command = nullptr;
    std::uint64_t size = 0;
    Decoded decoded = DecodeFront(&command, &size);
    if (decoded == Decoded::kDamaged) {
        // Nothing behind a damaged command can be trusted.
        tracker_->ReportError("Command", "The command queue is damaged.");
        queue_->Clear();
        typed_count_ = 0;
        pending_ = 0;
    } else {
        if (decoded == Decoded::kOk && recording_ && !(command->flags & kCommandNotRecorded)) {
            std::uint64_t end = recording_->Size();
            if (recording_->InsertCopy(end, queue_.Get(), 0, size, true)) {
                ++recorded_count_;
            } else {
                std::uint64_t now = recording_->Size();
                if (now > end)
                    recording_->Delete(end, now - end);
            }
        }
        queue_->Delete(0, size);
        // A key whose first command is this one has been used, with the
        // releases before the next key's commands; the others move up.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < typed_count_; ++i) {
            const bool release = typed_[i].start == typed_[i].end;
            if (typed_[i].start < size || (release && kept == 0 && typed_[i].start <= size))
                continue;
            typed_[kept] = typed_[i];
            typed_[kept].start -= size;
            typed_[kept].end -= size;
            ++kept;
        }
        typed_count_ = kept;
        if (decoded == Decoded::kNoMemory)
            tracker_->ReportLowMemory(TSL_HERE);
        else if (decoded == Decoded::kTooManyArguments)
            tracker_->ReportError(command->name, "Too many command arguments.");
        else if (!tracker_->IsFailed())
            Run(command);
    }
    running_ = false;
    view_->SetProgressLevel(pending_);
    if (tracker_->IsFailed()) {
        tracker_->ClearFailure();
        FlushQueue();
    }
}

void EditView::Run(const CommandRecord* command)
{
    Ref<EditText> text = QueryAs<EditText>(view_.Get(), kTextStreamName);
    if (text) {
        CursorRecord state;
        state.mode = static_cast<std::uint8_t>(ModeNumber(view_->GetCursor(&state.cursor, &state.anchor)));
        text->AddCheckpoint(true, state);
    }
    current_edited_ = false;
    CommandContext context{this, view_.Get(), text.Get(), command, args_, arg_count_};
    Dispatch(context);
    previous_edited_ = current_edited_;
    text.Reset();
    Yield();
}

// Both immediate and queued commands pass through here. A hook that returns true has dealt with
// the command, and its handler is skipped.
void EditView::Dispatch(const CommandContext& context)
{
    if (hook_ && hook_(hook_data_, context))
        return;
    context.command->handler(context);
}

}  // namespace tsl
