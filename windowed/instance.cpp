// The instance's server: accepting later starts, reading and answering
// their records, running their command lines, and the instance's end.
#include "windowed/instance.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cstring>
#include <new>

#include "foundation/file_system.h"
#include "foundation/local_socket.h"
#include "foundation/run_token.h"
#include "windowed/dialog_records.h"
#include "windowed/hand_off.h"
#include "windowed/system_dialogs.h"
#include "windowed/window_thread.h"

namespace tsl {

namespace {

// Lets one process serve the starts that follow it. Settle finds this start's role; Serve turns
// the listening descriptor into a QLocalServer and drops the start lock; Accept gives each
// connection of the same user a Connection, which gathers a record, answers it and passes a
// command line to RunStart. When the event loop has returned, MayEnd takes the lock again and
// either shuts the server down or reports that work has come in. The live count carries that news
// from RunStart to MayEnd.
constexpr char kFolderName[] = "tslw";
// A start that does not finish sending in this time is dropped.
constexpr int kRecordTimeoutMs = 10000;
// How long the ending instance serves between two tries of the lock.
constexpr std::uint32_t kEndingPumpMs = 10;

constexpr char kTooLongText[] =
    "ERROR:  the command line is too long to hand to the running instance (1 MiB at most); nothing was opened\n";
constexpr char kNoInstanceText[] = "ERROR:  Unable to initialize application\n";
constexpr char kNoHandOffText[] = "ERROR:  Unable to initialize multiple application instances\n";

// One later start's connection: its record is gathered, then answered.
class Connection final : public QObject {
public:
    // The instance owns the connection and the connection owns its socket. The timer starts once
    // and is not restarted by arriving bytes, so it bounds the whole record; when it fires, the
    // sender is dropped without an answer.
    Connection(Instance* instance, QLocalSocket* socket, bool closing)
        : QObject(instance), instance_(instance), socket_(socket), closing_(closing)
    {
        socket_->setParent(this);
        connect(socket_, &QLocalSocket::readyRead, this, [this] { Read(); });
        connect(socket_, &QLocalSocket::disconnected, this, [this] { Finish(); });
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { Finish(); });
        timer_.start(kRecordTimeoutMs);
    }

    void Read()
    {
        // Signals may still arrive between the answer and the deferred deletion; they must not
        // start a second record.
        if (done_)
            return;
        const qint64 available = socket_->bytesAvailable();
        const std::size_t limit = handoff::kHeaderSize + handoff::kMaxRecordPayload;
        if (available <= 0)
            return;
        // The buffer may reach one byte past the largest record, 1048585 bytes in all. A sender
        // that goes beyond its record is thus refused either here or by the exact size tests
        // below, and memory stays bounded.
        if (static_cast<std::size_t>(available) > limit - record_.Size() + 1 ||
            !record_.ReserveMore(static_cast<std::size_t>(available))) {
            Answer(handoff::Answer::kRefused);
            return;
        }
        const qint64 got = socket_->read(reinterpret_cast<char*>(record_.End()), available);
        if (got <= 0)
            return;
        record_.SetSize(record_.Size() + static_cast<std::size_t>(got));
        // A record may arrive in pieces; the next readyRead goes on from what is stored.
        if (record_.Size() < handoff::kHeaderSize)
            return;
        const handoff::RecordHeader header = handoff::ReadHeader(record_.Data());
        const bool helper = header.kind == static_cast<std::uint32_t>(handoff::RecordKind::kHelperReady);
        // Kind and length are judged as soon as the header is in, so a bad record is refused
        // without waiting for its payload.
        if ((header.kind != static_cast<std::uint32_t>(handoff::RecordKind::kCommandLine) && !helper) ||
            header.length > handoff::kMaxRecordPayload) {
            Answer(handoff::Answer::kRefused);
            return;
        }
        const std::size_t total = handoff::kHeaderSize + header.length;
        if (record_.Size() < total)
            return;
        if (helper) {
            // A dialog helper: its connection goes to the request it names.
            std::uint32_t number = 0;
            // AdoptHelper comes last, so a connection is given away only after the size and the
            // request number have proved good.
            if (record_.Size() != total ||
                !dialogs::DecodeReady(record_.Data() + handoff::kHeaderSize, header.length, &number) ||
                !AdoptHelper(socket_, number)) {
                Answer(handoff::Answer::kRefused);
                return;
            }
            // Finish skips a null socket, so nothing here disconnects the connection that was just
            // passed on.
            socket_ = nullptr;
            done_ = true;
            timer_.stop();
            deleteLater();
            return;
        }
        handoff::CommandLine line;
        if (record_.Size() != total || closing_ || !line.Decode(record_.Data() + handoff::kHeaderSize, header.length) ||
            !line.MakeAbsolute(instance_->Switches())) {
            Answer(handoff::Answer::kRefused);
            return;
        }
        // `line` holds its own copies, so the raw record, up to 1 MiB, need not stay in memory
        // while the start runs.
        record_.Reset();
        // The answer goes out before the start runs, so the sender never
        // waits for a window or a box of this process.
        Answer(handoff::Answer::kTaken);
        instance_->RunStart(line.Count(), line.Arguments());
    }

private:
    void Answer(handoff::Answer answer)
    {
        done_ = true;
        std::uint8_t bytes[handoff::kAnswerSize];
        handoff::PutAnswer(bytes, answer);
        socket_->write(reinterpret_cast<const char*>(bytes), sizeof bytes);
        // The start that follows may keep this thread busy, so the answer is pushed out now and
        // not left to the event loop.
        socket_->flush();
        Finish();
    }

