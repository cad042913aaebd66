// The clipboard's platform layer: the per-user store file and the built-in
// desktop clipboard that runs the window system's clipboard tools.
#include "foundation/clipboard_store.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/descriptor_io.h"
#include "foundation/heap.h"
#include "foundation/private_folder.h"
#include "foundation/run_token.h"

extern char** environ;

namespace tsl {

bool ClipboardContent::Allocate(std::uint32_t n)
{
    if (!text.Allocate(std::size_t{n} + 1)) {
        size = 0;
        return false;
    }
    size = n;
    return true;
}

bool ClipboardContent::Assign(const void* bytes, std::uint32_t n)
{
    if (!Allocate(n))
        return false;
    if (n)
        std::memcpy(text.Get(), bytes, n);
    return true;
}

namespace {

// The store file: this signature, the 12-byte record (size, kind, width as
// little-endian 32-bit values), then exactly size bytes of text.
constexpr char kSignature[16] = "TEX::TEXTINFO1";
constexpr std::size_t kHeaderSize = sizeof(kSignature) + 12;
constexpr char kStoreName[] = "clipboard";
constexpr char kStoreFolder[] = "tsl";
constexpr std::size_t kPathMax = 4096;

// A tool that writes nothing for this long, or runs longer than the whole
// limit, is taken as hung and killed.
constexpr int kToolIdleMs = 2000;
constexpr int kToolTotalMs = 30000;
// The write tools serve the selection from a process they fork off, which
// becomes the selection's owner a moment after the tool returns. A write is
// followed by reads until the desktop shows the text, for at most this long,
// so that a read right after a copy (an append, another program) sees it.
constexpr int kSettleMs = 500;
constexpr int kSettleReadMs = 100;  // the limit of one of those reads

void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetLe32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// Opens the store's directory (the private folder "tsl"), making it when
// asked. Returns a descriptor or -1.
int OpenStoreDirectory(bool create, ClipboardFailure* failure)
{
    file::PrivateFolderFailure why = file::PrivateFolderFailure::kNone;
    int error = 0;
    int fd = file::OpenPrivateFolder(kStoreFolder, create, &why, &error);
    if (fd < 0)
        *failure = why == file::PrivateFolderFailure::kUnsafe ? ClipboardFailure::kUnsafeFolder
                                                               : clipboard::StoreFailure(error);
    return fd;
}

bool ReadAll(int fd, std::uint8_t* buffer, std::size_t count)
{
    io::Transfer done = io::ReadAll(fd, buffer, count);
    return done.Ok() && done.done == count;
}

bool LoadFrom(int dir, ClipboardContent* content)
{
    int fd = openat(dir, kStoreName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = false;
    struct stat st;
    std::uint8_t header[kHeaderSize];
    // Only a regular file of this user that nobody else can touch, with the
    // signature and exactly the length its record announces, is believed.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & 077) == 0 && st.st_size >= static_cast<off_t>(kHeaderSize) &&
        ReadAll(fd, header, kHeaderSize) &&
        std::memcmp(header, kSignature, sizeof kSignature) == 0) {
        std::uint32_t size = GetLe32(header + 16);
        std::uint8_t extra;
        if (std::uint64_t{size} <= kClipboardMaxSize &&
            static_cast<std::uint64_t>(st.st_size) == kHeaderSize + std::uint64_t{size} &&
            content->Allocate(size) && ReadAll(fd, content->text.Get(), size) &&
            read(fd, &extra, 1) == 0) {
            content->kind = GetLe32(header + 20);
            content->width = GetLe32(header + 24);
            ok = true;
        }
    }
    close(fd);
    if (!ok) {
        content->text.Reset();
        content->size = 0;
    }
    return ok;
}

ClipboardFailure SaveTo(int dir, const std::uint8_t* text, std::uint32_t size, std::uint32_t kind,
                        std::uint32_t width)
{
    // Threads save with the run token given up.
    static std::atomic<unsigned> counter{0};
    char temp[64];
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        std::snprintf(temp, sizeof temp, "%s.%ld.%u", kStoreName, static_cast<long>(getpid()),
                      counter.fetch_add(1) + 1);
        fd = openat(dir, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return clipboard::StoreFailure(errno);
    }
    if (fd < 0)
        return ClipboardFailure::kIoError;
    std::uint8_t header[kHeaderSize];
    std::memcpy(header, kSignature, sizeof kSignature);
    PutLe32(header + 16, size);
    PutLe32(header + 20, kind);
    PutLe32(header + 24, width);
    int error = 0;
    if (fchmod(fd, 0600) != 0) {
        error = errno;
    } else {
        io::Transfer written = io::WriteAll(fd, header, kHeaderSize);
        if (written.Ok())
            written = io::WriteAll(fd, text, size);
        error = written.error;
    }
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && renameat(dir, temp, dir, kStoreName) != 0)
        error = errno;
    if (error == 0)
        return ClipboardFailure::kNone;
    unlinkat(dir, temp, 0);
    return clipboard::StoreFailure(error);
}

// --- Running the desktop clipboard tools ------------------------------------

struct Tool {
    const char* read[6];
    const char* write[6];
};

const Tool kWaylandTool = {{"wl-paste", "--no-newline", "--type", "text", nullptr},
                           {"wl-copy", nullptr}};
const Tool kXclipTool = {{"xclip", "-selection", "clipboard", "-o", nullptr},
                         {"xclip", "-selection", "clipboard", "-i", nullptr}};
const Tool kXselTool = {{"xsel", "--clipboard", "--output", nullptr},
                        {"xsel", "--clipboard", "--input", nullptr}};

bool InPath(const char* name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        path = "/usr/local/bin:/usr/bin:/bin";
    char candidate[kPathMax];
    while (*path) {
        const char* end = std::strchr(path, ':');
        std::size_t length = end ? static_cast<std::size_t>(end - path) : std::strlen(path);
        // Empty and relative entries would search the current directory.
        if (length > 0 && path[0] == '/' &&
            length + 1 + std::strlen(name) < sizeof candidate) {
            std::memcpy(candidate, path, length);
            candidate[length] = '/';
            std::strcpy(candidate + length + 1, name);
            struct stat st;
            if (stat(candidate, &st) == 0 && S_ISREG(st.st_mode) && access(candidate, X_OK) == 0)
                return true;
        }
        if (!end)
            break;
        path = end + 1;
    }
    return false;
}

bool IsSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && value[0];
}

