// The terminal: raw mode, mode pairs, queries, the reader thread, signals,
// output, and the desktop clipboard through OSC 52.
#include "console/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "console/cp437.h"
#include "console/input_decoder.h"
#include "foundation/clipboard_store.h"
#include "foundation/heap.h"
#include "foundation/process_state.h"
#include "foundation/text_encoding.h"
#include "text/unicode.h"

namespace tsl {
namespace terminal {

namespace {

// Modes switched on at open and off, in reverse order, at close; each pair
// names what the terminal does in between.
struct ModePair {
    const char* enter;
    const char* leave;
};
constexpr ModePair kScreenModes[] = {
    {"\x1b[22;2t", "\x1b[23;2t"},  // push the window title / pop it back
    {"\x1b[?1049h", "\x1b[?1049l"},  // alternate screen, cursor saved / main screen, cursor back
    {"\x1b=", "\x1b>"},  // keypad application mode / numeric keypad
    {"\x1b[?7l", "\x1b[?7h"},  // no autowrap / autowrap
    {"\x1b[?2004h", "\x1b[?2004l"},  // bracketed paste on / off
    {"\x1b[?1004h", "\x1b[?1004l"},  // focus reports on / off
    {"\x1b[?25l", "\x1b[?25h"},  // cursor hidden until placed / cursor visible
    {"", "\x1b[0 q"},  // (shapes set by flushes) / the terminal's default shape
    {"", "\x1b[0m"},  // (colours set by flushes) / default colours
};
// Mouse reports, only where SGR encoding is understood (never X10 bytes).
constexpr ModePair kMouseModes[] = {
    {"\x1b[?1000h", "\x1b[?1000l"},  // button presses and releases
    {"\x1b[?1002h", "\x1b[?1002l"},  // motion while a button is held
    {"\x1b[?1006h", "\x1b[?1006l"},  // SGR encoding
};
// Keyboard: kitty's flags (disambiguate 1, event types 2, alternate keys 4,
// all keys as escapes 8, associated text 16) are pushed on the alternate
// screen's stack and popped before leaving it; otherwise xterm's
// modifyOtherKeys level 2.
constexpr ModePair kKittyKeyboard = {"\x1b[>31u", "\x1b[<u"};
constexpr ModePair kOtherKeys = {"\x1b[>4;2m", "\x1b[>4;0m"};
// Asked in one write: kitty flags, the private modes that matter, the
// modifyOtherKeys level (XTQMODKEYS), and DA1,
// which every terminal answers, as the fence.
constexpr char kQueries[] = "\x1b[?u\x1b[?2026$p\x1b[?2004$p\x1b[?1004$p\x1b[?1006$p\x1b[?4m\x1b[c";
constexpr int kQueryWaitMs = 500;

constexpr std::int32_t kMaxWidth = 4096;
constexpr std::int32_t kMaxHeight = 2048;
// Largest clipboard text sent through OSC 52 (terminals cap the sequence).
constexpr std::uint32_t kOsc52Max = 75000;

// Bytes on the self-pipe: one per signal, one for the reader to stop.
constexpr char kSigResize = 'W';
constexpr char kSigStop = 'T';
constexpr char kSigContinue = 'C';
constexpr char kSigClose = 'Q';
constexpr char kStopReader = 'X';

constexpr int kSignals[] = {SIGWINCH, SIGTSTP, SIGCONT, SIGHUP, SIGTERM};

struct State {
    std::atomic<bool> open{false};
    int fd = -1;
    bool owns_fd = false;
    termios saved{};  // the terminal's modes at open
    termios raw{};
    EventQueue* queue = nullptr;
    Info info;
    int pipe_read = -1;  // self-pipe: signals and the stop request
    int pipe_write = -1;
    pthread_t reader{};
    bool reader_started = false;
    struct sigaction previous[sizeof kSignals / sizeof kSignals[0]] = {};
    bool handlers_installed = false;
    std::mutex output;  // one writer at a time
    std::atomic<bool> output_dead{false};  // hung up: output is dropped
    std::atomic<bool> redraw{false};
    std::atomic<bool> suspended{false};  // set by the reader, read by writers
    bool close_posted = false;  // reader only: one close request
    bool query_phase = false;  // replies are being awaited in Open
    // Events decoded while Open awaits the replies, in order: nothing takes
    // from the queue yet, so they wait here and the reader posts them, with
    // room waited for, when it starts. A paste piece's bytes are the next
    // `paste.size` bytes of early_bytes (its pointer is null here).
    GrowBuffer early_events;  // ConsoleEvent records
    GrowBuffer early_bytes;
    TerminalReply replies[8];
    int reply_count = 0;
    bool fence_seen = false;
    // Prebuilt bytes for entering and leaving, so the fault path only
    // writes them.
    char enter[256] = {};
    std::size_t enter_size = 0;
    char leave[256] = {};
    std::size_t leave_size = 0;
    char title[kTitleMax + 1] = {};
    bool title_sent = false;
    DesktopClipboard* previous_clipboard = nullptr;
    bool clipboard_installed = false;
};

// Process-wide, never destroyed: the reader and the fault path may use it
// up to the very end.
NeverDestroyed<State> state_storage;
State& state = state_storage.Get();
// Written by the signal handler and the reader, read at the end.
std::atomic<int> close_signal{0};

std::uint32_t NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
}

void OnSignal(int signal)
{
    const int saved_errno = errno;
    char byte = kSigClose;
    if (signal == SIGHUP || signal == SIGTERM) {
        int none = 0;
        close_signal.compare_exchange_strong(none, signal);
    }
    if (signal == SIGWINCH)
        byte = kSigResize;
    else if (signal == SIGTSTP)
        byte = kSigStop;
    else if (signal == SIGCONT)
        byte = kSigContinue;
    if (state.pipe_write >= 0) {
        ssize_t n = write(state.pipe_write, &byte, 1);
        (void)n;
    }
    errno = saved_errno;
}

bool WriteRaw(int fd, const std::uint8_t* bytes, std::size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p = {fd, POLLOUT, 0};
            if (poll(&p, 1, 1000) <= 0)
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void AddPair(const ModePair& pair, char* enter, std::size_t* enter_size, const char** leaves, int* leave_count)
{
    const std::size_t n = std::strlen(pair.enter);
    std::memcpy(enter + *enter_size, pair.enter, n);
    *enter_size += n;
    leaves[(*leave_count)++] = pair.leave;
}

// Builds the enter and leave bytes for the modes chosen.
void BuildModeBytes(bool mouse)
{
    const char* leaves[16];
    int leave_count = 0;
    state.enter_size = 0;
    for (const ModePair& pair : kScreenModes) {
        AddPair(pair, state.enter, &state.enter_size, leaves, &leave_count);
        // The keyboard mode belongs to the alternate screen.
        if (std::strcmp(pair.enter, "\x1b[?1049h") == 0)
            AddPair(state.info.kitty ? kKittyKeyboard : kOtherKeys, state.enter, &state.enter_size, leaves,
                    &leave_count);
    }
    if (mouse)
        for (const ModePair& pair : kMouseModes)
            AddPair(pair, state.enter, &state.enter_size, leaves, &leave_count);
    state.leave_size = 0;
    for (int i = leave_count; i-- > 0;) {
        const std::size_t n = std::strlen(leaves[i]);
        std::memcpy(state.leave + state.leave_size, leaves[i], n);
        state.leave_size += n;
    }
}

bool ReadSize(int fd, std::int32_t* width, std::int32_t* height)
{
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0)
        return false;
    std::int32_t w = ws.ws_col, h = ws.ws_row;
    if (w < 1)
        w = 80;
    if (h < 1)
        h = 25;
    *width = w > kMaxWidth ? kMaxWidth : w;
    *height = h > kMaxHeight ? kMaxHeight : h;
    return true;
}

// Keeps an event of the query phase; false without memory.
bool KeepEarly(const ConsoleEvent& event, const std::uint8_t* bytes)
{
    if (!state.early_bytes.Append(bytes, event.paste.size))
        return false;
    if (!state.early_events.Append(&event, sizeof event)) {
        state.early_bytes.SetSize(state.early_bytes.Size() - event.paste.size);
        return false;
    }
    return true;
}

// Posts the events kept in the query phase (reader thread), then frees them.
void PostEarly()
{
    const std::size_t count = state.early_events.Size() / sizeof(ConsoleEvent);
    std::size_t offset = 0;
    for (std::size_t i = 0; i < count; ++i) {
        ConsoleEvent e;
        std::memcpy(&e, state.early_events.Data() + i * sizeof e, sizeof e);
        if (e.kind == kConEventPaste) {
            e.paste.bytes = state.early_bytes.Data() + offset;  // the queue copies them
            offset += e.paste.size;
        }
        if (!state.queue->PostWaiting(e))
            break;
    }
    state.early_events.Reset();
    state.early_bytes.Reset();
}

void Post(const ConsoleEvent& event)
{
    if (state.query_phase) {
        ConsoleEvent kept = event;
        kept.paste = {};
        if (!KeepEarly(kept, nullptr))
            state.queue->Post(&event);  // nothing better without memory
        return;
    }
    state.queue->PostWaiting(event);
}

void PostClose()
{
    if (state.close_posted)
        return;
    state.close_posted = true;
    ConsoleEvent e;
    e.kind = kConEventClose;
    // Waits for room: a close request is never dropped.
    state.queue->PostWaiting(e);
}

void PostResize()
{
    std::int32_t w, h;
    if (!ReadSize(state.fd, &w, &h))
        return;
    ConsoleEvent e;
    e.kind = kConEventResize;
    e.resize.width = static_cast<std::uint16_t>(w);
    e.resize.height = static_cast<std::uint16_t>(h);
    Post(e);
}

class ReaderSink final : public DecoderSink {
public:
    void Event(const ConsoleEvent& event) override { Post(event); }
    void Paste(const std::uint8_t* bytes, std::uint32_t size, bool begin, bool end) override
    {
        ConsoleEvent e;
        e.kind = kConEventPaste;
        e.paste.flags = static_cast<std::uint16_t>((begin ? kConPasteBegin : 0) | (end ? kConPasteEnd : 0));
        if (state.query_phase) {
            e.paste.size = size;
            if (KeepEarly(e, bytes))
                return;
            // Without memory the piece is lost, but the paste still ends
            // (a record without bytes fits where the bytes did not, mostly).
            e.paste.size = 0;
            (void)KeepEarly(e, nullptr);
            return;
        }
        e.paste.bytes = bytes;  // the queue copies them
        e.paste.size = size;
        state.queue->PostWaiting(e);
    }
    void Reply(const TerminalReply& reply) override
    {
        if (!state.query_phase)
            return;
        if (reply.kind == TerminalReply::kDeviceAttributes)
            state.fence_seen = true;
        else if (state.reply_count < 8)
            state.replies[state.reply_count++] = reply;
    }
};

ReaderSink reader_sink;
InputDecoder decoder(&reader_sink);

void LeaveScreen()
{
    std::lock_guard<std::mutex> lock(state.output);
    if (!state.output_dead)
        WriteRaw(state.fd, reinterpret_cast<const std::uint8_t*>(state.leave), state.leave_size);
    tcflush(state.fd, TCIFLUSH);
    tcsetattr(state.fd, TCSADRAIN, &state.saved);
}

void EnterScreen()
{
    tcsetattr(state.fd, TCSADRAIN, &state.raw);
    std::lock_guard<std::mutex> lock(state.output);
    if (!state.output_dead)
        WriteRaw(state.fd, reinterpret_cast<const std::uint8_t*>(state.enter), state.enter_size);
}

void HandleSignalByte(char byte)
{
    switch (byte) {
    case kSigResize:
        PostResize();
        break;
    case kSigStop:
        if (state.suspended)
            break;
        // Put the terminal back for the shell, then stop; SIGCONT brings
        // the reader back here to re-enter.
        LeaveScreen();
        state.suspended = true;
        kill(getpid(), SIGSTOP);
        break;
    case kSigContinue:
        if (!state.suspended)
            break;
        state.suspended = false;
        EnterScreen();
        state.redraw = true;
        PostResize();
        {
            ConsoleEvent wake;
            state.queue->Post(&wake);
        }
        break;
    case kSigClose:
        PostClose();
        break;
    default:
        break;
    }
}

void* ReaderMain(void*)
{
    constexpr std::size_t kReadSize = 65536;
    GrowBuffer read_buffer;
    std::uint8_t* buffer = read_buffer.Reserve(kReadSize) ? read_buffer.Data() : nullptr;
    PostEarly();
    bool input_ended = buffer == nullptr;
    if (input_ended)
        PostClose();
    std::uint32_t last_byte = NowMs();
    for (;;) {
        pollfd fds[2] = {{state.pipe_read, POLLIN, 0}, {state.fd, POLLIN, 0}};
        int timeout = -1;
        const std::uint32_t expiry = decoder.ExpiryMs();
        if (!input_ended && expiry != InputDecoder::kNoExpiry) {
            const std::uint32_t waited = NowMs() - last_byte;
            timeout = waited >= expiry ? 0 : static_cast<int>(expiry - waited);
        }
        const int r = poll(fds, input_ended ? 1 : 2, timeout);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            // Input cannot be waited for any more: the program is told.
            PostClose();
            break;
        }
        if (r == 0) {
            decoder.Expire(NowMs());
            continue;
        }
        if (fds[0].revents & POLLIN) {
            char bytes[32];
            const ssize_t n = read(state.pipe_read, bytes, sizeof bytes);
            bool stop = false;
            for (ssize_t i = 0; i < n; ++i) {
                if (bytes[i] == kStopReader)
                    stop = true;
                else
                    HandleSignalByte(bytes[i]);
            }
            if (stop)
                break;
        }
        if (!input_ended && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = read(state.fd, buffer, kReadSize);
            if (n > 0) {
                last_byte = NowMs();
                decoder.Feed(buffer, static_cast<std::size_t>(n), last_byte);
                // A paste's pause is counted from here: the time spent
                // waiting for room in the queue was no pause of the terminal.
                if (decoder.InPaste())
                    last_byte = NowMs();
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                // End of input or hang-up: one close request, and no more
                // reading (no busy loop on a dead terminal).
                input_ended = true;
                if (n < 0 && errno == EIO)
                    state.output_dead = true;
                decoder.ReleaseButtons(NowMs());
                int none = 0;
                close_signal.compare_exchange_strong(none, SIGHUP);
                PostClose();
            }
        }
    }
    return nullptr;
}

// Reads the answers to the queries until the DA1 fence or the time limit.
void AwaitReplies()
{
    std::uint8_t buffer[1024];
    const std::uint32_t start = NowMs();
    state.query_phase = true;
    while (!state.fence_seen) {
        const std::uint32_t waited = NowMs() - start;
        if (waited >= static_cast<std::uint32_t>(kQueryWaitMs))
            break;
        pollfd p = {state.fd, POLLIN, 0};
        const int r = poll(&p, 1, kQueryWaitMs - static_cast<int>(waited));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        const ssize_t n = read(state.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        decoder.Feed(buffer, static_cast<std::size_t>(n), NowMs());
    }
    state.query_phase = false;
}

class Osc52Clipboard final : public DesktopClipboard {
public:
    bool IsAvailable() override { return state.open; }
    Text ReadText(ClipboardContent*) override { return Text::kNone; }
    ClipboardFailure WriteText(const std::uint8_t* text, std::uint32_t size, std::uint32_t,
                               std::uint32_t) override
    {
        if (!state.open)
            return ClipboardFailure::kNoTool;
        // Terminals drop longer OSC 52 payloads; the text still lives in the store.
        if (size > kOsc52Max)
            return ClipboardFailure::kToolFailed;
        static constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        static constexpr char kStart[] = "\x1b]52;c;";
        const std::size_t encoded = (static_cast<std::size_t>(size) + 2) / 3 * 4;
        GrowBuffer out;
        if (!out.Reserve(sizeof kStart - 1 + encoded + 1))
            return ClipboardFailure::kLowMemory;
        // Within the room reserved: the appends cannot fail.
        (void)out.Append(kStart, sizeof kStart - 1);
        for (std::uint32_t i = 0; i < size; i += 3) {
            const std::uint32_t a = text[i];
            const std::uint32_t b = i + 1 < size ? text[i + 1] : 0;
            const std::uint32_t c = i + 2 < size ? text[i + 2] : 0;
            const std::uint32_t v = (a << 16) | (b << 8) | c;
            const char quad[4] = {kBase64[(v >> 18) & 63], kBase64[(v >> 12) & 63],
                                  i + 1 < size ? kBase64[(v >> 6) & 63] : '=', i + 2 < size ? kBase64[v & 63] : '='};
            (void)out.Append(quad, sizeof quad);
        }
        const std::uint8_t bell = 0x07;
        (void)out.Append(&bell, 1);
        return terminal::Write(out.Data(), out.Size()) ? ClipboardFailure::kNone : ClipboardFailure::kIoError;
    }
};

Osc52Clipboard osc52_clipboard;

bool SixteenColours()
{
    // Terminals known to stop at eight colours (the Linux console, old VTs).
    const char* term = std::getenv("TERM");
    if (!term)
        return true;
    static constexpr const char* kEightColour[] = {"linux", "vt100", "vt102", "vt220", "ansi", "cons25", "sun"};
    for (const char* name : kEightColour)
        if (std::strncmp(term, name, std::strlen(name)) == 0)
            return false;
    return true;
}

void Undo()
{
    if (state.reader_started) {
        const char stop = kStopReader;
        ssize_t n = write(state.pipe_write, &stop, 1);
        (void)n;
        if (state.queue)
            state.queue->Stop();  // a reader waiting for room gives up
        pthread_join(state.reader, nullptr);
        state.reader_started = false;
    }
    if (state.handlers_installed) {
        for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
            sigaction(kSignals[i], &state.previous[i], nullptr);
        state.handlers_installed = false;
    }
    if (state.clipboard_installed) {
        if (CurrentDesktopClipboard() == &osc52_clipboard)
            SetDesktopClipboard(state.previous_clipboard);
        state.clipboard_installed = false;
    }
    state.early_events.Reset();
    state.early_bytes.Reset();
    if (state.pipe_read >= 0)
        close(state.pipe_read);
    if (state.pipe_write >= 0)
        close(state.pipe_write);
    state.pipe_read = state.pipe_write = -1;
    if (state.fd >= 0 && state.owns_fd)
        close(state.fd);
    state.fd = -1;
    state.queue = nullptr;
}

}  // namespace

bool LocaleIsUtf8() { return ::tsl::LocaleIsUtf8(); }

std::size_t SanitiseTitle(const char* text, bool utf8, char* out, std::size_t size)
{
    std::size_t n = 0;
    if (size == 0)
        return 0;
    const std::size_t cap = size - 1 < kTitleMax ? size - 1 : kTitleMax;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
        if (*p < 0x20 || *p == 0x7F)
            continue;
        if (*p < 0x80 || !utf8) {
            const char c = *p < 0x80 ? static_cast<char>(*p) : kCp437Ascii[*p];
            if (n + 1 > cap)
                break;
            out[n++] = c;
            continue;
        }
        // Printable UTF-8 goes as it is, non-printables (C1, format and
        // bidi controls) not at all; an invalid byte shows its glyph.
        std::uint32_t code;
        const std::uint32_t m = unicode::Decode(p, strnlen(reinterpret_cast<const char*>(p), 4), &code);
        if (m > 0) {
            if (unicode::IsNonPrintable(code)) {
                p += m - 1;
                continue;
            }
            if (n + m > cap)
                break;
            std::memcpy(out + n, p, m);
            n += m;
            p += m - 1;
            continue;
        }
        const Cp437Glyph& g = kCp437Utf8[*p];
        if (n + g.size > cap)
            break;
        std::memcpy(out + n, g.bytes, g.size);
        n += g.size;
    }
    out[n] = 0;
    return n;
}

