// Terminal input decoding: tables of byte strings and the events they give.
#include "console/input_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tsl {
namespace {

// Events as short texts: "K vk/flags/char", "M col,row ch/down flags",
// "P size begin/end text", "R kind mode value".
class Recorder final : public DecoderSink {
public:
    void Event(const ConsoleEvent& e) override
    {
        char text[64];
        if (e.kind == kConEventKey)
            std::snprintf(text, sizeof text, "K %02X/%X/%02X", e.key.virtual_key, e.key.state, e.key.character);
        else if (e.kind == kConEventMouse)
            std::snprintf(text, sizeof text, "M %d,%d %X/%X %X", e.mouse.column, e.mouse.row, e.mouse.changed,
                          e.mouse.down, e.mouse.state);
        else
            std::snprintf(text, sizeof text, "E %d", e.kind);
        events.push_back(text);
    }
    void Paste(const std::uint8_t* bytes, std::uint32_t size, bool begin, bool end) override
    {
        pasted.append(reinterpret_cast<const char*>(bytes), size);
        char text[64];
        std::snprintf(text, sizeof text, "P %u %d%d", size, begin ? 1 : 0, end ? 1 : 0);
        events.push_back(text);
    }
    void Reply(const TerminalReply& r) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "R %d %u %u", r.kind, r.mode, r.value);
        events.push_back(text);
    }
    std::string Joined() const
    {
        std::string all;
        for (const std::string& e : events)
            all += (all.empty() ? "" : " | ") + e;
        return all;
    }
    std::vector<std::string> events;
    std::string pasted;
};

struct Case {
    const char* bytes;
    const char* events;  // " | "-joined, as Recorder writes them
};

// Feeds each case whole, then byte by byte (every split point at once), and
// lets a pending Esc expire at the end.
void RunTable(const Case* cases, std::size_t count, bool releases_reported)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::string bytes = cases[i].bytes;
        for (int split = 0; split < 2; ++split) {
            Recorder recorder;
            InputDecoder decoder(&recorder);
            decoder.SetReleasesReported(releases_reported);
            if (split == 0) {
                decoder.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 1000);
            } else {
                for (char c : bytes) {
                    const std::uint8_t b = static_cast<std::uint8_t>(c);
                    decoder.Feed(&b, 1, 1000);
                }
            }
            if (decoder.Waiting())
                decoder.Expire(1100);
            EXPECT_EQ(recorder.Joined(), cases[i].events)
                << "case " << i << (split ? " byte by byte" : " whole");
        }
    }
}

TEST(InputDecoder, TypedBytes)
{
    static const Case cases[] = {
        {"a", "K 41/0/61"},
        {"A", "K 41/1/41"},
        {"7&", "K 37/0/37 | K 37/1/26"},
        {" ", "K 20/0/20"},
        {"[{", "K DB/0/5B | K DB/1/7B"},
        {"\x01", "K 41/2/00"},  // Ctrl+A
        {"\x03", "K 43/2/00"},  // Ctrl+C arrives as a key
        {"\x11\x13\x16\x0f\x1a", "K 51/2/00 | K 53/2/00 | K 56/2/00 | K 4F/2/00 | K 5A/2/00"},
        {"\x1c", "K DC/2/00"},  // Ctrl+backslash
        {"\x1d", "K DD/2/00"},
        {"\r", "K 0D/0/00"},
        {"\t", "K 09/0/00"},
        {"\n", "K 4A/2/00"},  // Ctrl+J
        {"\x7f", "K 08/0/00"},  // the erase byte is Backspace
        {"\x08", "K 08/2/00"},  // the other one is Ctrl+Backspace
        // A UTF-8 sequence is one key with its code point (kKeyUnicode);
        // what is not one goes byte by byte.
        {"\xc3\xa9", "K E7/8000/E9"},
        {"\xe4\xb8\xad", "K E7/8000/4E2D"},
        {"\xf0\x9f\x98\x80", "K E7/8000/1F600"},
        {"\xe9", "K E7/0/E9"},  // cut short: the byte when the wait expires
        {"\xc3" "a", "K E7/0/C3 | K 41/0/61"},
        {"\x80", "K E7/0/80"},
        {"\xc0\xaf", "K E7/0/C0 | K E7/0/AF"},  // overlong
        {"\xed\xa0\x80", "K E7/0/ED | K E7/0/A0 | K E7/0/80"},  // a surrogate
        {"\xc3\x1b[A", "K E7/0/C3 | K 26/0/00"},
    };
    RunTable(cases, sizeof cases / sizeof cases[0], true);

    Recorder recorder;
    InputDecoder decoder(&recorder);
    decoder.SetReleasesReported(true);
    const std::uint8_t nul = 0;
    decoder.Feed(&nul, 1, 0);
    EXPECT_EQ(recorder.Joined(), "K 20/2/00");  // Ctrl+Space
}

