// Terminal input bytes to console events: a pure decoder with no system
// calls, so every byte string can be checked by a table.
//
// It understands the legacy VT and xterm keys (CSI and SS3 with letters,
// CSI n ~, xterm modifiers CSI 1;m X and CSI n;m ~, the keypad in application
// mode, the Linux console's function keys), CSI u and CSI 27;m;k ~ (xterm's
// modifyOtherKeys and tmux's extended keys), the kitty keyboard protocol
// (press, repeat and release, lone modifiers, base-layout keys, associated
// text), SGR mouse reports, focus reports, bracketed paste and the replies
// of the terminal to the driver's queries (which never become keys).
//
// Sequences may be split across Feed calls anywhere. A lone Esc is told from
// the start of a sequence by time: the driver calls Expire once no byte
// arrived for kEscTimeoutMs. A sequence longer than the bounds is dropped
// whole. Inside a paste only the end bracket is interpreted; a paste whose
// end never comes is ended by time (Expire after kPasteTimeoutMs without a
// byte) or by size (Options::max_paste bytes), so later keys are keys again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console_event.h"

namespace tsl {

// What the terminal answered to the queries sent at open.
struct TerminalReply {
    enum Kind : std::uint8_t {
        kKittyFlags,  // CSI ? flags u: value = the flags in force
        kPrivateMode,  // CSI ? mode ; state $ y: mode, value = state (0 unknown, 1/3 set, 2/4 reset)
        kDeviceAttributes,  // CSI ? ... c: the fence after the other queries
        kModifyOtherKeys,  // CSI > 4 ; level m: value = the level in force
    };
    Kind kind = kKittyFlags;
    std::uint32_t mode = 0;
    std::uint32_t value = 0;
};

class DecoderSink {
public:
    // A key, mouse or close event, complete but for the queue's own rules.
    virtual void Event(const ConsoleEvent& event) = 0;
    // A piece of a paste (line ends already line feeds); `bytes` is valid
    // for the call only.
    virtual void Paste(const std::uint8_t* bytes, std::uint32_t size, bool begin, bool end) = 0;
    virtual void Reply(const TerminalReply& reply) = 0;

protected:
    ~DecoderSink() = default;
};

class InputDecoder {
public:
    static constexpr std::uint32_t kEscTimeoutMs = 50;
    static constexpr std::uint32_t kDoubleClickMs = 500;
    static constexpr std::size_t kMaxSequence = 64;  // bytes of a CSI or SS3 after ESC
    static constexpr std::size_t kMaxString = 4096;  // bytes of an OSC, DCS, APC, PM or SOS
    // A paste that stays open this long without a byte ends.
    static constexpr std::uint32_t kPasteTimeoutMs = 1000;
    static constexpr std::uint64_t kMaxPaste = std::uint64_t{256} << 20;

    struct Options {
        std::uint8_t erase_byte = 0x7F;  // the terminal's erase byte is Backspace
        bool utf8 = true;  // kitty text becomes UTF-8 bytes (else bytes 128-255)
        // Bytes of one paste after which it ends without its end bracket.
        std::uint64_t max_paste = kMaxPaste;
    };

    explicit InputDecoder(DecoderSink* sink) : sink_(sink) {}
    InputDecoder(const InputDecoder&) = delete;
    InputDecoder& operator=(const InputDecoder&) = delete;

    void SetOptions(const Options& options) { options_ = options; }
    // Forgets every byte and button seen (for a new terminal).
    void Reset();
    // Once the terminal reports key releases (kitty event types), releases
    // are no longer synthesised after every key-down.
    void SetReleasesReported(bool reported) { releases_reported_ = reported; }
    bool ReleasesReported() const { return releases_reported_; }

