// Framing of the instance's records and the handed-over command line.
#include "windowed/hand_off.h"

#include <cstring>

namespace tsl::handoff {

// Packs a start's folder, arguments and optional token into one framed record, and unpacks such a
// payload into an argument vector. EncodeCommandLine works out the full size before it writes a
// byte; CommandLine::Decode walks the payload with one moving offset, accepts it whole or empties
// itself, and lets Point build the pointers. MakeAbsolute needs a successful Decode: it classifies
// each argument after the first with RoleOf, rewrites the strings, and has Point rebuild the
// pointers. Numbers go through PutLe32 and GetLe32, so the byte order does not depend on the
// machine.
void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetLe32(const std::uint8_t* p)
{
    // Each byte is widened to unsigned 32 bits before its shift, so a top byte of 0x80 or more
    // never shifts into a sign bit. The caller makes sure that four bytes are there.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

namespace {

bool AppendLe32(GrowBuffer* out, std::uint32_t v)
{
    std::uint8_t bytes[4];
    PutLe32(bytes, v);
    return out->Append(bytes, sizeof bytes);
}

// Reads one length-prefixed, terminated string at `*at`; the string with
// its NUL is appended to `out`.
bool TakeString(const std::uint8_t* payload, std::size_t length, std::size_t* at, GrowBuffer* out)
{
    // Callers keep `*at` at or below `length`, so this subtraction cannot wrap.
    if (length - *at < 4)
        return false;
    const std::uint32_t size = GetLe32(payload + *at);
    *at += 4;
    // The size counts the NUL, so zero is malformed and would make the `size - 1` below wrap.
    // Comparing with what is left, not adding to `*at`, keeps a huge size from overflowing.
    if (size == 0 || size > length - *at)
        return false;
    const std::uint8_t* bytes = payload + *at;
    // The only NUL has to be the last byte ("ab" has size 3). One in the middle would make Point,
    // which steps from NUL to NUL, split one string into two.
    if (bytes[size - 1] != 0 || std::memchr(bytes, 0, size - 1) != nullptr)
        return false;
    *at += size;
    return out->Append(bytes, size);
}

// How the start reads one argument.
enum class Role {
    kName,  // a file name or pattern
    kOther,  // a switch, or a word after "--" that is not a name
    kSwitchWithPath,  // "-c<path>": the rest after the letter (and ':' or '=') is a path
    kSwitchThenPath,  // "-c": the next argument is a path
    kSwitchThenOther,  // another parameter switch whose parameter is the next argument
};

// `*path_at` is written only when the parameter is attached to the switch; otherwise it keeps the
// caller's value.
Role RoleOf(const SwitchList& switches, const char* argument, bool names_only, std::size_t* path_at)
{
    // A lone "-" counts as a name, and so does an empty argument, which AppendAbsolute then leaves
    // empty.
    if (names_only || argument[0] != '-' || argument[1] == '\0')
        return Role::kName;
    if (argument[1] == '-')
        return Role::kOther;
    const char letter = argument[1] >= 'A' && argument[1] <= 'Z' ? static_cast<char>(argument[1] + 32) : argument[1];
    for (std::size_t k = 0; k < switches.Count(); ++k) {
        const SwitchEntry& entry = switches[k];
        char own = entry.letter >= 'A' && entry.letter <= 'Z' ? static_cast<char>(entry.letter + 32) : entry.letter;
        // The first entry with this letter decides, whatever its case; later entries with the same
        // letter are not looked at.
        if (own != letter)
            continue;
        if (entry.kind != SwitchKind::kParameter)
            return Role::kOther;
        const bool path = entry.handler == ConfigFileSwitch;
        // The path starts at 2 in "-cx" and at 3 in "-c:x" or "-c=x"; a bare "-c" leaves it to the
        // next argument.
        std::size_t rest = 2;
        if (argument[rest] == ':' || argument[rest] == '=')
            ++rest;
        else if (argument[rest] == '\0')
            return path ? Role::kSwitchThenPath : Role::kSwitchThenOther;
        *path_at = rest;
        return path ? Role::kSwitchWithPath : Role::kOther;
    }
    return Role::kOther;
}

// Appends `prefix` bytes of `argument`, then its rest made absolute.
bool AppendAbsolute(GrowBuffer* out, const char* folder, const char* argument, std::size_t prefix)
{
    if (!out->Append(argument, prefix))
        return false;
    const char* path = argument + prefix;
    // Absolute and empty paths are copied as they are. Otherwise "a.txt" in "/w" becomes
    // "/w/a.txt", and in "/" it becomes "/a.txt" without a doubled slash.
    if (path[0] != '/' && path[0] != '\0') {
        const std::size_t folder_length = std::strlen(folder);
        if (!out->Append(folder, folder_length))
            return false;
        if (folder_length == 0 || folder[folder_length - 1] != '/') {
            if (!out->Append("/", 1))
                return false;
        }
    }
    return out->Append(path, std::strlen(path) + 1);
}

}  // namespace

void PutHeader(std::uint8_t* out, RecordKind kind, std::uint32_t length)
{
    PutLe32(out, static_cast<std::uint32_t>(kind));
    PutLe32(out + 4, length);
}

RecordHeader ReadHeader(const std::uint8_t* bytes) { return RecordHeader{GetLe32(bytes), GetLe32(bytes + 4)}; }

void PutAnswer(std::uint8_t* out, Answer answer)
{
    PutHeader(out, RecordKind::kAnswer, 4);
    PutLe32(out + kHeaderSize, static_cast<std::uint32_t>(answer));
}

Answer ReadAnswer(const std::uint8_t* bytes)
{
    const RecordHeader header = ReadHeader(bytes);
    if (header.kind != static_cast<std::uint32_t>(RecordKind::kAnswer) || header.length != 4)
        return Answer::kRefused;
    return GetLe32(bytes + kHeaderSize) == static_cast<std::uint32_t>(Answer::kTaken) ? Answer::kTaken
                                                                                      : Answer::kRefused;
}

bool ValidToken(const char* token)
{
    std::size_t size = 0;
    // A null token ends the loop at once with size 0 and is refused. 512 characters pass, since
    // the bound is tested only when another one follows. Bytes above 127 fail whether char is
    // signed or not.
    for (; token && token[size]; ++size)
        if (size >= kMaxTokenSize || token[size] <= ' ' || token[size] > '~')
            return false;
    return size > 0;
}

EncodeResult EncodeCommandLine(const char* folder, int argc, const char* const* argv, GrowBuffer* out,
                               TokenKind token_kind, const char* token)
{
    out->Clear();
    if (!folder || argc < 1 || !argv)
        return EncodeResult::kLowMemory;
    const bool with_token = token_kind != TokenKind::kNone && ValidToken(token);
    // The size first, so that a long command line is refused whole.
    std::size_t payload = 4 + std::strlen(folder) + 1 + 4 + (with_token ? 4 + 4 + std::strlen(token) + 1 : 0);
    // Each string costs its length plus five bytes. Folder "/tmp" with the single argument "tslw"
    // gives 9 + 4 + 9 = 22 bytes of payload, so a record of 30.
    for (int i = 0; i < argc; ++i) {
        payload += 4 + std::strlen(argv[i] ? argv[i] : "") + 1;
        if (payload > kMaxRecordPayload)
            return EncodeResult::kTooLong;
    }
    if (payload > kMaxRecordPayload)
        return EncodeResult::kTooLong;
    if (!out->Reserve(kHeaderSize + payload))
        return EncodeResult::kLowMemory;
    std::uint8_t header[kHeaderSize];
    PutHeader(header, RecordKind::kCommandLine, static_cast<std::uint32_t>(payload));
    bool ok = out->Append(header, sizeof header);
    // `ok` latches: after the first failed append the later calls write nothing, and the result is
    // read once at the end.
    auto put = [&](const char* text) {
        const std::size_t size = std::strlen(text) + 1;
        ok = ok && AppendLe32(out, static_cast<std::uint32_t>(size)) && out->Append(text, size);
    };
    put(folder);
    ok = ok && AppendLe32(out, static_cast<std::uint32_t>(argc));
    // A null argument travels as an empty string, exactly as the sizing loop counted it; the two
    // must agree or the header's length would be wrong.
    for (int i = 0; i < argc; ++i)
        put(argv[i] ? argv[i] : "");
    if (with_token) {
        ok = ok && AppendLe32(out, static_cast<std::uint32_t>(token_kind));
        put(token);
    }
    return ok ? EncodeResult::kOk : EncodeResult::kLowMemory;
}

bool CommandLine::Decode(const std::uint8_t* payload, std::size_t length)
{
    folder_.Clear();
    strings_.Clear();
    count_ = 0;
    pointers_.Reset();
    token_kind_ = TokenKind::kNone;
    token_[0] = '\0';
    std::size_t at = 0;
    // The order matters: the folder's first character may be read only once TakeString has stored
    // at least its NUL.
    bool ok = payload && length <= kMaxRecordPayload && TakeString(payload, length, &at, &folder_) &&
              folder_.Chars()[0] == '/' && length - at >= 4;
    std::uint32_t count = 0;
    if (ok) {
        count = GetLe32(payload + at);
        at += 4;
        // Each string takes at least five bytes.
        ok = count >= 1 && count <= (length - at) / 5;
    }
    for (std::uint32_t i = 0; ok && i < count; ++i)
        ok = TakeString(payload, length, &at, &strings_);
    if (ok && at < length) {
        GrowBuffer token;
        // With fewer than four bytes left the kind reads as 0 and matches neither token kind.
        // TakeString is then not called, which matters because `at` has already moved past
        // `length`.
        const std::uint32_t kind = length - at >= 4 ? GetLe32(payload + at) : 0;
        at += 4;
        ok = (kind == static_cast<std::uint32_t>(TokenKind::kStartupId) ||
              kind == static_cast<std::uint32_t>(TokenKind::kActivation)) &&
             TakeString(payload, length, &at, &token) && ValidToken(token.Chars());
        if (ok) {
            token_kind_ = static_cast<TokenKind>(kind);
            // ValidToken has bounded the token, so with its NUL it takes at most kMaxTokenSize + 1
            // bytes, the size of `token_`.
            std::memcpy(token_, token.Chars(), token.Size());
        }
    }
    ok = ok && at == length;
    if (ok) {
        // Point reads `count_`, so it is set first.
        count_ = count;
        ok = Point();
    }
    if (!ok) {
        folder_.Clear();
        strings_.Clear();
        count_ = 0;
        pointers_.Reset();
        token_kind_ = TokenKind::kNone;
        token_[0] = '\0';
    }
    return ok;
}

// The entries point into `strings_`, so a change to that buffer makes them stale until this runs
// again.
bool CommandLine::Point()
{
    if (!pointers_.Allocate(count_ + 1))
        return false;
    char* p = strings_.Chars();
    for (std::size_t i = 0; i < count_; ++i) {
        pointers_[i] = p;
        p += std::strlen(p) + 1;
    }
    pointers_[count_] = nullptr;
    return true;
}

bool CommandLine::MakeAbsolute(const SwitchList& switches)
{
    if (count_ == 0)
        return false;
    // The result grows in a second buffer because `pointers_` still refers to the old strings
    // while they are read.
    GrowBuffer rebuilt;
    if (!rebuilt.Reserve(strings_.Size() + 64))
        return false;
    bool ok = rebuilt.Append(pointers_[0], std::strlen(pointers_[0]) + 1);
    bool names_only = false;
    // For "-c", "my.cfg", "a.txt" in "/w", the first sets kSwitchThenPath, so the second becomes
    // "/w/my.cfg" with `path_at` 0; `next` is then reset and "a.txt" is judged by itself.
    Role next = Role::kName;  // what the previous argument makes of this one
    for (std::size_t i = 1; ok && i < count_; ++i) {
        const char* argument = pointers_[i];
        std::size_t path_at = 0;
        Role role = next == Role::kSwitchThenPath    ? Role::kSwitchWithPath
                    : next == Role::kSwitchThenOther ? Role::kOther
                                                     : RoleOf(switches, argument, names_only, &path_at);
        next = Role::kName;
        if (!names_only && std::strcmp(argument, "--") == 0 && role == Role::kOther)
            names_only = true;
        switch (role) {
        case Role::kName:
            ok = AppendAbsolute(&rebuilt, folder_.Chars(), argument, 0);
            break;
        case Role::kSwitchWithPath:
            ok = AppendAbsolute(&rebuilt, folder_.Chars(), argument, path_at);
            break;
        case Role::kSwitchThenPath:
        case Role::kSwitchThenOther:
            next = role;
            [[fallthrough]];
        case Role::kOther:
            ok = rebuilt.Append(argument, std::strlen(argument) + 1);
            break;
        }
    }
    if (!ok)
        return false;
    // A failure before this point leaves the old strings and pointers in use; after the swap the
    // pointers have to be rebuilt.
    strings_.Swap(rebuilt);
    return Point();
}

}  // namespace tsl::handoff