int OpenControllingTerminal()
{
    int fd;
    do
        fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool Open(int fd, bool owns_fd, EventQueue* queue, Info* info)
{
    if (state.open)
        return false;
    state.fd = fd;
    state.owns_fd = owns_fd;
    state.queue = queue;
    state.output_dead = false;
    state.redraw = false;
    state.suspended = false;
    state.close_posted = false;
    state.reply_count = 0;
    state.fence_seen = false;
    state.title_sent = false;
    state.info = Info{};
    if (fd < 0 || !isatty(fd) || tcgetattr(fd, &state.saved) != 0) {
        Undo();
        return false;
    }
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        Undo();
        return false;
    }
    state.pipe_read = pipe_fds[0];
    state.pipe_write = pipe_fds[1];

    // Raw: no signals from keys (Ctrl+C, Ctrl+\, Ctrl+Z are keys), no flow
    // control (Ctrl+S, Ctrl+Q), no literal-next (Ctrl+V, Ctrl+O), no CR to
    // LF, no line editing, no echo.
    state.raw = state.saved;
    state.raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | IXON | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK));
    state.raw.c_lflag &= static_cast<tcflag_t>(~(ISIG | ICANON | ECHO | ECHONL | IEXTEN));
    state.raw.c_oflag &= static_cast<tcflag_t>(~OPOST);
    state.raw.c_cflag |= CS8;
    state.raw.c_cc[VMIN] = 1;
    state.raw.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSADRAIN, &state.raw) != 0) {
        Undo();
        return false;
    }

    InputDecoder::Options options;
    options.erase_byte = state.saved.c_cc[VERASE] == 0x08 ? 0x08 : 0x7F;
    options.utf8 = LocaleIsUtf8();
    decoder.Reset();
    decoder.SetOptions(options);
    decoder.SetReleasesReported(false);

    // The queries, then the choices they allow.
    WriteRaw(fd, reinterpret_cast<const std::uint8_t*>(kQueries), sizeof kQueries - 1);
    AwaitReplies();
    bool mouse = true;
    for (int i = 0; i < state.reply_count; ++i) {
        const TerminalReply& r = state.replies[i];
        if (r.kind == TerminalReply::kKittyFlags)
            state.info.kitty = true;
        else if (r.kind == TerminalReply::kModifyOtherKeys)
            state.info.other_keys = true;
        else if (r.kind == TerminalReply::kPrivateMode && r.mode == 2026)
            state.info.synchronized = r.value == 1 || r.value == 2;
        else if (r.kind == TerminalReply::kPrivateMode && r.mode == 1006)
            mouse = r.value != 0;  // answered "not recognised": no mouse
    }
    decoder.SetReleasesReported(state.info.kitty);
    state.info.utf8 = options.utf8;
    state.info.colours16 = SixteenColours();
    if (!ReadSize(fd, &state.info.width, &state.info.height)) {
        state.info.width = 80;
        state.info.height = 25;
    }
    BuildModeBytes(mouse);

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        sigaction(kSignals[i], &action, &state.previous[i]);
    state.handlers_installed = true;

    EnterScreen();

    if (pthread_create(&state.reader, nullptr, ReaderMain, nullptr) != 0) {
        LeaveScreen();
        Undo();
        return false;
    }
    state.reader_started = true;

    // Over SSH (no desktop clipboard tool) copies reach the user's own
    // terminal through OSC 52.
    if (!CurrentDesktopClipboard()->IsAvailable()) {
        state.previous_clipboard = SetDesktopClipboard(&osc52_clipboard);
        state.clipboard_installed = true;
    }
    *info = state.info;
    state.open = true;
    return true;
}

