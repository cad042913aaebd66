// The records tslw processes exchange over the instance's socket, and the
// command line a later start hands to the running instance.
//
// Every record is framed: its kind and the length of its payload as
// little-endian 32-bit values, then exactly that many bytes; no payload is
// longer than kMaxRecordPayload. A record whose kind, length or payload is
// not exactly as expected is answered 0 and otherwise ignored.
//
// The command line travels as the sender's working folder and its argument
// vector itself (never a joined, re-split text): a count, then each string
// as a 32-bit length and that many bytes, the last of them its terminating
// NUL and no NUL before it. The instance makes every file name and the
// configuration file switch's parameter absolute against that folder
// before it runs the start, so no process changes its working folder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/switches.h"
#include "foundation/heap.h"

namespace tsl::handoff {

enum class RecordKind : std::uint32_t {
    kCommandLine = 1,  // a later start's folder and arguments
    kAnswer = 2,  // the instance's answer: 1 taken, 0 refused
    kHelperReady = 3,  // a dialog helper is up: its request number
    kDialogRequest = 4,  // the editor's request to a helper
    kDialogResult = 5,  // a helper's result, one per chosen file
    kDialogRaise = 6,  // the editor asks a helper to bring its dialog forward
};

inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kMaxRecordPayload = std::size_t{1} << 20;
inline constexpr std::size_t kAnswerSize = kHeaderSize + 4;

enum class Answer : std::uint32_t {
    kRefused = 0,
    kTaken = 1,
};

struct RecordHeader {
    std::uint32_t kind = 0;
    std::uint32_t length = 0;
};

// A 32-bit number as the records carry it: four bytes, least significant first.
void PutLe32(std::uint8_t* p, std::uint32_t v);
std::uint32_t GetLe32(const std::uint8_t* p);

void PutHeader(std::uint8_t* out, RecordKind kind, std::uint32_t length);
RecordHeader ReadHeader(const std::uint8_t* bytes);

// The answer record, kAnswerSize bytes.
void PutAnswer(std::uint8_t* out, Answer answer);
// The answer a record of kAnswerSize bytes carries; kRefused for anything
// but a well-formed answer of kTaken.
Answer ReadAnswer(const std::uint8_t* bytes);

enum class EncodeResult {
    kOk,
    kTooLong,  // the payload would pass kMaxRecordPayload: nothing is cut
    kLowMemory,
};

// A later start's token for bringing a window forward, which the record
// may carry after the arguments (a token the checks below refuse is left
// out; the hand-off goes on without it).
enum class TokenKind : std::uint32_t {
    kNone = 0,
    kStartupId = 1,  // DESKTOP_STARTUP_ID (X11)
    kActivation = 2,  // XDG_ACTIVATION_TOKEN (Wayland)
};
inline constexpr std::size_t kMaxTokenSize = 512;  // bytes, without the NUL
// A token is 1 to kMaxTokenSize printable ASCII characters, no space.
bool ValidToken(const char* token);

// The whole command-line record (header and payload) into `out`.
[[nodiscard]] EncodeResult EncodeCommandLine(const char* folder, int argc, const char* const* argv,
                                             GrowBuffer* out, TokenKind token_kind = TokenKind::kNone,
                                             const char* token = nullptr);

// A command line taken from a record.
class CommandLine {
public:
    // Reads the payload of a kCommandLine record; false (and empty) unless
    // it is exactly one absolute folder, a count of at least one and that
    // many strings, each terminated, then at most one token (its kind and a
    // valid token), ending at the payload's end.
    [[nodiscard]] bool Decode(const std::uint8_t* payload, std::size_t length);
    // Every file name and path switch parameter made absolute against the
    // folder, read with the program's switches as the start reads them.
    [[nodiscard]] bool MakeAbsolute(const SwitchList& switches);

    const char* Folder() const { return folder_.Chars(); }
    int Count() const { return static_cast<int>(count_); }
    // Count() strings and a null.
    char** Arguments() const { return pointers_.Get(); }
    TokenKind TokenKindOf() const { return token_kind_; }
    const char* Token() const { return token_; }  // empty without one

private:
    [[nodiscard]] bool Point();

    GrowBuffer folder_;  // NUL-terminated
    GrowBuffer strings_;  // count_ NUL-terminated strings one after the other
    std::size_t count_ = 0;
    HeapArray<char*> pointers_;  // count_ + 1 entries into strings_, the last null
    TokenKind token_kind_ = TokenKind::kNone;  // kNone exactly when token_ is empty
    char token_[kMaxTokenSize + 1] = {};
};

}  // namespace tsl::handoff
