// The table of pending dialog requests and their helpers.
#include "windowed/system_dialogs.h"

#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/child_process.h"
#include "foundation/file_system.h"
#include "foundation/heap.h"
#include "foundation/strings.h"
#include "windowed/hand_off.h"

namespace tsl {

namespace {

// A helper that sent its last result ends by itself; after this long it
// is ended.
constexpr int kHelperGraceMs = 3000;
constexpr int kReapStepMs = 50;
// While this many requests wait, Start refuses another one with 0.
constexpr std::size_t kMaxPending = 16;

// One request and its helper. Start fills the slot, AdoptHelper attaches the socket, Read collects
// the results and Finish clears it for the next request.
struct Pending {
    std::uint32_t number = 0;  // 0: the slot is free
    dialogs::DialogKind kind = dialogs::DialogKind::kOpen;
    DialogCallback callback = nullptr;
    void* context = nullptr;
    int pid = -1;
    // Both are QPointers, so they turn null if the object is destroyed elsewhere, and the tests on
    // them stay valid.
    QPointer<QLocalSocket> socket;  // once the helper is ready
    QPointer<QTimer> ready_timer;
    GrowBuffer input;  // bytes of results not yet complete
    char folder[kPathSize] = {};
    char face[256] = {};  // font requests: the current face and its size
    std::uint32_t pixel_size = 0;
};

// Process-wide, taken from the heap once and kept.
struct Table {
    Pending entries[kMaxPending];
    std::uint32_t last_number = 0;
    bool served = false;
    const char* helper_program = nullptr;  // tests: instead of the program's own file
    int ready_ms = kHelperReadyMs;
};

// The static is initialised once, so a failed allocation is not tried again and the result stays
// null; callers test for that.
Table* TheTable()
{
    static Table* table = new (std::nothrow) Table;
    return table;
}

Pending* Find(std::uint32_t number)
{
    Table* table = TheTable();
    // Free slots carry number 0, so looking up 0 would otherwise return one of them.
    if (!table || number == 0)
        return nullptr;
    for (Pending& entry : table->entries)
        if (entry.number == number)
            return &entry;
    return nullptr;
}

// Reaps a helper that ends by itself, looking every kReapStepMs, and ends
// it once `left` has run out.
void ReapLater(int pid, int left)
{
    if (pid <= 0 || child::Ended(pid))
        return;
    if (left <= 0) {
        child::End(pid);
        return;
    }
    // The timer holds only the pid, not the slot, which may serve another request by then. From
    // 3000 ms in steps of 50, the helper is ended after sixty waits.
    QTimer::singleShot(kReapStepMs, [pid, left] { ReapLater(pid, left - kReapStepMs); });
}

// Frees the slot and lets the helper go.
void Finish(Pending* entry)
{
    // Deleted later rather than at once, because Fail can get here from this timer's own timeout.
    if (entry->ready_timer)
        entry->ready_timer->deleteLater();
    if (QLocalSocket* socket = entry->socket.data()) {
        // Disconnected before the abort, which would otherwise emit disconnected and enter Gone
        // while the slot still has its number.
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        socket->abort();
        // Read may be running from this socket's own signal, so the object has to outlive the
        // call.
        socket->deleteLater();
    }
    // Callers that end the helper themselves set the pid to -1 beforehand, and ReapLater ignores
    // it.
    ReapLater(entry->pid, kHelperGraceMs);
    // From here Find no longer returns this slot, so signals that captured the old number do
    // nothing.
    entry->number = 0;
    entry->callback = nullptr;
    entry->context = nullptr;
    entry->pid = -1;
    entry->pixel_size = 0;
    entry->socket = nullptr;
    entry->ready_timer = nullptr;
    entry->input.Reset();
}

// The last reply of a request; the slot is free before the callback runs,
// so that it may ask again.
void Fail(Pending* entry, DialogOutcome outcome)
{
    // Finish clears these fields, so they are copied out first.
    const DialogCallback callback = entry->callback;
    void* context = entry->context;
    const int pid = entry->pid;
    // Keeps Finish from leaving the helper its grace time; it is ended right below instead.
    entry->pid = -1;
    Finish(entry);
    child::End(pid);
    DialogReply reply;
    reply.outcome = outcome;
    if (callback)
        callback(context, reply);
}

// Takes the number rather than a slot pointer, since the request may have ended and its slot been
// reused before the signal arrives.
void Read(std::uint32_t number)
{
    Pending* entry = Find(number);
    if (!entry || !entry->socket)
        return;
    const qint64 available = entry->socket->bytesAvailable();
    if (available > 0) {
        if (!entry->input.ReserveMore(static_cast<std::size_t>(available))) {
            Fail(entry, DialogOutcome::kNotShown);
            return;
        }
        const qint64 got = entry->socket->read(entry->input.Chars() + entry->input.Size(), available);
        if (got > 0)
            entry->input.SetSize(entry->input.Size() + static_cast<std::size_t>(got));
    }
    // One arrival may hold several records or part of one. Complete records are handled in turn,
    // and the rest stays in the input until more bytes come.
    while (entry->input.Size() >= handoff::kHeaderSize) {
        const handoff::RecordHeader header = handoff::ReadHeader(entry->input.Data());
        // The length comes from the other process, so it is bounded before it is used to work out
        // how many bytes to wait for.
        if (header.kind != static_cast<std::uint32_t>(handoff::RecordKind::kDialogResult) ||
            header.length > handoff::kMaxRecordPayload) {
            Fail(entry, DialogOutcome::kNotShown);
            return;
        }
        const std::size_t total = handoff::kHeaderSize + header.length;
        // With a header announcing 100 bytes and only 40 of them here, the record waits for the
        // next readyRead.
        if (entry->input.Size() < total)
            return;
        dialogs::Result result;
        // A result must name the number and kind of this very request; anything else ends it as
        // not shown.
        if (!dialogs::DecodeResult(entry->input.Data() + handoff::kHeaderSize, header.length, &result) ||
            result.number != entry->number || result.kind != entry->kind) {
            Fail(entry, DialogOutcome::kNotShown);
            return;
        }
        DialogReply reply;
        reply.outcome = !result.shown                                   ? DialogOutcome::kNotShown
                        : result.result == dialogs::DialogResult::kAccepted ? DialogOutcome::kAccepted
                                                                            : DialogOutcome::kCancelled;
        // The name is not copied and lies in the input buffer, so a callback that needs it later
        // has to copy it.
        reply.name = result.name;
        reply.more = result.more;
        reply.pixel_size = result.pixel_size;
        const DialogCallback callback = entry->callback;
        void* context = entry->context;
        if (!reply.more) {
            // The name points into the input, which Finish frees: keep it.
            GrowBuffer kept;
            kept.Swap(entry->input);
            Finish(entry);
            if (callback)
                callback(context, reply);
            return;
        }
        if (callback)
            callback(context, reply);
        entry = Find(number);  // the callback may have cancelled it
        if (!entry)
            return;
        (void)entry->input.Splice(0, total, nullptr, 0);  // shrinking never fails
    }
}

// Runs when the helper's connection closes.
void Gone(std::uint32_t number)
{
    if (Pending* entry = Find(number)) {
        // Results that came with the hang-up still count.
        Read(number);
        // Looked up again because Read may have delivered the last result and freed the slot. A
        // request still found here never got its last reply.
        if ((entry = Find(number)) != nullptr)
            Fail(entry, DialogOutcome::kNotShown);
    }
}

std::uint32_t Start(dialogs::DialogKind kind, const char* folder, const char* face, std::uint32_t pixel_size,
                    DialogCallback callback, void* context)
{
    Table* table = TheTable();
    if (!table || !table->served)
        return 0;
    Pending* entry = nullptr;
    // Takes the first free slot.
    for (Pending& slot : table->entries)
        if (slot.number == 0 && !entry)
            entry = &slot;
    char program[kPathSize];
    if (!entry)
        return 0;
    if (table->helper_program)
        BoundedCopy(program, sizeof program, table->helper_program);
    else if (!file::ProgramPath(program, sizeof program))
        return 0;
    // 0 stands for a free slot and for failure, so the count skips it on wrapping: 4294967295 is
    // followed by 1.
    if (++table->last_number == 0)
        ++table->last_number;
    const std::uint32_t number = table->last_number;
    char marker[64];
    std::snprintf(marker, sizeof marker, "%s%lu", dialogs::kHelperMarker, static_cast<unsigned long>(number));
    const char* const argv[] = {program, marker, nullptr};
    // The timer is made before the helper is started, so running out of memory here leaves no
    // process behind to end.
    QTimer* timer = new (std::nothrow) QTimer;
    if (!timer)
        return 0;
    const int pid = child::Start(argv);
    if (pid < 0) {
        delete timer;
        return 0;
    }
    // Setting the number takes the slot; the returns above leave the table's slots untouched.
    entry->number = number;
    entry->kind = kind;
    entry->callback = callback;
    entry->context = context;
    entry->pid = pid;
    BoundedCopy(entry->folder, sizeof entry->folder, folder ? folder : "");
    BoundedCopy(entry->face, sizeof entry->face, face ? face : "");
    entry->pixel_size = pixel_size;
    entry->ready_timer = timer;
    timer->setSingleShot(true);
    // Captures the number, so a timeout after the request has ended finds nothing. A request that
    // already has its socket is left alone.
    QObject::connect(timer, &QTimer::timeout, [number] {
        if (Pending* waiting = Find(number); waiting && !waiting->socket)
            Fail(waiting, DialogOutcome::kNotStarted);
    });
    timer->start(table->ready_ms);
    return number;
}

}  // namespace

void SetDialogsServed(bool served)
{
    if (Table* table = TheTable())
        table->served = served;
}

std::uint32_t RequestDialog(dialogs::DialogKind kind, const char* folder, DialogCallback callback, void* context)
{
    // Font requests need a face and a size, which only RequestFontDialog passes on.
    if (kind == dialogs::DialogKind::kFont)
        return 0;
    return Start(kind, folder, "", 0, callback, context);
}

std::uint32_t RequestFontDialog(const char* face, std::uint32_t pixel_size, DialogCallback callback, void* context)
{
    // A face the record could not carry whole is not asked for.
    if (!face || face[0] == '\0' || std::strlen(face) >= sizeof(Pending::face) || pixel_size == 0 ||
        pixel_size > dialogs::kMaxFontPixels)
        return 0;
    return Start(dialogs::DialogKind::kFont, "", face, pixel_size, callback, context);
}

bool RaiseDialog(std::uint32_t number)
{
    Pending* entry = Find(number);
    if (!entry)
        return false;
    GrowBuffer record;
    // True is returned even when nothing is sent, because the result only tells whether the
    // request exists.
    if (entry->socket && dialogs::EncodeRaise(number, &record)) {
        entry->socket->write(reinterpret_cast<const char*>(record.Data()), static_cast<qint64>(record.Size()));
        entry->socket->flush();
    }
    return true;
}

void CancelDialog(std::uint32_t number)
{
    if (Pending* entry = Find(number)) {
        const int pid = entry->pid;
        // As in Fail, the pid is taken out so that Finish does not wait for a helper that is ended
        // at once; here no callback follows.
        entry->pid = -1;
        Finish(entry);
        child::End(pid);
    }
}

bool AdoptHelper(QLocalSocket* socket, std::uint32_t number)
{
    Pending* entry = Find(number);
    // A second connection naming the same number is refused, and the first one stays in use.
    if (!entry || entry->socket)
        return false;
    dialogs::Request request;
    request.number = number;
    request.kind = entry->kind;
    request.folder = entry->folder;
    const bool font = entry->kind == dialogs::DialogKind::kFont;
    request.filters = font ? "" : dialogs::kFileFilters;
    request.face = entry->face;
    request.pixel_size = entry->pixel_size;
    GrowBuffer record;
    // Encoded before the socket is touched, so on false the caller still has its connection
    // unchanged and can close it.
    if (!dialogs::EncodeRequest(request, &record))
        return false;
    // Drops the caller's signal connections and parent; from here on the table holds the socket,
    // and Finish deletes it.
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->setParent(nullptr);
    entry->socket = socket;
    // The helper is ready in time. The timer is only stopped here and is deleted by Finish.
    if (entry->ready_timer)
        entry->ready_timer->stop();
    QObject::connect(socket, &QLocalSocket::readyRead, [number] { Read(number); });
    QObject::connect(socket, &QLocalSocket::disconnected, [number] { Gone(number); });
    socket->write(reinterpret_cast<const char*>(record.Data()), static_cast<qint64>(record.Size()));
    socket->flush();
    // Bytes that came with the ready record.
    if (socket->bytesAvailable() > 0)
        Read(number);
    // Read may already have finished the request; the result is still true, because the socket was
    // taken over.
    return true;
}

void SetHelperProgram(const char* program, int ready_ms)
{
    if (Table* table = TheTable()) {
        // Only the pointer is kept, so the string must stay valid for as long as requests can be
        // started.
        table->helper_program = program;
        table->ready_ms = ready_ms;
    }
}

std::size_t PendingDialogs()
{
    Table* table = TheTable();
    std::size_t count = 0;
    if (table)
        for (const Pending& entry : table->entries)
            count += entry.number != 0;
    return count;
}

}  // namespace tsl