const Tool* ChooseTool()
{
    if (IsSet("WAYLAND_DISPLAY") && InPath("wl-paste") && InPath("wl-copy"))
        return &kWaylandTool;
    if (IsSet("DISPLAY")) {
        if (InPath("xclip"))
            return &kXclipTool;
        if (InPath("xsel"))
            return &kXselTool;
    }
    return nullptr;
}

std::int64_t NowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

// Milliseconds to wait for the next sign of life: the idle limit, cut to
// what is left of the whole limit; 0 when that is used up.
int WaitMs(std::int64_t deadline)
{
    std::int64_t left = deadline - NowMs();
    if (left <= 0)
        return 0;
    return left < kToolIdleMs ? static_cast<int>(left) : kToolIdleMs;
}

// The tool's output as it comes in, at most kClipboardMaxSize bytes.
bool ReserveOutput(GrowBuffer* output, std::uint64_t more)
{
    if (output->Size() + more > kClipboardMaxSize)
        more = kClipboardMaxSize - output->Size();
    return more > 0 && output->ReserveMore(static_cast<std::size_t>(more), 4096);
}

bool MoveOutput(const GrowBuffer& output, ClipboardContent* content)
{
    return content->Assign(output.Data(), static_cast<std::uint32_t>(output.Size()));
}

void CloseIfOpen(int* fd)
{
    if (*fd >= 0)
        close(*fd);
    *fd = -1;
}

// Waits until the tool's end of `fd` is ready for `events`, at most up to
// the deadline.
ClipboardFailure WaitReady(int fd, short events, std::int64_t deadline)
{
    for (;;) {
        struct pollfd p = {fd, events, 0};
        const int wait = WaitMs(deadline);
        if (wait == 0)
            return ClipboardFailure::kToolTimedOut;
        const int r = poll(&p, 1, wait);
        if (r < 0 && errno == EINTR)
            continue;  // the time left is taken again
        if (r == 0)
            return ClipboardFailure::kToolTimedOut;
        return r < 0 ? ClipboardFailure::kToolFailed : ClipboardFailure::kNone;
    }
}

