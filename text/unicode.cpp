// UTF-8 decoding and character facts over libutf8proc.
#include "text/unicode.h"

#include <utf8proc.h>

#include <algorithm>

namespace tsl::unicode {

namespace {

utf8proc_category_t CategoryOf(std::uint32_t code)
{
    return utf8proc_category(static_cast<utf8proc_int32_t>(code));
}

// True for the kinds that take the marks after them into their own unit. For control, invalid and
// non-printable units DecodeUnitBeyondAscii returns before its mark loop, so a mark after one of
// those starts a unit of its own.
bool JoinsPrevious(UnitKind kind)
{
    return kind == UnitKind::kNarrow || kind == UnitKind::kWide || kind == UnitKind::kOrphan;
}

}  // namespace

// Picks length, payload bits and smallest allowed value from the lead byte, then shifts in six
// bits per continuation byte. `*code` is written only on success, so a caller must test for a
// result of 0 before using it.
std::uint32_t Decode(const std::uint8_t* p, std::size_t n, std::uint32_t* code)
{
    if (n == 0)
        return 0;
    const std::uint8_t b = p[0];
    if (b < 0x80) {
        *code = b;
        return 1;
    }
    std::uint32_t length, value, minimum;
    // Leads 0xC0 and 0xC1 could only spell values below 0x80, and leads from 0xF5 on only values
    // past U+10FFFF, so none of them has a branch. Continuation bytes in lead position end in the
    // final else too.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        value = b & 0x1F;
        minimum = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        value = b & 0x0F;
        minimum = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        value = b & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (n < length)
        return 0;
    for (std::uint32_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Example: E2 82 AC starts with 0x2, becomes 0x82 after the second byte and 0x20AC after
        // the third.
        value = (value << 6) | (p[i] & 0x3F);
    }
    // The lead byte alone does not rule out bad values: E0 80 80 comes to 0, below the minimum of
    // 0x800, and F4 90 80 80 comes to 0x110000.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return length;
}

// Does not check the value: a surrogate yields 3 and anything past U+10FFFF yields 4, although
// Encode refuses both.
std::uint32_t EncodedLength(std::uint32_t code)
{
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// The buffer needs room for the whole form, up to 4 bytes; nothing is written when 0 is returned.
// Example: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
std::uint32_t Encode(std::uint32_t code, std::uint8_t* out)
{
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    if (code < 0x80) {
        out[0] = static_cast<std::uint8_t>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<std::uint8_t>(0xC0 | (code >> 6));
        out[1] = static_cast<std::uint8_t>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = static_cast<std::uint8_t>(0xE0 | (code >> 12));
        out[1] = static_cast<std::uint8_t>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<std::uint8_t>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<std::uint8_t>(0xF0 | (code >> 18));
    out[1] = static_cast<std::uint8_t>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<std::uint8_t>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<std::uint8_t>(0x80 | (code & 0x3F));
    return 4;
}

// CJK ideographs and Hangul syllables: wide, never marks, never controls.
bool IsWideIdeograph(std::uint32_t code)
{
    return (code >= 0x3400 && code <= 0x4DBF) || (code >= 0x4E00 && code <= 0x9FFF) ||
           (code >= 0xAC00 && code <= 0xD7A3);
}

bool IsJoining(std::uint32_t code)
{
    if (code < 0x300 || IsWideIdeograph(code))
        return false;
    // ZWNJ and ZWJ are format characters by category, so the mark test below would miss them.
    // IsNonPrintable is true for them as well, which is why Classify has to ask about joining
    // first.
    if (code == 0x200C || code == 0x200D)
        return true;
    const utf8proc_category_t category = CategoryOf(code);
    // Spacing marks (MC) are left out, as they take up room of their own.
    return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_ME;
}

bool IsNonPrintable(std::uint32_t code)
{
    // Only U+0080 to U+009F count here. Controls below 0x20 and 0x7F give false, because the unit
    // decoder gives them the kind kControl before any property is asked for.
    if (code < 0xA0)
        return code >= 0x80;
    if (code == 0x2028 || code == 0x2029)
        return true;
    return CategoryOf(code) == UTF8PROC_CATEGORY_CF;
}

std::uint8_t CellsOf(std::uint32_t code)
{
    if (code < 0x1100)
        return 1;
    // A library width of 0 also becomes 1, so the result is never less than one cell.
    return utf8proc_charwidth(static_cast<utf8proc_int32_t>(code)) == 2 ? 2 : 1;
}

bool IsWordCode(std::uint32_t code)
{
    if (code < 0x80)
        return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
               (code >= 'a' && code <= 'z') || code == '_';
    // Of the number categories only decimal digits count: superscript two (U+00B2) is in another
    // category and is no word character.
    switch (CategoryOf(code)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
        return true;
    default:
        return false;
    }
}

bool IsWordUnit(const Unit& unit)
{
    switch (unit.kind) {
    // Must be settled before IsWordCode, since `code` then holds a raw byte and not a code point:
    // a stray 0xE9 would otherwise be judged as the letter U+00E9.
    case UnitKind::kInvalid:
        return true;
    case UnitKind::kControl:
    case UnitKind::kNonPrintable:
        return false;
    default:
        return IsWordCode(unit.code);
    }
}

namespace {

// The kind and cells of a valid code point that is not a control byte,
// from the character's properties.
void Classify(std::uint32_t code, Unit* unit)
{
    // Only departures from the defaults are written, so the unit has to come in fresh as kNarrow
    // with one cell. The branch order matters: joining is tested before the format category, and
    // both before the width.
    if (IsWideIdeograph(code)) {
        unit->kind = UnitKind::kWide;
        unit->cells = 2;
    } else if (code >= 0x300) {
        // One look at the character's properties for all three questions.
        const utf8proc_property_t* p = utf8proc_get_property(static_cast<utf8proc_int32_t>(code));
        const auto category = static_cast<utf8proc_category_t>(p->category);
        if (code == 0x200C || code == 0x200D || category == UTF8PROC_CATEGORY_MN ||
            category == UTF8PROC_CATEGORY_ME)
            unit->kind = UnitKind::kOrphan;
        else if (code == 0x2028 || code == 0x2029 || category == UTF8PROC_CATEGORY_CF)
            unit->kind = UnitKind::kNonPrintable;
        else if (code >= 0x1100 && p->charwidth == 2) {
            unit->kind = UnitKind::kWide;
            unit->cells = 2;
        }
    } else if (IsNonPrintable(code)) {
        unit->kind = UnitKind::kNonPrintable;
    }
}

// Classify and IsJoining for the Basic Multilingual Plane, looked up instead
// of asking the library per character. Built from them on first use, so it
// holds exactly their answers.
class PlaneFacts {
public:
    // One byte per code point: the UnitKind in the low three bits, then a flag for two cells and
    // one for joining. A wide character is stored as 1 | 0x08 = 0x09, a nonspacing mark as 5 |
    // 0x10 = 0x15.
    static constexpr std::uint32_t kSize = 0x10000;
    static constexpr std::uint8_t kKindBits = 0x07;
    static constexpr std::uint8_t kWideBit = 0x08;
    static constexpr std::uint8_t kJoiningBit = 0x10;

    PlaneFacts()
    {
        for (std::uint32_t code = 0x20; code < kSize; ++code) {
            if (code == 0x7F)
                continue;
            if (code >= 0xD800 && code <= 0xDFFF)
                continue;
            // A new Unit on each turn, because Classify leaves the fields of an ordinary narrow
            // character untouched.
            Unit unit;
            Classify(code, &unit);
            facts_[code] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(unit.kind) |
                                                     (unit.cells == 2 ? kWideBit : 0) |
                                                     (IsJoining(code) ? kJoiningBit : 0));
        }
    }
    std::uint8_t Of(std::uint32_t code) const { return facts_[code]; }

private:
    std::uint8_t facts_[kSize] = {};  // controls and surrogates: unused
};

// The table is built inside the first call, which therefore pays for classifying the whole plane;
// later calls only return the reference. C++ guarantees that a local static is initialized once,
// even with several threads.
const PlaneFacts& Plane()
{
    static const PlaneFacts facts;
    return facts;
}

// The kind has to fit below kWideBit. The check rests on kOrphan being the highest enumerator; a
// kind added after it would have to take its place here.
static_assert(static_cast<std::uint8_t>(UnitKind::kOrphan) <= PlaneFacts::kKindBits);

// Decode with the sequences of one to three bytes (the whole Basic
// Multilingual Plane) decoded in line; the same results.
inline std::uint32_t DecodeShort(const std::uint8_t* p, std::size_t n, std::uint32_t* code)
{
    // Reads p[0] without looking at `n`, so at least one byte must be available.
    const std::uint32_t b = p[0];
    if (b < 0x80) {
        *code = b;
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF && n >= 2 && (p[1] & 0xC0) == 0x80) {
        *code = ((b & 0x1F) << 6) | (p[1] & 0x3Fu);
        return 2;
    }
    if (b >= 0xE0 && b <= 0xEF && n >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
        const std::uint32_t value = ((b & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        if (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))
            return 0;
        *code = value;
        return 3;
    }
    // Reached by four-byte sequences, and also by short ones that failed a test above; Decode
    // turns the latter down with 0.
    return Decode(p, n, code);
}

}  // namespace

// Decodes the first sequence, takes its kind and cells from the table or from Classify, then
// extends the byte count over the joining marks that follow. `cells` and `code` stay those of the
// first code point: 65 CC 81 is one unit of 3 bytes, one cell and code 0x65.
Unit DecodeUnitBeyondAscii(const std::uint8_t* p, std::size_t n)
{
    Unit unit;
    std::uint32_t code = 0;
    const std::uint32_t length = DecodeShort(p, n, &code);
    // `bytes` keeps its default of 1, so decoding resumes at the very next byte. E2 82 41 gives
    // two invalid units and then the letter A.
    if (length == 0) {
        unit.kind = UnitKind::kInvalid;
        unit.code = p[0];
        return unit;
    }
    unit.bytes = length;
    unit.code = code;
    const PlaneFacts& plane = Plane();
    if (code >= 0x20 && code != 0x7F && code < PlaneFacts::kSize) {
        const std::uint8_t facts = plane.Of(code);
        unit.kind = static_cast<UnitKind>(facts & PlaneFacts::kKindBits);
        unit.cells = (facts & PlaneFacts::kWideBit) ? 2 : 1;
    } else if (code < 0x20 || code == 0x7F) {
        unit.kind = UnitKind::kControl;
    } else {
        Classify(code, &unit);
    }
    if (!JoinsPrevious(unit.kind))
        return unit;
    // Marks that follow join the unit, up to its byte limit; they start
    // with a byte of 0xCC or more (U+0300 on).
    while (unit.bytes < n && p[unit.bytes] >= 0xCC) {
        // Lead bytes 0xE4 to 0xE9 start U+4000 to U+9FFF: ideographs and
        // hexagram symbols, never marks.
        if (p[unit.bytes] >= 0xE4 && p[unit.bytes] <= 0xE9)
            break;
        std::uint32_t mark;
        // A mark is taken whole or not at all. After a one-byte letter, fifteen two-byte marks
        // make 31 bytes; a sixteenth would make 33, so it is left to start an orphan unit.
        const std::uint32_t m = DecodeShort(p + unit.bytes, n - unit.bytes, &mark);
        if (m == 0 || unit.bytes + m > kMaxUnitBytes)
            break;
        const bool joining =
            mark < PlaneFacts::kSize ? (plane.Of(mark) & PlaneFacts::kJoiningBit) != 0 : IsJoining(mark);
        if (!joining)
            break;
        unit.bytes += m;
    }
    return unit;
}

std::uint32_t Fold(std::uint32_t code)
{
    if (code < 0x80)
        return code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
    if (code > 0x58F)
        return code;
    const auto lower =
        static_cast<std::uint32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(code)));
    // Keeping the encoded length is what lets FoldBytes work in place. U+023A takes two bytes but
    // its lower case U+2C65 takes three, so it folds to itself.
    return EncodedLength(lower) == EncodedLength(code) ? lower : code;
}

void FoldBytes(std::uint8_t* bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n;) {
        if (bytes[i] < 0x80) {
            if (bytes[i] >= 'A' && bytes[i] <= 'Z')
                bytes[i] = static_cast<std::uint8_t>(bytes[i] + ('a' - 'A'));
            ++i;
            continue;
        }
        std::uint32_t code;
        const std::uint32_t length = Decode(bytes + i, n - i, &code);
        // An invalid byte, or a sequence cut off by the end of the buffer, stays unchanged and is
        // stepped over one byte at a time.
        if (length == 0) {
            ++i;
            continue;
        }
        const std::uint32_t folded = Fold(code);
        if (folded != code)
            Encode(folded, bytes + i);
        i += length;
    }
}

