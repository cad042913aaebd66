// The instance's records: the command line travels whole and exact, a
// record that is not exactly right is refused, and names are made absolute
// against the sender's folder as the start reads them.
#include "windowed/hand_off.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/startup.h"

namespace tsl::handoff {
namespace {

// Sends command lines through the record format and back, and feeds the decoder payloads that
// break one rule at a time. A payload holds the folder, the argument count, the arguments and, if
// there is one, a token; strings carry their length in front and their NUL inside that length.
// Encode and Payload give the bytes the real encoder makes, while PutLe32 and RawPayload build the
// same layout by hand. CommandLine::Decode reads either kind, and MakeAbsolute then works on the
// decoded line, using the folder that came with it.
std::vector<std::uint8_t> Encode(const std::string& folder, const std::vector<std::string>& args)
{
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    GrowBuffer out;
    EXPECT_EQ(EncodeCommandLine(folder.c_str(), static_cast<int>(argv.size()), argv.data(), &out), EncodeResult::kOk);
    return std::vector<std::uint8_t>(out.Data(), out.Data() + out.Size());
}

std::vector<std::string> Strings(const CommandLine& line)
{
    std::vector<std::string> out;
    for (int i = 0; i < line.Count(); ++i)
        out.push_back(line.Arguments()[i]);
    // The array ends with a null pointer after the last argument, as argv does, so code written
    // for main's arguments can walk it.
    EXPECT_EQ(line.Arguments()[line.Count()], nullptr);
    return out;
}

// The payload of an encoded record, after its header has been checked.
std::vector<std::uint8_t> Payload(const std::vector<std::uint8_t>& record)
{
    const RecordHeader header = ReadHeader(record.data());
    EXPECT_EQ(header.kind, static_cast<std::uint32_t>(RecordKind::kCommandLine));
    // The length in the header counts the payload alone, without the header itself.
    EXPECT_EQ(header.length, record.size() - kHeaderSize);
    return std::vector<std::uint8_t>(record.begin() + kHeaderSize, record.end());
}

void PutLe32(std::vector<std::uint8_t>* out, std::uint32_t v)
{
    // The low byte goes first: 258 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A payload written by hand: each string as given, length first.
std::vector<std::uint8_t> RawPayload(const std::string& folder, std::uint32_t count,
                                     const std::vector<std::string>& strings)
{
    std::vector<std::uint8_t> out;
    // The size is taken as given and no NUL is added. Callers append it themselves, which lets a
    // test leave it out.
    PutLe32(&out, static_cast<std::uint32_t>(folder.size()));
    out.insert(out.end(), folder.begin(), folder.end());
    // The count is passed apart from the strings, so that it can disagree with how many follow.
    PutLe32(&out, count);
    for (const std::string& s : strings) {
        PutLe32(&out, static_cast<std::uint32_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

TEST(HandOffTest, ArgumentsArriveExactlyAndInFull)
{
    std::vector<std::string> many{"tslw"};
    for (int i = 0; i < 60; ++i)
        many.push_back("file" + std::to_string(i) + ".c");
    // Quotes, tabs, line feeds and an empty argument need no escaping, because strings are told
    // apart by their lengths. The other rows try a single argument of 903 bytes and a list of 61
    // arguments.
    const std::vector<std::vector<std::string>> cases = {
        {"tslw"},
        {"tslw", "my \"odd\" name.txt", "tab\there", "line\nfeed", "", "-u"},
        {"tslw", std::string(899, 'x') + "tail"},
        many,
    };
    for (const auto& args : cases) {
        const std::vector<std::uint8_t> payload = Payload(Encode("/some folder", args));
        CommandLine line;
        ASSERT_TRUE(line.Decode(payload.data(), payload.size())) << args.size();
        EXPECT_STREQ(line.Folder(), "/some folder");
        EXPECT_EQ(Strings(line), args);
    }
}

TEST(HandOffTest, ACommandLinePastTheBoundIsRefusedNotCut)
{
    // The two halves fill the bound by themselves, so the folder, the count, the lengths and the
    // NULs push the record past it.
    const std::string half(kMaxRecordPayload / 2, 'n');
    const char* argv[] = {"tslw", half.c_str(), half.c_str()};
    GrowBuffer out;
    EXPECT_EQ(EncodeCommandLine("/d", 3, argv, &out), EncodeResult::kTooLong);
    // A refused command line leaves the buffer empty, so no part of a record can be sent by
    // mistake.
    EXPECT_EQ(out.Size(), 0u);
    // Just under the bound goes whole.
    const std::string most(kMaxRecordPayload - 4 - 3 - 4 - 4 - 5 - 4 - 1, 'n');
    const char* fits[] = {"tslw", most.c_str()};
    ASSERT_EQ(EncodeCommandLine("/d", 2, fits, &out), EncodeResult::kOk);
    // The 25 bytes taken off are the folder's length and text (4 + 3), the count (4), the first
    // argument (4 + 5) and the second one's length and NUL (4 + 1). The payload therefore lands
    // exactly on the bound, which is still allowed.
    EXPECT_EQ(out.Size(), kHeaderSize + kMaxRecordPayload);
}

TEST(HandOffTest, APayloadThatIsNotExactlyRightIsRefused)
{
    // The length has to be given, since a string made from "\0" alone would stop at the NUL and be
    // empty.
    const std::string nul("\0", 1);
    const std::vector<std::uint8_t> good = RawPayload(std::string("/d") + nul, 1, {std::string("tslw") + nul});
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    const struct {
        const char* what;
        std::vector<std::uint8_t> payload;
    } cases[] = {
        {"empty", {}},
        {"short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"a byte past the last string", longer},
        {"no terminating NUL", RawPayload(std::string("/d") + nul, 1, {"tslw"})},
        {"folder without NUL", RawPayload("/d", 1, {std::string("tslw") + nul})},
        {"NUL inside a string", RawPayload(std::string("/d") + nul, 1, {std::string("ts") + nul + "w" + nul})},
        {"relative folder", RawPayload(std::string("d") + nul, 1, {std::string("tslw") + nul})},
        {"no arguments", RawPayload(std::string("/d") + nul, 0, {})},
        {"more strings counted than sent", RawPayload(std::string("/d") + nul, 2, {std::string("tslw") + nul})},
        {"huge count", RawPayload(std::string("/d") + nul, 0xFFFFFFFFu, {std::string("tslw") + nul})},
        {"zero-length string", RawPayload(std::string("/d") + nul, 1, {""})},
    };
    // One object is used for all payloads and is filled by a good one first, so a Count of 0 shows
    // that a failed Decode clears what was there before.
    CommandLine line;
    ASSERT_TRUE(line.Decode(good.data(), good.size()));
    for (const auto& c : cases) {
        EXPECT_FALSE(line.Decode(c.payload.data(), c.payload.size())) << c.what;
        EXPECT_EQ(line.Count(), 0) << c.what;
    }
}

TEST(HandOffTest, AStartsTokenTravelsAfterTheArgumentsOnlyWhenItIsSound)
{
    const char* argv[] = {"tslw", "a.txt"};
    // kMaxTokenSize does not count the NUL: a token of exactly this size arrives, and one byte
    // more is too long.
    const std::string longest(kMaxTokenSize, 't');
    // An unsound token is left out by the sender and the command line still goes, because the
    // files to open matter more than the token. The receiver is stricter and refuses the whole
    // payload for the same faults.
    const struct {
        const char* what;
        TokenKind kind;
        std::string token;
        TokenKind arrives;
    } sent[] = {
        {"a startup id", TokenKind::kStartupId, "host-12_TIME345", TokenKind::kStartupId},
        {"an activation token", TokenKind::kActivation, longest, TokenKind::kActivation},
        {"no token", TokenKind::kNone, "", TokenKind::kNone},
        {"a token too long", TokenKind::kActivation, longest + "t", TokenKind::kNone},
        {"a token with a space", TokenKind::kStartupId, "a b", TokenKind::kNone},
        {"a token with a new line", TokenKind::kStartupId, "a\nb", TokenKind::kNone},
    };
    for (const auto& c : sent) {
        GrowBuffer out;
        ASSERT_EQ(EncodeCommandLine("/d", 2, argv, &out, c.kind, c.token.c_str()), EncodeResult::kOk) << c.what;
        const std::vector<std::uint8_t> payload = Payload(std::vector<std::uint8_t>(out.Data(), out.Data() + out.Size()));
        CommandLine line;
        ASSERT_TRUE(line.Decode(payload.data(), payload.size())) << c.what;
        EXPECT_EQ(Strings(line), (std::vector<std::string>{"tslw", "a.txt"})) << c.what;
        EXPECT_EQ(line.TokenKindOf(), c.arrives) << c.what;
        EXPECT_EQ(std::string(line.Token()), c.arrives == TokenKind::kNone ? "" : c.token) << c.what;
    }

    const std::string nul("\0", 1);
    // Appends the token part by hand after a sound command line: the kind, the length, then the
    // bytes as given, with the NUL left to the caller.
    auto with_token = [&](std::uint32_t kind, const std::string& token) {
        std::vector<std::uint8_t> payload = RawPayload(std::string("/d") + nul, 1, {std::string("tslw") + nul});
        PutLe32(&payload, kind);
        PutLe32(&payload, static_cast<std::uint32_t>(token.size()));
        payload.insert(payload.end(), token.begin(), token.end());
        return payload;
    };
    const std::vector<std::uint8_t> good = with_token(1, "id" + nul);
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    // The token part of the good payload is 4 + 4 + 3 = 11 bytes, so cutting 9 leaves two of the
    // four bytes of the kind. A payload may end right before the kind, which means no token, but
    // not inside it.
    const struct {
        const char* what;
        std::vector<std::uint8_t> payload;
    } refused[] = {
        {"an unknown token kind", with_token(3, "id" + nul)},
        {"a token kind of none", with_token(0, "id" + nul)},
        {"a token without its NUL", with_token(1, "id")},
        {"an empty token", with_token(1, nul)},
        {"a token with a control character", with_token(2, "i\td" + nul)},
        {"a token too long", with_token(2, std::string(kMaxTokenSize + 1, 't') + nul)},
        {"a byte past the token", longer},
        {"half a token kind", std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() - 9))},
    };
    CommandLine line;
    ASSERT_TRUE(line.Decode(good.data(), good.size()));
    EXPECT_STREQ(line.Token(), "id");
    // The good token "id" was decoded just before, so these checks also show that a refusal does
    // not leave an old token behind.
    for (const auto& c : refused) {
        EXPECT_FALSE(line.Decode(c.payload.data(), c.payload.size())) << c.what;
        EXPECT_EQ(line.TokenKindOf(), TokenKind::kNone) << c.what;
        EXPECT_STREQ(line.Token(), "") << c.what;
    }
}

TEST(HandOffTest, OnlyAWellFormedTakenAnswerCounts)
{
    std::uint8_t bytes[kAnswerSize];
    PutAnswer(bytes, Answer::kTaken);
    EXPECT_EQ(ReadAnswer(bytes), Answer::kTaken);
    PutAnswer(bytes, Answer::kRefused);
    EXPECT_EQ(ReadAnswer(bytes), Answer::kRefused);
    PutAnswer(bytes, Answer::kTaken);
    // PutHeader overwrites the header alone and the value after it still says taken, so the
    // refusal can come from nothing but the header. Here the length of 4 is right and the kind is
    // wrong; below it is the other way round.
    PutHeader(bytes, RecordKind::kCommandLine, 4);
    EXPECT_EQ(ReadAnswer(bytes), Answer::kRefused) << "wrong kind";
    PutAnswer(bytes, Answer::kTaken);
    PutHeader(bytes, RecordKind::kAnswer, 5);
    EXPECT_EQ(ReadAnswer(bytes), Answer::kRefused) << "wrong length";
    PutAnswer(bytes, Answer::kTaken);
    // This is the first byte of the value, behind a correct header; a number that is neither
    // answer reads as refused.
    bytes[kHeaderSize] = 2;
    EXPECT_EQ(ReadAnswer(bytes), Answer::kRefused) << "unknown value";
}

// Adds -u as a switch without a parameter, so the words after it are still names.
constexpr SwitchEntry kDesktopEntries[] = {
    {SwitchKind::kDefinition, 'u', "SingleWindow=1", nullptr, nullptr},
};

TEST(HandOffTest, NamesAndTheConfigFileAreMadeAbsoluteAgainstTheSendersFolder)
{
    // MakeAbsolute needs the switch tables to tell a name from a switch's parameter: in "-i 4" the
    // 4 belongs to -i and must not become /D/4.
    const SwitchList switches{kEditorSwitches, MakeSwitchTable(kDesktopEntries)};
    // The folder is put in front and nothing else changes, so "../up" becomes /D/../up and a
    // pattern keeps its star. The file of -c may be the next argument or be attached, with or
    // without a colon or equals sign. In the last row "--" is the file that -c takes, so it does
    // not end the switches.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> absolute;
    } cases[] = {
        {{"b.txt", "sub/*.c", "/abs/x", "-u", "../up"}, {"/D/b.txt", "/D/sub/*.c", "/abs/x", "-u", "/D/../up"}},
        {{"-c", "my.cfg", "-cother.cfg", "-c:third.cfg", "-C=/abs.cfg"},
         {"-c", "/D/my.cfg", "-c/D/other.cfg", "-c:/D/third.cfg", "-C=/abs.cfg"}},
        // Other parameters are not paths; "--" makes the rest names.
        {{"-i", "4", "-dKey=v", "--", "-x", "--"}, {"-i", "4", "-dKey=v", "--", "/D/-x", "/D/--"}},
        // A switch nobody takes stays as it is (the start refuses it); "-" is a name.
        {{"-q", "--version", "-"}, {"-q", "--version", "/D/-"}},
        {{"-c", "--", "n"}, {"-c", "/D/--", "/D/n"}},
    };
    for (const auto& c : cases) {
        // The program's own name comes first and stays as it is, although it looks like a relative
        // name.
        std::vector<std::string> args{"tslw"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::vector<std::uint8_t> payload = Payload(Encode("/D", args));
        CommandLine line;
        ASSERT_TRUE(line.Decode(payload.data(), payload.size()));
        ASSERT_TRUE(line.MakeAbsolute(switches));
        std::vector<std::string> expected{"tslw"};
        expected.insert(expected.end(), c.absolute.begin(), c.absolute.end());
        EXPECT_EQ(Strings(line), expected) << c.args[0];
    }
}

}  // namespace
}  // namespace tsl::handoff