// Feeds `input` to the tool's standard input; nonblocking, so a tool that
// stops reading cannot hold the caller beyond the limits.
ClipboardFailure FeedInput(int fd, const std::uint8_t* input, std::uint64_t size, std::int64_t deadline)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    while (size > 0) {
        const ClipboardFailure ready = WaitReady(fd, POLLOUT, deadline);
        if (ready != ClipboardFailure::kNone)
            return ready;
        // A socket, so that a tool that quit early makes this fail instead
        // of raising SIGPIPE.
        ssize_t n = send(fd, input, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return ClipboardFailure::kToolFailed;
        input += n;
        size -= static_cast<std::uint64_t>(n);
    }
    return ClipboardFailure::kNone;
}

ClipboardFailure CollectOutput(int fd, GrowBuffer* output, std::int64_t deadline)
{
    for (;;) {
        const ClipboardFailure ready = WaitReady(fd, POLLIN, deadline);
        if (ready != ClipboardFailure::kNone)
            return ready;
        if (!ReserveOutput(output, 65536))
            return ClipboardFailure::kLowMemory;
        std::uint64_t room = output->Room();
        ssize_t n = read(fd, output->End(), room < 65536 ? room : 65536);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return ClipboardFailure::kToolFailed;
        if (n == 0)
            return ClipboardFailure::kNone;
        output->SetSize(output->Size() + static_cast<std::size_t>(n));
    }
}

// Waits for the tool to end; a tool that outlives the limit is killed.
ClipboardFailure Reap(pid_t pid, std::int64_t deadline)
{
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ClipboardFailure::kNone
                                                                 : ClipboardFailure::kToolFailed;
        if (r < 0 && errno != EINTR)  // reaped elsewhere: nothing more to learn
            return errno == ECHILD ? ClipboardFailure::kNone : ClipboardFailure::kToolFailed;
        if (r == 0) {
            if (deadline - NowMs() <= 0) {
                kill(pid, SIGKILL);
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                return ClipboardFailure::kToolTimedOut;
            }
            struct timespec pause = {0, 2000000};
            nanosleep(&pause, nullptr);
        }
    }
}

// Runs argv (searched in PATH, no shell) with `input` on its standard input
// and, when `output` is given, its standard output collected; the tool's
// error output is dropped. kNone when all went through and it ended with 0.
ClipboardFailure RunTool(const char* const* argv, const std::uint8_t* input, std::uint64_t input_size,
                         ClipboardContent* output, int limit_ms = kToolTotalMs)
{
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    if (input && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0)
        return ClipboardFailure::kToolFailed;
    if (output && pipe2(out, O_CLOEXEC) != 0) {
        CloseIfOpen(&in[0]);
        CloseIfOpen(&in[1]);
        return ClipboardFailure::kToolFailed;
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    if (input)
        posix_spawn_file_actions_adddup2(&actions, in[1], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output)
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // A tool that stays behind to serve the selection must not keep the
    // editor's files, pipes or terminal open.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    io::DefaultChildSignals(&attributes);

    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    CloseIfOpen(&in[1]);
    CloseIfOpen(&out[1]);
    if (spawned != 0) {
        CloseIfOpen(&in[0]);
        CloseIfOpen(&out[0]);
        return spawned == ENOENT ? ClipboardFailure::kNoTool : ClipboardFailure::kToolFailed;
    }

    std::int64_t deadline = NowMs() + limit_ms;
    GrowBuffer collected;
    ClipboardFailure failure = ClipboardFailure::kNone;
    if (input)
        failure = FeedInput(in[0], input, input_size, deadline);
    CloseIfOpen(&in[0]);
    if (failure == ClipboardFailure::kNone && output)
        failure = CollectOutput(out[0], &collected, deadline);
    CloseIfOpen(&out[0]);
    // Once its input is taken and its output given, a tool has the idle
    // limit to end; a tool that failed is stopped at once.
    std::int64_t end = NowMs() + kToolIdleMs;
    bool ok = failure == ClipboardFailure::kNone;
    ClipboardFailure ended = Reap(pid, !ok ? NowMs() : end < deadline ? end : deadline);
    if (ok)
        failure = ended;
    if (failure == ClipboardFailure::kNone && output && !MoveOutput(collected, output))
        failure = ClipboardFailure::kLowMemory;
    return failure;
}

class ToolDesktopClipboard final : public DesktopClipboard {
public:
    bool IsAvailable() override { return ChooseTool() != nullptr; }

    Text ReadText(ClipboardContent* content) override
    {
        const Tool* tool = ChooseTool();
        if (!tool)
            return Text::kNone;
        BlockingCall outside;
        if (RunTool(tool->read, nullptr, 0, content) != ClipboardFailure::kNone || content->size == 0)
            return Text::kNone;
        return Text::kText;
    }

    ClipboardFailure WriteText(const std::uint8_t* text, std::uint32_t size, std::uint32_t,
                               std::uint32_t) override
    {
        const Tool* tool = ChooseTool();
        if (!tool)
            return ClipboardFailure::kNoTool;
        BlockingCall outside;
        ClipboardFailure failure = RunTool(tool->write, text, size, nullptr);
        if (failure == ClipboardFailure::kNone)
            AwaitSelection(tool, text, size);
        return failure;
    }

private:
    // Reads back until the desktop shows `text` or kSettleMs have passed; a
    // desktop that never shows it (a clipboard manager that changes text) only
    // costs that wait.
    static void AwaitSelection(const Tool* tool, const std::uint8_t* text, std::uint32_t size)
    {
        const std::int64_t until = NowMs() + kSettleMs;
        while (NowMs() < until) {
            ClipboardContent shown;
            if (RunTool(tool->read, nullptr, 0, &shown, kSettleReadMs) == ClipboardFailure::kNone &&
                shown.size == size && (size == 0 || std::memcmp(shown.text.Get(), text, size) == 0))
                return;
            struct timespec pause = {0, 10000000};
            nanosleep(&pause, nullptr);
        }
    }
};

ToolDesktopClipboard built_in_desktop;
DesktopClipboard* installed_desktop = nullptr;

}  // namespace