// Example: for 61 E2 82 AC cut at 3, the byte at 2 is a continuation and the lead at 1 starts a
// sequence of 3 bytes, more than the 2 kept, so the cut moves to 1.
std::size_t CutBack(const std::uint8_t* p, std::size_t total, std::size_t n)
{
    if (n >= total)
        return total;
    // A sequence is at most 4 bytes: its lead lies at most 3 bytes back.
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const std::size_t at = n - back;
        if ((p[at] & 0xC0) == 0x80)
            continue;
        std::uint32_t code;
        // Decodes with the bytes past the cut included, or a sequence crossing it would look
        // invalid. An invalid lead gives 0 and a sequence ending at or before the cut is not
        // longer than `back`; both leave the cut at `n`.
        return Decode(p + at, total - at, &code) > back ? at : n;
    }
    return n;
}

// The code points of code page 437's bytes 0x80 to 0xFF.
constexpr std::uint16_t kCodePage437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The bytes of the code points below U+0100, for a direct look-up.
struct Latin1Bytes {
    std::uint8_t byte[256] = {};
    constexpr Latin1Bytes()
    {
        for (std::uint32_t i = 0; i < 0x80; ++i)
            byte[i] = static_cast<std::uint8_t>(i);
        // Entries that neither loop sets remain 0, the answer for a code point without a byte.
        for (std::uint32_t i = 0; i < 128; ++i)
            if (kCodePage437High[i] < 0x100)
                byte[kCodePage437High[i]] = static_cast<std::uint8_t>(0x80 + i);
    }
};
constexpr Latin1Bytes kLatin1Bytes;