TEST(InputDecoder, EscAndAlt)
{
    static const Case cases[] = {
        {"\x1b", "K 1B/0/00"},
        {"\x1bx", "K 58/4/78"},  // Alt+x keeps its character
        {"\x1bX", "K 58/5/58"},
        {"\x1b\x7f", "K 08/4/00"},  // Alt+Backspace
        {"\x1b\x01", "K 41/6/00"},
        {"\x1b\x1b", "K 1B/0/00 | K 1B/0/00"},
        {"\x1b[", "K DB/4/5B"},  // Alt+[ once nothing follows
        {"\x1bO", "K 4F/5/4F"},
        {"\x1b\x1b[A", "K 26/4/00"},  // Alt with a cursor key
        {"\x1b\xc3\xa9", "K E7/8004/E9"},
        {"\x1bP\x1b_\x1b^", "K 50/5/50 | K BD/5/5F | K 36/5/5E"},  // no string replies are asked for
        {"\x1b]", "K DD/4/5D"},
    };
    RunTable(cases, sizeof cases / sizeof cases[0], true);
}

TEST(InputDecoder, LegacyAndModifiedKeys)
{
    static const Case cases[] = {
        {"\x1b[A\x1b[B\x1b[C\x1b[D", "K 26/0/00 | K 28/0/00 | K 27/0/00 | K 25/0/00"},
        {"\x1bOA\x1bOH\x1bOF", "K 26/0/00 | K 24/0/00 | K 23/0/00"},
        {"\x1b[H\x1b[F\x1b[1~\x1b[4~", "K 24/0/00 | K 23/0/00 | K 24/0/00 | K 23/0/00"},
        {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "K 2D/0/00 | K 2E/0/00 | K 21/0/00 | K 22/0/00"},
        {"\x1bOP\x1bOS\x1b[15~\x1b[24~", "K 70/0/00 | K 73/0/00 | K 74/0/00 | K 7B/0/00"},
        {"\x1b[[A\x1b[[E", "K 70/0/00 | K 74/0/00"},  // Linux console F1, F5
        {"\x1b[1;5C", "K 27/2/00"},  // Ctrl+Right
        {"\x1b[1;2A", "K 26/1/00"},
        {"\x1b[1;3D", "K 25/4/00"},
        {"\x1b[1;6H", "K 24/3/00"},
        {"\x1b[1;5P", "K 70/2/00"},
        {"\x1b[3;5~", "K 2E/2/00"},  // Ctrl+Delete
        {"\x1b[5;2~", "K 21/1/00"},
        {"\x1b[Z", "K 09/1/00"},  // Shift+Tab
        {"\x1b[E\x1bOE", "K 0C/0/00 | K 0C/0/00"},
        {"\x1bOp\x1bOy\x1bOM\x1bOk", "K 60/0/30 | K 69/0/39 | K 0D/0/00 | K 6B/0/2B"},
        {"\x1bO5A\x1bO2P", "K 26/2/00 | K 70/1/00"},  // old xterm: the modifier after SS3
        {"\x1b[3^\x1b[5@", "K 2E/2/00 | K 21/3/00"},  // rxvt
        {"\x1b[1;5u", ""},  // key 1 is nothing
        {"\x1b[99;5u", "K 43/2/00"},  // CSI u: Ctrl+C
        {"\x1b[27;5;99~", "K 43/2/00"},  // modifyOtherKeys
        {"\x1b[27;2;65~", "K 41/1/41"},
        {"\x1b[13;5u", "K 0D/2/00"},
        {"\x1b[27;6;44~", "K BC/3/00"},
        {"\x1b[5x\x1b[1;5Q", "K 71/2/00"},  // nothing known: dropped without keys
    };
    RunTable(cases, sizeof cases / sizeof cases[0], true);
}