void Close()
{
    if (!state.open)
        return;
    state.open = false;
    // The reader goes first: the descriptor is never closed under it.
    if (state.reader_started) {
        const char stop = kStopReader;
        ssize_t n = write(state.pipe_write, &stop, 1);
        (void)n;
        state.queue->Stop();
        pthread_join(state.reader, nullptr);
        state.reader_started = false;
    }
    if (!state.suspended)
        LeaveScreen();
    Undo();
}

bool IsOpen() { return state.open; }

bool Write(const std::uint8_t* bytes, std::size_t size)
{
    if (state.fd < 0 || size == 0)
        return size == 0;
    std::lock_guard<std::mutex> lock(state.output);
    if (state.output_dead || state.suspended)
        return false;
    if (!WriteRaw(state.fd, bytes, size)) {
        if (errno == EIO || errno == ENXIO || errno == EPIPE)
            state.output_dead = true;
        return false;
    }
    return true;
}

bool Size(std::int32_t* width, std::int32_t* height)
{
    return state.fd >= 0 && ReadSize(state.fd, width, height);
}

bool TakeRedrawRequest() { return state.redraw.exchange(false); }

int CloseSignal() { return close_signal.load(); }

void SetTitle(const char* text)
{
    char title[kTitleMax + 1];
    SanitiseTitle(text, state.info.utf8, title, sizeof title);
    if (state.title_sent && std::strcmp(title, state.title) == 0)
        return;
    std::memcpy(state.title, title, sizeof title);
    state.title_sent = true;
    GrowBuffer out;
    static constexpr char kStart[] = "\x1b]2;";
    static constexpr char kEnd[] = "\x1b\\";
    if (out.Append(kStart, sizeof kStart - 1) && out.Append(title, std::strlen(title)) &&
        out.Append(kEnd, sizeof kEnd - 1))
        Write(out.Data(), out.Size());
}

void FaultRestore()
{
    if (!state.open || state.fd < 0)
        return;
    if (!state.suspended) {
        WriteRaw(state.fd, reinterpret_cast<const std::uint8_t*>(state.leave), state.leave_size);
        tcflush(state.fd, TCIFLUSH);
        tcsetattr(state.fd, TCSANOW, &state.saved);
    }
}

}  // namespace terminal
}  // namespace tsl
