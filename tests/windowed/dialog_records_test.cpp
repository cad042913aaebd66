// The dialog helper's records: what goes out comes back field for field,
// and a record with any field out of place is refused.
#include "windowed/dialog_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windowed/hand_off.h"

namespace tsl::dialogs {
namespace {

// Checks the header against the record and returns the bytes after it. The record must hold at
// least a full header, since that is read before the size is compared.
std::vector<std::uint8_t> PayloadOf(const GrowBuffer& record, handoff::RecordKind kind)
{
    const handoff::RecordHeader header = handoff::ReadHeader(record.Data());
    EXPECT_EQ(header.kind, static_cast<std::uint32_t>(kind));
    // The length in the header counts the payload alone, without the header's own bytes.
    EXPECT_EQ(header.length, record.Size() - handoff::kHeaderSize);
    // The payload is copied out, so it stays usable when the same buffer is encoded into again.
    return std::vector<std::uint8_t>(record.Data() + handoff::kHeaderSize, record.Data() + record.Size());
}

void PutLe32(std::vector<std::uint8_t>* out, std::uint32_t v)
{
    // The low byte goes first whatever the machine's own order: 300, or 0x12C, is written as 2C 01
    // 00 00.
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A result payload written field by field.
std::vector<std::uint8_t> RawResult(std::uint32_t number, std::uint32_t kind, std::uint32_t shown,
                                    std::uint32_t result, std::uint32_t more, const std::string& name,
                                    std::uint32_t pixel_size = 0)
{
    // Nothing is checked here, so a test can write payloads that break the rules. With the
    // five-byte name "/d/f" and its NUL, the result is 20 + 4 + 5 + 4 = 33 bytes.
    std::vector<std::uint8_t> out;
    for (std::uint32_t v : {number, kind, shown, result, more})
        PutLe32(&out, v);
    // The length counts exactly the bytes given. A terminating NUL is included only if the caller
    // put it in the name, which is how the case without one is made.
    PutLe32(&out, static_cast<std::uint32_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    PutLe32(&out, pixel_size);
    return out;
}

void PutString(std::vector<std::uint8_t>* out, const std::string& text)
{
    // The length goes before the bytes and covers the NUL when the text carries one. An empty
    // string on the wire is therefore length 1 and a single zero byte.
    PutLe32(out, static_cast<std::uint32_t>(text.size()));
    out->insert(out->end(), text.begin(), text.end());
}

// A request payload written field by field (strings with their NUL).
std::vector<std::uint8_t> RawRequest(std::uint32_t kind, const std::string& face, std::uint32_t pixel_size)
{
    // The explicit length is needed, because a string made from the literal alone would stop at
    // the NUL and be empty.
    const std::string nul("\0", 1);
    std::vector<std::uint8_t> out;
    // The request number is a fixed nonzero value, so a refusal can come only from the kind, the
    // face or the size.
    PutLe32(&out, 4);
    PutLe32(&out, kind);
    PutString(&out, nul);
    PutString(&out, nul);
    PutString(&out, face);
    PutLe32(&out, pixel_size);
    return out;
}

TEST(DialogRecordsTest, RequestsAndResultsComeBackFieldForField)
{
    // One buffer serves the request, the result and the ready record in turn. Each payload is
    // copied out before the next record is encoded.
    GrowBuffer record;
    Request request;
    request.number = 7;
    request.kind = DialogKind::kSaveAs;
    // The space and the quotes show that text travels as plain bytes with a length and needs no
    // escaping.
    request.folder = "/some \"folder\"";
    request.filters = kFileFilters;
    ASSERT_TRUE(EncodeRequest(request, &record));
    std::vector<std::uint8_t> payload = PayloadOf(record, handoff::RecordKind::kDialogRequest);
    Request read;
    ASSERT_TRUE(DecodeRequest(payload.data(), payload.size(), &read));
    EXPECT_EQ(read.number, 7u);
    EXPECT_EQ(read.kind, DialogKind::kSaveAs);
    EXPECT_STREQ(read.folder, "/some \"folder\"");
    EXPECT_STREQ(read.filters, kFileFilters);

    // The name is 5001 bytes long. It is kept in a local because the result holds just a pointer
    // to it, which must stay valid until the record is encoded.
    const std::string long_name = "/" + std::string(5000, 'n');
    Result result;
    result.number = 7;
    result.kind = DialogKind::kOpen;
    result.shown = true;
    result.result = DialogResult::kAccepted;
    result.more = true;
    result.name = long_name.c_str();
    ASSERT_TRUE(EncodeResult(result, &record));
    payload = PayloadOf(record, handoff::RecordKind::kDialogResult);
    Result back;
    ASSERT_TRUE(DecodeResult(payload.data(), payload.size(), &back));
    EXPECT_EQ(back.number, 7u);
    EXPECT_TRUE(back.shown);
    EXPECT_EQ(back.result, DialogResult::kAccepted);
    EXPECT_TRUE(back.more);
    EXPECT_EQ(std::string(back.name), long_name) << "a long name arrives whole, for the editor to refuse";

    ASSERT_TRUE(EncodeReady(9, &record));
    payload = PayloadOf(record, handoff::RecordKind::kHelperReady);
    std::uint32_t number = 0;
    ASSERT_TRUE(DecodeReady(payload.data(), payload.size(), &number));
    EXPECT_EQ(number, 9u);
}

TEST(DialogRecordsTest, AResultWithAnyFieldOutOfPlaceIsRefused)
{
    const std::string nul("\0", 1);
    const std::string name = "/d/f" + nul;
    // A valid payload with one zero byte added. Decoding must use up the whole payload, so bytes
    // left over at the end are refused.
    std::vector<std::uint8_t> longer = RawResult(1, 1, 1, 2, 0, name);
    longer.push_back(0);
    // The base that the bad cases depart from: request 1, kind 1 for an open, shown, result 2 for
    // accepted, nothing more to come. In the cases kind 2 is a save and kind 3 a font, and result
    // 1 is a cancel.
    const std::vector<std::uint8_t> good = RawResult(1, 1, 1, 2, 0, name);
    // Several cases have fields that are valid alone but not together. An accepted result needs a
    // name and a cancelled one must have none, more goes with an accepted open, and a size goes
    // with an accepted font.
    const struct {
        const char* what;
        std::vector<std::uint8_t> payload;
    } cases[] = {
        {"short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"long", longer},
        {"no terminating NUL", RawResult(1, 1, 1, 2, 0, "/d/f")},
        {"NUL inside the name", RawResult(1, 1, 1, 2, 0, "/d" + nul + "f" + nul)},
        {"request number 0", RawResult(0, 1, 1, 2, 0, name)},
        {"unknown dialog kind", RawResult(1, 4, 1, 2, 0, name)},
        {"a file with a font size", RawResult(1, 1, 1, 2, 0, name, 12)},
        {"a font without a size", RawResult(1, 3, 1, 2, 0, "Mono" + nul, 0)},
        {"a font too large", RawResult(1, 3, 1, 2, 0, "Mono" + nul, kMaxFontPixels + 1)},
        {"a cancelled font with a size", RawResult(1, 3, 1, 1, 0, nul, 12)},
        {"more for a font", RawResult(1, 3, 1, 2, 1, "Mono" + nul, 12)},
        {"shown is not a flag", RawResult(1, 1, 2, 2, 0, name)},
        {"unknown result", RawResult(1, 1, 1, 3, 0, name)},
        {"more is not a flag", RawResult(1, 1, 1, 2, 2, name)},
        {"accepted without a name", RawResult(1, 1, 1, 2, 0, nul)},
        {"cancelled with a name", RawResult(1, 1, 1, 1, 0, name)},
        {"more after a cancel", RawResult(1, 1, 1, 1, 1, nul)},
        {"more for a save", RawResult(1, 2, 1, 2, 1, name)},
        {"a result from a dialog never shown", RawResult(1, 1, 0, 2, 0, name)},
    };
    Result result;
    // The base must be accepted first. Otherwise the refusals below could come from a wrong layout
    // in RawResult and would prove nothing.
    ASSERT_TRUE(DecodeResult(good.data(), good.size(), &result));
    for (const auto& c : cases)
        EXPECT_FALSE(DecodeResult(c.payload.data(), c.payload.size(), &result)) << c.what;
    // The largest size is accepted here and one pixel more is refused above, which pins the upper
    // bound. Size 0 is refused for an accepted font, so the range starts at 1.
    const std::vector<std::uint8_t> font = RawResult(1, 3, 1, 2, 0, "Mono" + nul, kMaxFontPixels);
    ASSERT_TRUE(DecodeResult(font.data(), font.size(), &result));
    EXPECT_STREQ(result.name, "Mono");
    EXPECT_EQ(result.pixel_size, kMaxFontPixels);
    // Not shown, no result: the helper could not show its dialog.
    const std::vector<std::uint8_t> unshown = RawResult(1, 1, 0, 0, 0, nul);
    // Result 0 goes with a dialog that was not shown and an empty name. An accepted result with
    // the shown flag at 0 was refused above.
    EXPECT_TRUE(DecodeResult(unshown.data(), unshown.size(), &result));
    std::uint32_t number = 0;
    const std::uint8_t ready_zero[4] = {0, 0, 0, 0};
    // The first four bytes are a valid number 1, so the extra byte alone must cause the refusal.
    const std::uint8_t ready_long[5] = {1, 0, 0, 0, 0};
    EXPECT_FALSE(DecodeReady(ready_zero, sizeof ready_zero, &number));
    EXPECT_FALSE(DecodeReady(ready_long, sizeof ready_long, &number));
}

TEST(DialogRecordsTest, OnlyAFontRequestCarriesAFaceAndASize)
{
    const std::string nul("\0", 1);
    // Kinds are numbered as in the results. A font needs a face with its NUL and a size from 1 to
    // kMaxFontPixels, while an open or a save must have an empty face and size 0.
    const struct {
        const char* what;
        std::uint32_t kind;
        std::string face;
        std::uint32_t pixel_size;
        bool valid;
    } cases[] = {
        {"a font", 3, "DejaVu Sans Mono" + nul, 15, true},
        {"the largest font", 3, "Mono" + nul, kMaxFontPixels, true},
        {"an open", 1, nul, 0, true},
        {"a font without a face", 3, nul, 15, false},
        {"a font of size 0", 3, "Mono" + nul, 0, false},
        {"a font too large", 3, "Mono" + nul, kMaxFontPixels + 1, false},
        {"a face without its NUL", 3, "Mono", 15, false},
        {"an open with a face", 1, "Mono" + nul, 0, false},
        {"a save with a size", 2, nul, 15, false},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> payload = RawRequest(c.kind, c.face, c.pixel_size);
        Request read;
        EXPECT_EQ(DecodeRequest(payload.data(), payload.size(), &read), c.valid) << c.what;
        // A refused request is not looked at further, so nothing is promised here about what the
        // decoder leaves in it.
        if (c.valid) {
            EXPECT_EQ(read.pixel_size, c.pixel_size) << c.what;
        }
    }

    GrowBuffer record;
    ASSERT_TRUE(EncodeRaise(6, &record));
    const std::vector<std::uint8_t> raise = PayloadOf(record, handoff::RecordKind::kDialogRaise);
    std::uint32_t number = 0;
    ASSERT_TRUE(DecodeRaise(raise.data(), raise.size(), &number));
    EXPECT_EQ(number, 6u);
    // The payload is one 32-bit number, so dropping a byte leaves three, too few to read.
    EXPECT_FALSE(DecodeRaise(raise.data(), raise.size() - 1, &number));
}

TEST(DialogRecordsTest, OnlyTheMarkerWithANumberMakesAHelper)
{
    const std::string marker = kHelperMarker;
    // The number 0 means the argument does not start a helper, which is why a written 0 is refused
    // as well.
    const struct {
        std::string argument;
        // The largest accepted value is 4294967295, the top of 32 bits, and one more is refused
        // instead of wrapping. Eleven digits are refused even where their value is 1, and so are a
        // leading space, trailing letters and text before the marker.
        std::uint32_t number;
    } cases[] = {
        {marker + "5", 5},
        {marker + "4294967295", 4294967295u},
        {marker, 0},
        {marker + "0", 0},
        {marker + "12x", 0},
        {marker + " 12", 0},
        {marker + "4294967296", 0},
        {marker + "00000000001", 0},
        {"x" + marker + "5", 0},
        {"file.txt", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HelperRequestNumber(c.argument.c_str()), c.number) << c.argument;
}

TEST(DialogRecordsTest, TheFiltersKeepEveryPatternApart)
{
    const std::string filters = kFileFilters;
    // Patterns are searched for together with the space or bracket beside them, so one that has
    // run into its neighbour is not found.
    for (const char* pattern : {"(*.asm ", " .* ", " *.cvs* ", " makefile ", " Makefile)", "All Files (*)"})
        EXPECT_NE(filters.find(pattern), std::string::npos) << pattern;
    // This is how two patterns would look if the space between them were lost, as happens easily
    // when a long string is put together from pieces.
    EXPECT_EQ(filters.find("*.*.asm"), std::string::npos);
}

}  // namespace
}  // namespace tsl::dialogs