TEST(InputDecoder, KittyKeys)
{
    static const Case cases[] = {
        {"\x1b[97u", "K 41/0/61"},
        {"\x1b[97;2;65u", "K 41/1/41"},  // text from the associated text
        {"\x1b[97:65;2u", "K 41/1/41"},  // shifted key without text
        {"\x1b[97;1:2u", "K 41/10/61"},  // repeat
        {"\x1b[97;1:3u", "K 41/8/00"},  // release
        {"\x1b[99;5u\x1b[99;5:3u", "K 43/2/00 | K 43/A/00"},
        {"\x1b[1089::99;5u", "K 43/2/00"},  // Cyrillic layout: the base key names it
        {"\x1b[1089::99;1;1089u", "K 43/8000/441"},
        {"\x1b[57441u\x1b[57441;2:3u", "K 10/0/00 | K 10/9/00"},  // lone Shift down, up
        {"\x1b[57442;5u\x1b[57443;3u", "K 11/2/00 | K 12/4/00"},
        {"\x1b[27u\x1b[13u\x1b[9u\x1b[127u", "K 1B/0/00 | K 0D/0/00 | K 09/0/00 | K 08/0/00"},
        {"\x1b[1;1:3A", "K 26/8/00"},  // release of a cursor key
        {"\x1b[3;1:2~", "K 2E/10/00"},
        {"\x1b[57399;129u", "K 60/80/30"},  // keypad 0 with Num Lock
        {"\x1b[57376u", "K 7C/0/00"},  // F13
        {"\x1b[233;1;233u", "K E7/8000/E9"},
        {"\x1b[120;3u", "K 58/4/78"},  // Alt+x
        {"\x1b[64;7;64u", "K 32/4000/40"},  // Ctrl+Alt with text: AltGr keeps it
        {"\x1b[57428u", ""},  // media keys mean nothing
    };
    RunTable(cases, sizeof cases / sizeof cases[0], true);
}

TEST(InputDecoder, MouseAndFocus)
{
    static const Case cases[] = {
        {"\x1b[<0;5;3M\x1b[<0;5;3m", "M 4,2 1/1 200 | M 4,2 1/0 8"},
        {"\x1b[<2;1;1M", "M 0,0 2/2 200"},  // terminal 2 is the right button
        {"\x1b[<1;1;1M", "M 0,0 4/4 200"},  // terminal 1 is the middle one
        {"\x1b[<0;1;1M\x1b[<32;2;1M\x1b[<32;3;1M", "M 0,0 1/1 200 | M 1,0 0/1 200 | M 2,0 0/1 200"},
        {"\x1b[<0;1;1M\x1b[<32;1;1M", "M 0,0 1/1 200"},  // no move, no change: dropped
        {"\x1b[<35;7;2M", "M 6,1 0/0 200"},  // motion without buttons
        {"\x1b[<64;3;3M\x1b[<65;3;3M", "M 2,2 0/0 400 | M 2,2 0/0 800"},
        {"\x1b[<20;1;1M", "M 0,0 1/1 203"},  // Control and Shift
        // Releasing left while right stays down: changed 1, down 2, no release
        // flag (1 is not greater than 2); the other way round it is set.
        {"\x1b[<0;1;1M\x1b[<2;1;1M\x1b[<0;1;1m", "M 0,0 1/1 200 | M 0,0 2/3 0 | M 0,0 1/2 0"},
        {"\x1b[<2;1;1M\x1b[<0;1;1M\x1b[<2;1;1m", "M 0,0 2/2 200 | M 0,0 1/3 0 | M 0,0 2/1 8"},
        {"\x1b[<0;4;4M\x1b[O", "M 3,3 1/1 200 | M -1,-1 1/0 8"},  // focus lost while held
        {"\x1b[I\x1b[O", ""},
        {"\x1b[M !!", "K 20/0/20 | K 31/1/21 | K 31/1/21"},  // X10 encoding is not understood
    };
    RunTable(cases, sizeof cases / sizeof cases[0], true);
}