// The code points from U+0100 on that code page 437 shows, in order, with
// their bytes: a binary search instead of a scan of all 128.
struct HighBytes {
    static constexpr std::uint32_t kMax = 128;
    std::uint16_t code[kMax] = {};
    std::uint8_t byte[kMax] = {};
    std::uint32_t count = 0;
    constexpr HighBytes()
    {
        for (std::uint32_t i = 0; i < 128; ++i) {
            if (kCodePage437High[i] < 0x100)
                continue;
            // Insertion sort: larger codes move up one place together with their bytes. U+20A7
            // (0x9E) comes first, then U+0192 (0x9F) pushes it up and takes slot 0.
            std::uint32_t at = count++;
            for (; at > 0 && code[at - 1] > kCodePage437High[i]; --at) {
                code[at] = code[at - 1];
                byte[at] = byte[at - 1];
            }
            code[at] = kCodePage437High[i];
            byte[at] = static_cast<std::uint8_t>(0x80 + i);
        }
    }
};
constexpr HighBytes kHighBytes;

std::uint8_t CodePage437Byte(std::uint32_t code)
{
    if (code < 0x100)
        return kLatin1Bytes.byte[code];
    const std::uint16_t* end = kHighBytes.code + kHighBytes.count;
    // end[-1] is the largest code in the table, since only the first `count` entries are filled
    // and they are sorted.
    if (code > end[-1])
        return 0;
    const std::uint16_t* at = std::lower_bound(kHighBytes.code, end, code);
    // lower_bound finds the first code not below the one asked for, so equality must still be
    // checked: U+0101 lands on U+0192 and gives 0, while U+2502 matches and gives 0xB3.
    return at != end && *at == code ? kHighBytes.byte[at - kHighBytes.code] : 0;
}

}  // namespace tsl::unicode
