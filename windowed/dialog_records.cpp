// Encoding and checking the dialog helper's records.
#include "windowed/dialog_records.h"

#include <cstring>

#include "windowed/hand_off.h"

namespace tsl::dialogs {

namespace {

using handoff::GetLe32;
using handoff::PutLe32;

// Builds one record: numbers and strings in order.
class Writer {
public:
    // The header goes in first with a length of 0, because the payload's size is known only at the
    // end; Finish puts it in.
    Writer(handoff::RecordKind kind, GrowBuffer* out) : out_(out)
    {
        out_->Clear();
        std::uint8_t header[handoff::kHeaderSize] = {};
        handoff::PutHeader(header, kind, 0);
        // From here a failed append keeps ok_ false and turns later appends into no-ops, so the
        // encoders need to check Finish only.
        ok_ = out_->Append(header, sizeof header);
    }
    void Number(std::uint32_t v)
    {
        std::uint8_t bytes[4];
        PutLe32(bytes, v);
        ok_ = ok_ && out_->Append(bytes, sizeof bytes);
    }
    // Writes the size, counting the terminating zero, and then the bytes: "abc" becomes the number
    // 4 and four bytes. Null is written like an empty text, as the number 1 and one zero byte.
    void String(const char* text)
    {
        const std::size_t size = std::strlen(text ? text : "") + 1;
        // Bounded before the cast to 32 bits, so a record that passes never carries a shortened
        // size.
        ok_ = ok_ && size <= handoff::kMaxRecordPayload;
        Number(static_cast<std::uint32_t>(size));
        ok_ = ok_ && out_->Append(text ? text : "", size);
    }
    bool Finish()
    {
        // If not even the header could be appended this may wrap around, but ok_ is already false
        // then and the value is not used.
        const std::size_t payload = out_->Size() - handoff::kHeaderSize;
        ok_ = ok_ && payload <= handoff::kMaxRecordPayload;
        // The length field starts at byte 4 of the header and does not count the header itself.
        if (ok_)
            PutLe32(out_->Data() + 4, static_cast<std::uint32_t>(payload));
        return ok_;
    }

private:
    GrowBuffer* out_;
    bool ok_ = false;
};

// Reads fields in order; any defect makes every later read fail.
class Reader {
public:
    // A null payload counts as empty, so the first read fails instead of touching the pointer.
    Reader(const std::uint8_t* payload, std::size_t length) : p_(payload), length_(payload ? length : 0) {}
    std::uint32_t Number()
    {
        // at_ never passes length_, so the subtraction cannot wrap. After a defect 0 is returned,
        // and the decoders rely on Done rather than on single values.
        if (!ok_ || length_ - at_ < 4) {
            ok_ = false;
            return 0;
        }
        const std::uint32_t v = GetLe32(p_ + at_);
        at_ += 4;
        return v;
    }
    // The text returned points into the payload and is valid only as long as those bytes are;
    // after a defect it is a constant empty string, never null.
    const char* String()
    {
        const std::uint32_t size = Number();
        // Size is compared with 0 and with the bytes left before it is used as an index. The zero
        // must be the last byte and the only one: size 5 with the bytes a, b, 0, c, 0 is refused,
        // so strlen always gives size - 1.
        if (!ok_ || size == 0 || size > length_ - at_ || p_[at_ + size - 1] != 0 ||
            std::memchr(p_ + at_, 0, size - 1) != nullptr) {
            ok_ = false;
            return "";
        }
        const char* text = reinterpret_cast<const char*>(p_ + at_);
        at_ += size;
        return text;
    }
    // Bytes left over are a defect too: a payload must be used up exactly.
    bool Done() const { return ok_ && at_ == length_ && length_ <= handoff::kMaxRecordPayload; }

private:
    const std::uint8_t* p_;
    std::size_t length_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// Tested on the raw number, before it is cast to DialogKind.
bool ValidKind(std::uint32_t kind)
{
    return kind == static_cast<std::uint32_t>(DialogKind::kOpen) || kind == static_cast<std::uint32_t>(DialogKind::kSaveAs) ||
           kind == static_cast<std::uint32_t>(DialogKind::kFont);
}

bool ValidPixelSize(std::uint32_t size) { return size >= 1 && size <= kMaxFontPixels; }

}  // namespace

const char kFileFilters[] =
    "Text Files (*.asm *.asp *.bat *.btm *.c *.c++ *.cfg *.conf *.cpp *.cxx *.dsp *.dsw *.h *.h++ *.hpp *.hxx *.htm "
    "*.html *.inc *.ini *.log *.mak *.map *.pl *.pm *.rc *.reg *.shtm *.shtml *.sln *.txt *.vcproj *.xml *.xsd *,v "
    ".* *.cvs* makefile Makefile);;All Files (*)";

bool EncodeReady(std::uint32_t number, GrowBuffer* out)
{
    Writer w(handoff::RecordKind::kHelperReady, out);
    w.Number(number);
    return w.Finish();
}

// Order and types must match DecodeRequest, as the record carries no field names. With three empty
// strings the payload is 4 + 4 + 5 + 5 + 5 + 4 = 27 bytes.
bool EncodeRequest(const Request& request, GrowBuffer* out)
{
    Writer w(handoff::RecordKind::kDialogRequest, out);
    w.Number(request.number);
    w.Number(static_cast<std::uint32_t>(request.kind));
    w.String(request.folder);
    w.String(request.filters);
    w.String(request.face);
    w.Number(request.pixel_size);
    return w.Finish();
}

bool EncodeResult(const Result& result, GrowBuffer* out)
{
    Writer w(handoff::RecordKind::kDialogResult, out);
    w.Number(result.number);
    w.Number(static_cast<std::uint32_t>(result.kind));
    w.Number(result.shown ? 1 : 0);
    w.Number(static_cast<std::uint32_t>(result.result));
    w.Number(result.more ? 1 : 0);
    w.String(result.name);
    w.Number(result.pixel_size);
    return w.Finish();
}

// `number` is written even when false is returned, so only the return value tells whether it
// counts. 0 is refused because HelperRequestNumber uses it for "no request".
bool DecodeReady(const std::uint8_t* payload, std::size_t length, std::uint32_t* number)
{
    Reader r(payload, length);
    *number = r.Number();
    return r.Done() && *number != 0;
}

// Fills a local request and copies it out at the end, so a refused record leaves `*request` as it
// was. The strings are not copied: the payload must outlive the request.
bool DecodeRequest(const std::uint8_t* payload, std::size_t length, Request* request)
{
    Reader r(payload, length);
    Request read;
    read.number = r.Number();
    const std::uint32_t kind = r.Number();
    read.folder = r.String();
    read.filters = r.String();
    read.face = r.String();
    read.pixel_size = r.Number();
    if (!r.Done() || read.number == 0 || !ValidKind(kind))
        return false;
    // Only a font request names a face, and it always does.
    const bool font = kind == static_cast<std::uint32_t>(DialogKind::kFont);
    // An open request with a pixel size of 12 is refused just as a font request without a face is.
    if (font ? (read.face[0] == '\0' || !ValidPixelSize(read.pixel_size)) : (read.face[0] != '\0' || read.pixel_size != 0))
        return false;
    read.kind = static_cast<DialogKind>(kind);
    *request = read;
    return true;
}

// Checks each field and then how they fit together, and sets `*result` only when all holds. A
// dialog that was not shown can carry no result but kNone, and `name` points into the payload.
bool DecodeResult(const std::uint8_t* payload, std::size_t length, Result* result)
{
    Reader r(payload, length);
    Result read;
    read.number = r.Number();
    const std::uint32_t kind = r.Number();
    const std::uint32_t shown = r.Number();
    const std::uint32_t value = r.Number();
    const std::uint32_t more = r.Number();
    read.name = r.String();
    read.pixel_size = r.Number();
    // The flags and enum values are limited while still plain numbers, so the casts below get only
    // values tested here.
    if (!r.Done() || read.number == 0 || !ValidKind(kind) || shown > 1 || value > 2 || more > 1)
        return false;
    read.kind = static_cast<DialogKind>(kind);
    read.shown = shown == 1;
    read.result = static_cast<DialogResult>(value);
    read.more = more == 1;
    // Only an accepted choice names a file, and only an open choice has more.
    if ((read.result == DialogResult::kAccepted) != (read.name[0] != '\0') ||
        (read.more && (read.kind != DialogKind::kOpen || read.result != DialogResult::kAccepted)) ||
        (read.result != DialogResult::kNone && !read.shown))
        return false;
    // Only an accepted font has a size.
    if (read.kind == DialogKind::kFont && read.result == DialogResult::kAccepted ? !ValidPixelSize(read.pixel_size)
                                                                                : read.pixel_size != 0)
        return false;
    *result = read;
    return true;
}

bool EncodeRaise(std::uint32_t number, GrowBuffer* out)
{
    Writer w(handoff::RecordKind::kDialogRaise, out);
    w.Number(number);
    return w.Finish();
}

// Accepts a payload of exactly four bytes, the size of the buffer that ReadRaise passes.
bool DecodeRaise(const std::uint8_t* payload, std::size_t length, std::uint32_t* number)
{
    Reader r(payload, length);
    *number = r.Number();
    return r.Done() && *number != 0;
}

// Returns 0 for whatever is not the marker followed by a decimal number from 1 to 4294967295. No
// sign, space or trailing character is accepted.
std::uint32_t HelperRequestNumber(const char* argument)
{
    const std::size_t marker = sizeof kHelperMarker - 1;
    if (!argument || std::strncmp(argument, kHelperMarker, marker) != 0)
        return 0;
    const char* digits = argument + marker;
    std::uint64_t value = 0;
    std::size_t count = 0;
    for (; digits[count]; ++count) {
        // An eleventh digit is refused, and ten digits reach at most 9999999999, which fits 64
        // bits, so `value` cannot overflow.
        if (digits[count] < '0' || digits[count] > '9' || count >= 10)
            return 0;
        value = value * 10 + static_cast<std::uint64_t>(digits[count] - '0');
    }
    // Ten digits can still exceed 32 bits: 4294967296 gets through the loop and is refused here,
    // instead of being cut to 0 by the cast.
    if (count == 0 || value == 0 || value > 0xFFFFFFFFu)
        return 0;
    return static_cast<std::uint32_t>(value);
}

}  // namespace tsl::dialogs