TEST(InputDecoder, RepliesAreNeverKeys)
{
    static const Case cases[] = {
        {"\x1b[?31u", "R 0 0 31"},
        {"\x1b[?2026;2$y", "R 1 2026 2"},
        {"\x1b[?62;22c", "R 2 0 0"},
        {"\x1b]11;rgb:0000/0000/0000\x07x", "K 58/0/78"},
        {"\x1b]2;title\x1b\\x", "K 58/0/78"},
        {"\x1b[>1;2;3c", ""},
        {"\x1b[>4;2m", "R 3 4 2"},  // the modifyOtherKeys level
        {"\x1b[>4mx", "R 3 4 0 | K 58/0/78"},
        {"\x1b[>1;1mx", "K 58/0/78"},  // another resource: consumed
    };
    RunTable(cases, sizeof cases / sizeof cases[0], true);
}

TEST(InputDecoder, BoundsDropOverlongSequences)
{
    std::string long_csi = "\x1b[";
    long_csi += std::string(200, '1');
    long_csi += "Ax";
    std::string long_osc = "\x1b]0;";
    long_osc += std::string(InputDecoder::kMaxString + 10, 'q');
    Recorder recorder;
    InputDecoder decoder(&recorder);
    decoder.SetReleasesReported(true);
    decoder.Feed(reinterpret_cast<const std::uint8_t*>(long_csi.data()), long_csi.size(), 0);
    EXPECT_EQ(recorder.Joined(), "K 58/0/78");
    // An endless string is given up at the bound rather than swallowing keys.
    recorder.events.clear();
    decoder.Feed(reinterpret_cast<const std::uint8_t*>(long_osc.data()), long_osc.size(), 0);
    decoder.Feed(reinterpret_cast<const std::uint8_t*>("z"), 1, 0);
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.back(), "K 5A/0/7A");
    EXPECT_LT(recorder.events.size(), 20u);
}

TEST(InputDecoder, ReleasesAreSynthesisedWithoutReports)
{
    static const Case cases[] = {
        {"a", "K 41/0/61 | K 41/8/00"},
        {"\x1b[A", "K 26/0/00 | K 26/8/00"},
        {"\x1b", "K 1B/0/00 | K 1B/8/00"},
        {"\x03", "K 43/2/00 | K 43/A/00"},
    };
    RunTable(cases, sizeof cases / sizeof cases[0], false);
}

TEST(InputDecoder, DoubleClickSameButtonSameCellInTime)
{
    struct Click {
        const char* bytes;
        std::uint32_t time;
    };
    struct DoubleCase {
        std::vector<Click> clicks;
        std::vector<bool> doubled;  // per press
    } cases[] = {
        {{{"\x1b[<0;3;3M\x1b[<0;3;3m", 0}, {"\x1b[<0;3;3M\x1b[<0;3;3m", 300}}, {false, true}},
        {{{"\x1b[<0;3;3M\x1b[<0;3;3m", 0}, {"\x1b[<0;3;3M\x1b[<0;3;3m", 700}}, {false, false}},
        {{{"\x1b[<0;3;3M\x1b[<0;3;3m", 0}, {"\x1b[<0;4;3M\x1b[<0;4;3m", 100}}, {false, false}},
        {{{"\x1b[<0;3;3M\x1b[<0;3;3m", 0}, {"\x1b[<2;3;3M\x1b[<2;3;3m", 100}}, {false, false}},
        {{{"\x1b[<0;3;3M\x1b[<0;3;3m", 0},
          {"\x1b[<0;3;3M\x1b[<0;3;3m", 100},
          {"\x1b[<0;3;3M\x1b[<0;3;3m", 200}},
         {false, true, false}},
    };
    for (const DoubleCase& c : cases) {
        Recorder recorder;
        InputDecoder decoder(&recorder);
        std::vector<bool> doubled;
        for (const Click& click : c.clicks) {
            recorder.events.clear();
            decoder.Feed(reinterpret_cast<const std::uint8_t*>(click.bytes), std::strlen(click.bytes), click.time);
            ASSERT_EQ(recorder.events.size(), 2u);
            const std::string& press = recorder.events[0];
            const unsigned long flags = std::stoul(press.substr(press.rfind(' ') + 1), nullptr, 16);
            doubled.push_back((flags & kMouseDoubleClick) != 0);
        }
        EXPECT_EQ(doubled, c.doubled);
    }
}