    // This can run more than once, as disconnecting may itself raise `disconnected`. Each step
    // bears repetition, and deleteLater keeps the object alive until the signal handlers have
    // returned.
    void Finish()
    {
        done_ = true;
        timer_.stop();
        if (socket_)
            socket_->disconnectFromServer();
        deleteLater();
    }

    Instance* instance_;
    QLocalSocket* socket_;
    bool closing_;
    bool done_ = false;
    QTimer timer_;
    GrowBuffer record_;
};

}  // namespace

// The program is held by reference and the front end by pointer, so both must outlive the
// instance.
Instance::Instance(const EditorProgram& program, FrontEnd* front_end)
    : program_(program), front_end_(front_end), switches_{kEditorSwitches, program.switches}
{
}

Instance::~Instance() = default;

StartRole Instance::Settle(int argc, char** argv)
{
    char program[kPathSize];
    char display[256];
    char folder[kPathSize];
    InstancePlace place;
    InstanceDisplay(display, sizeof display);
    // Without the program's path, the working folder or a place for the lock there is nothing to
    // settle, so no lock is tried and nothing is sent.
    if (!file::ProgramPath(program, sizeof program) || !file::CurrentDirectory(folder, sizeof folder) ||
        !FindInstancePlace(kFolderName, InstanceKey(program, display), &place)) {
        (void)WriteStdout(kNoInstanceText);  // the editor still runs, as a process of its own
        role_ = StartRole::kAlone;
        return role_;
    }
    role_ = start_.Settle(place, folder, argc, argv);
    if (role_ == StartRole::kTooLong)
        (void)WriteStdout(kTooLongText);  // the status tells the caller as well
    else if (role_ == StartRole::kAlone)
        (void)WriteStdout(kNoInstanceText);
    return role_;
}

void Instance::Serve()
{
    if (served_ || role_ != StartRole::kServe)
        return;
    served_ = true;
    const int fd = start_.Listen();
    server_ = fd >= 0 ? new (std::nothrow) QLocalServer(this) : nullptr;
    // On success the server takes over the descriptor; on failure it is closed below, and
    // `server_` stays null, which lets MayEnd return at once.
    if (server_ && server_->listen(static_cast<qintptr>(fd))) {
        connect(server_, &QLocalServer::newConnection, this, [this] { Accept(); });
        SetDialogsServed(true);
    } else {
        if (fd >= 0)
            local::CloseDescriptor(fd);
        delete server_;
        server_ = nullptr;
        start_.RemoveSocket();
        (void)WriteStdout(start_.HandOffFailed() ? kNoHandOffText : kNoInstanceText);
    }
    // The lock is dropped only after listening has begun or failed. Dropped earlier, a waiting
    // start could find no server and become a second instance.
    start_.Unlock();
}

void Instance::Accept()
{
    // One newConnection signal may stand for several waiting sockets, so the queue is emptied.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        std::uint32_t peer = 0;
        // The peer's user is checked before a Connection exists to read anything; another user's
        // socket is aborted without an answer.
        if (!local::PeerUser(static_cast<int>(socket->socketDescriptor()), &peer) || peer != process::EffectiveUser()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (!new (std::nothrow) Connection(this, socket, closing_)) {
            socket->abort();
            socket->deleteLater();
        }
    }
}

bool Instance::MayEnd()
{
    if (!server_)
        return true;
    // A start that holds the lock waits for this process's answer: serve
    // while trying, never wait for the lock itself.
    while (!start_.TryLock()) {
        BlockingCall outside;
        QCoreApplication::processEvents();
        file::Pause(kEndingPumpMs);
    }
    {
        BlockingCall outside;
        // One more round with the lock in hand takes in what arrived around the last try, so that
        // the live count below includes it.
        QCoreApplication::processEvents();
    }
    if (LiveCount() > 0) {
        start_.Unlock();
        return false;
    }
    // Order matters: the server closes and the socket's name goes before the lock is dropped, so
    // the next start to take the lock finds no server and becomes the instance itself.
    closing_ = true;
    SetDialogsServed(false);
    server_->close();
    start_.RemoveSocket();
    start_.Unlock();
    return true;
}

void Instance::RunStart(int argc, char** argv)
{
    // The start counts as live while it runs, so the count cannot fall to zero halfway, even if a
    // window it opened closes again before Startup returns.
    IncreaseLiveCount();
    char messages[kMaxMessageSize] = {};
    // The smaller of the program's message size and the local buffer is passed on, so Startup is
    // never told of more room than there is.
    const std::size_t size = program_.message_size < sizeof messages ? program_.message_size : sizeof messages;
    (void)Startup(argc, argv, &switches_, messages, size, front_end_);  // its messages say what went wrong
    if (messages[0])
        (void)front_end_->ShowStartMessages(messages);  // best effort: nowhere else to show them
    DecreaseLiveCount();
}

}  // namespace tsl