DesktopClipboard* SetDesktopClipboard(DesktopClipboard* desktop)
{
    DesktopClipboard* previous = installed_desktop;
    installed_desktop = desktop;
    return previous;
}

DesktopClipboard* CurrentDesktopClipboard()
{
    return installed_desktop ? installed_desktop : &built_in_desktop;
}

namespace clipboard {

bool StorePath(char* buffer, std::size_t size)
{
    char dir[kPathMax];
    if (!file::PrivateFolderPath(kStoreFolder, dir, sizeof dir))
        return false;
    int n = std::snprintf(buffer, size, "%s/%s", dir, kStoreName);
    return n > 0 && static_cast<std::size_t>(n) < size;
}

bool LoadStore(ClipboardContent* content)
{
    BlockingCall outside;
    ClipboardFailure failure = ClipboardFailure::kNone;
    int dir = OpenStoreDirectory(false, &failure);
    if (dir < 0)
        return false;
    bool ok = LoadFrom(dir, content);
    close(dir);
    return ok;
}

ClipboardFailure SaveStore(const std::uint8_t* text, std::uint32_t size, std::uint32_t kind,
                           std::uint32_t width)
{
    BlockingCall outside;
    ClipboardFailure failure = ClipboardFailure::kNone;
    int dir = OpenStoreDirectory(true, &failure);
    if (dir < 0)
        return failure;
    failure = SaveTo(dir, text, size, kind, width);
    close(dir);
    return failure;
}

ClipboardFailure StoreFailure(int error)
{
    switch (error) {
    case 0:
        return ClipboardFailure::kNone;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ClipboardFailure::kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return ClipboardFailure::kPermission;
    case ELOOP:
    case ENOTDIR:
        return ClipboardFailure::kUnsafeFolder;
    case ENOMEM:
        return ClipboardFailure::kLowMemory;
    default:
        return ClipboardFailure::kIoError;
    }
}

const char* FailureText(ClipboardFailure failure)
{
    struct Entry {
        ClipboardFailure failure;
        const char* text;
    };
    static constexpr Entry kTexts[] = {
        {ClipboardFailure::kDiskFull, "the disk is full"},
        {ClipboardFailure::kPermission, "permission to write the clipboard file was denied"},
        {ClipboardFailure::kUnsafeFolder, "the clipboard folder is not private to this user"},
        {ClipboardFailure::kIoError, "the clipboard file could not be written"},
        {ClipboardFailure::kNoTool, "no desktop clipboard tool (wl-copy, xclip or xsel) was found"},
        {ClipboardFailure::kToolTimedOut, "the desktop clipboard tool did not answer in time"},
        {ClipboardFailure::kToolFailed, "the desktop clipboard tool failed"},
    };
    for (const Entry& entry : kTexts) {
        if (entry.failure == failure)
            return entry.text;
    }
    return nullptr;
}

}  // namespace clipboard
}  // namespace tsl