TEST(InputDecoder, PasteIsOnePieceOfText)
{
    static const Case cases[] = {
        {"\x1b[200~hello\x1b[201~", "P 5 11"},
        {"\x1b[200~\x1b[201~", "P 0 11"},
        {"\x1b[200~a\rb\r\nc\nd\x1b[201~x", "P 7 11 | K 58/0/78"},
        {"\x1b[200~\x1b[A\x03\x1b[20x\x1b[201~", "P 9 11"},  // only the end bracket counts
        {"\x1b[200~\x1b", ""},  // an Esc inside a paste never times out as a key
    };
    RunTable(cases, sizeof cases / sizeof cases[0], true);

    Recorder recorder;
    InputDecoder decoder(&recorder);
    const char bytes[] = "\x1b[200~a\rb\r\nc\nd\x1b[A\x1b[20x\x1b[201~";
    for (const char* p = bytes; *p; ++p)
        decoder.Feed(reinterpret_cast<const std::uint8_t*>(p), 1, 0);
    EXPECT_EQ(recorder.pasted, "a\nb\nc\nd\x1b[A\x1b[20x");
    EXPECT_FALSE(decoder.InPaste());
}

TEST(InputDecoder, APasteWithoutItsEndEndsByTimeOrSize)
{
    struct OpenCase {
        const char* bytes;
        std::uint64_t max_paste;
        const char* pasted;
        const char* events;  // after the pause, then "x" typed
    };
    static const OpenCase cases[] = {
        {"\x1b[200~ab", InputDecoder::kMaxPaste, "ab", "P 2 11 | K 58/0/78"},
        {"\x1b[200;5~ab", InputDecoder::kMaxPaste, "ab", "P 2 11 | K 58/0/78"},
        {"\x1b[200~", InputDecoder::kMaxPaste, "", "P 0 11 | K 58/0/78"},
        // The start of an end bracket held back is text after all.
        {"\x1b[200~a\x1b[20", InputDecoder::kMaxPaste, "a\x1b[20", "P 5 11 | K 58/0/78"},
        // Past the limit the paste ends there and the rest are keys.
        {"\x1b[200~abcd\x03", 3, "abc", "P 3 11 | K 44/0/64 | K 43/2/00 | K 58/0/78"},
        {"\x1b[200~ab\x1b[201~", 3, "ab\x1b", "P 3 11 | K DB/0/5B | K 32/0/32 | K 30/0/30 | K 31/0/31 | K C0/1/7E | K 58/0/78"},
    };
    for (const OpenCase& c : cases) {
        for (int split = 0; split < 2; ++split) {
            Recorder recorder;
            InputDecoder decoder(&recorder);
            InputDecoder::Options options;
            options.max_paste = c.max_paste;
            decoder.SetOptions(options);
            decoder.SetReleasesReported(true);
            const std::string bytes = c.bytes;
            if (split == 0)
                decoder.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 1000);
            else
                for (char ch : bytes)
                    decoder.Feed(reinterpret_cast<const std::uint8_t*>(&ch), 1, 1000);
            if (decoder.ExpiryMs() != InputDecoder::kNoExpiry)
                decoder.Expire(1000 + decoder.ExpiryMs());
            EXPECT_FALSE(decoder.InPaste()) << c.bytes;
            decoder.Feed(reinterpret_cast<const std::uint8_t*>("x"), 1, 3000);
            EXPECT_EQ(recorder.pasted, c.pasted) << c.bytes << (split ? " byte by byte" : " whole");
            EXPECT_EQ(recorder.Joined(), c.events) << c.bytes << (split ? " byte by byte" : " whole");
        }
    }
    Recorder recorder;
    InputDecoder decoder(&recorder);
    decoder.Feed(reinterpret_cast<const std::uint8_t*>("\x1b[200~a"), 7, 0);
    EXPECT_EQ(decoder.ExpiryMs(), InputDecoder::kPasteTimeoutMs);  // the reader waits this long, no more
}