    // Decodes `size` bytes that arrived at `now` (milliseconds).
    void Feed(const std::uint8_t* bytes, std::size_t size, std::uint32_t now);
    // Whether bytes wait that only time can decide (a lone Esc, an
    // unfinished sequence outside a paste).
    bool Waiting() const;
    // How long after the last byte Expire is due: kEscTimeoutMs while
    // Waiting, kPasteTimeoutMs in a paste, else kNoExpiry.
    static constexpr std::uint32_t kNoExpiry = 0xFFFFFFFFu;
    std::uint32_t ExpiryMs() const;
    // No more bytes came in time: a lone Esc becomes the Esc key, ESC [ and
    // ESC O become Alt+[ and Alt+Shift+O, other unfinished sequences are
    // dropped, and an open paste ends with what it has (bytes held back as
    // a possible end bracket are text).
    void Expire(std::uint32_t now);
    // The focus left the terminal or its input ended: buttons held are
    // reported released at (-1, -1).
    void ReleaseButtons(std::uint32_t now);
    bool InPaste() const { return state_ == State::kPaste; }

private:
    enum class State : std::uint8_t { kGround, kEsc, kEscEsc, kCsi, kSs3, kString, kStringEsc, kPaste };

    // One byte in each state but the paste (FeedPaste takes runs of bytes).
    void OnGround(std::uint8_t byte);
    void OnEsc(std::uint8_t byte);
    bool OnEscEsc(std::uint8_t byte);  // false: the byte is to be fed again
    void OnCsi(std::uint8_t byte, const std::uint8_t* bytes, std::size_t size, std::size_t* next);
    void OnSs3(std::uint8_t byte);
    void OnString(std::uint8_t byte);

    void Ground(std::uint8_t byte, bool alt);
    void Sequence();  // a complete CSI in seq_
    void Ss3(std::uint8_t final_byte);
    void Key(std::uint8_t vk, std::uint32_t flags, std::uint32_t character, int event_type);
    // A UTF-8 sequence in the making (UTF-8 locale): its bytes so far.
    void StartSequence(std::uint8_t lead, bool alt);
    void FinishSequence();
    void FlushSequence();
    void Text(std::uint32_t codepoint, std::uint8_t vk, std::uint32_t flags, int event_type);
    void Mouse(std::uint32_t code, std::int32_t column, std::int32_t row, bool release);
    void KittyKey(std::uint32_t code, std::uint32_t base, std::uint32_t shifted, std::uint32_t mods,
                  int event_type, const std::uint32_t* text, int text_count);
    void FeedPaste(const std::uint8_t* bytes, std::size_t size, std::size_t* used);
    void PasteByte(std::uint8_t byte);
    void FlushPaste(bool end);
    void ReleaseHeldBracket();
    void EndPaste();

    DecoderSink* sink_;
    Options options_;
    bool releases_reported_ = false;
    std::uint32_t now_ = 0;

    State state_ = State::kGround;
    bool esc_alt_ = false;  // the sequence or byte in progress had an Esc prefix
    std::uint8_t seq_[kMaxSequence];  // parameter and intermediate bytes of a CSI
    std::size_t seq_size_ = 0;
    bool seq_overflow_ = false;  // too long: dropped at its final byte
    std::size_t string_size_ = 0;  // bytes of the string being skipped
    std::uint8_t alt_continuation_ = 0;  // UTF-8 bytes that still carry the Alt prefix
    // sequence_[0, sequence_size_) are the bytes of a UTF-8 sequence that
    // still wants sequence_need_ - sequence_size_ more; sequence_alt_: it
    // came after an Esc (Alt).
    std::uint8_t sequence_[4] = {};
    std::uint8_t sequence_size_ = 0;
    std::uint8_t sequence_need_ = 0;
    bool sequence_alt_ = false;

    // Mouse: buttons down (kMouseButton bits), last position, last press for
    // double clicks.
    std::uint8_t buttons_ = 0;
    std::int32_t mouse_column_ = -1;
    std::int32_t mouse_row_ = -1;
    std::uint8_t last_press_button_ = 0;
    std::int32_t last_press_column_ = -1;
    std::int32_t last_press_row_ = -1;
    std::uint32_t last_press_time_ = 0;
    bool last_press_was_double_ = false;

    // Paste: bytes of the piece in progress, how much of the end bracket
    // has been seen, whether the last byte was a CR (a LF after it is
    // dropped), whether a piece went out already.
    std::uint8_t paste_[kConPastePiece];
    std::uint32_t paste_size_ = 0;
    std::uint8_t end_matched_ = 0;
    bool paste_cr_ = false;
    bool paste_started_ = false;
    std::uint64_t paste_total_ = 0;  // bytes of the paste taken in; ends it at options_.max_paste
};

}  // namespace tsl