TEST(InputDecoder, LargePasteComesInBoundedPieces)
{
    std::string big = "\x1b[200~";
    std::string text;
    for (int i = 0; text.size() < 4 * kConPastePiece; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    big += text + "\x1b[201~";
    Recorder recorder;
    InputDecoder decoder(&recorder);
    // Reads of odd sizes, so CR LF pairs and the end bracket are split.
    for (std::size_t at = 0; at < big.size(); at += 4093)
        decoder.Feed(reinterpret_cast<const std::uint8_t*>(big.data()) + at,
                     std::min<std::size_t>(4093, big.size() - at), 0);
    std::string expected;
    for (char c : text)
        if (c != '\r')
            expected += c;
    EXPECT_EQ(recorder.pasted, expected);
    ASSERT_GE(recorder.events.size(), 4u);
    EXPECT_EQ(recorder.events.front().substr(recorder.events.front().size() - 2), "10");
    EXPECT_EQ(recorder.events.back().substr(recorder.events.back().size() - 2), "01");
    for (const std::string& e : recorder.events)
        EXPECT_LE(std::stoul(e.substr(2)), kConPastePiece);
}

TEST(InputDecoder, NonUtf8LocaleTextIsBytes)
{
    Recorder recorder;
    InputDecoder decoder(&recorder);
    InputDecoder::Options options;
    options.utf8 = false;
    decoder.SetOptions(options);
    decoder.SetReleasesReported(true);
    const char bytes[] = "\x1b[233;1;233u\x1b[1089;1;1089u";
    decoder.Feed(reinterpret_cast<const std::uint8_t*>(bytes), sizeof bytes - 1, 0);
    EXPECT_EQ(recorder.Joined(), "K E7/0/E9");  // a character outside the locale is not typed
}

TEST(InputDecoder, NonUtf8LocaleBytesStayBytes)
{
    Recorder recorder;
    InputDecoder decoder(&recorder);
    InputDecoder::Options options;
    options.utf8 = false;
    decoder.SetOptions(options);
    decoder.SetReleasesReported(true);
    const char bytes[] = "\xc3\xa9\xe9";
    decoder.Feed(reinterpret_cast<const std::uint8_t*>(bytes), sizeof bytes - 1, 0);
    EXPECT_EQ(recorder.Joined(), "K E7/0/C3 | K E7/0/A9 | K E7/0/E9");
}

TEST(InputDecoder, PastePiecesNeverEndInsideACharacter)
{
    for (const bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "utf8" : "8bit");
        Recorder recorder;
        InputDecoder decoder(&recorder);
        InputDecoder::Options options;
        options.utf8 = utf8;
        decoder.SetOptions(options);
        // 中 on the bytes 65,535 to 65,537 of the text.
        const std::string text = std::string(kConPastePiece - 1, 'a') + "\xe4\xb8\xad" + "b";
        const std::string bytes = "\x1b[200~" + text + "\x1b[201~";
        decoder.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 0);
        EXPECT_EQ(recorder.pasted, text);
        ASSERT_EQ(recorder.events.size(), 2u);
        EXPECT_EQ(recorder.events[0], utf8 ? "P 65535 10" : "P 65536 10");
    }
}

TEST(InputDecoder, EraseByteFollowsTheTerminal)
{
    Recorder recorder;
    InputDecoder decoder(&recorder);
    InputDecoder::Options options;
    options.erase_byte = 0x08;
    decoder.SetOptions(options);
    decoder.SetReleasesReported(true);
    decoder.Feed(reinterpret_cast<const std::uint8_t*>("\x08\x7f"), 2, 0);
    EXPECT_EQ(recorder.Joined(), "K 08/0/00 | K 08/2/00");
}

}  // namespace
}  // namespace tsl
