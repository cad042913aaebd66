// The terminal's text decisions: the locale's character set and the
// sanitised title.
#include <gtest/gtest.h>

#include <string>

#include "console/terminal.h"
#include "tests/support/scoped_env.h"

namespace tsl {
namespace {

// The first of LC_ALL, LC_CTYPE and LANG that is set and not empty decides alone. With an empty
// LC_ALL and "fr_FR.ISO-8859-1" in LC_CTYPE the answer is false, although LANG names UTF-8.
TEST(TerminalText, LocaleDecidesUtf8LikeSetlocale)
{
    struct Case {
        const char* lc_all;
        const char* lc_ctype;
        const char* lang;
        bool utf8;
    } cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", true},
        {nullptr, nullptr, "de_DE.utf8", true},
        {nullptr, nullptr, "C", false},
        {nullptr, nullptr, nullptr, false},
        {nullptr, "C.UTF-8", "C", true},
        {"C", "C.UTF-8", "en_US.UTF-8", false},  // LC_ALL wins
        {"", "fr_FR.ISO-8859-1", "en_US.UTF-8", false},  // an empty one does not count
        {nullptr, nullptr, "en_US.UTF8", true},
        {nullptr, nullptr, "ja_JP.eucJP", false},
    };
    for (const Case& c : cases) {
        // The three guards last until the end of the loop body, so the call below sees this case's
        // values.
        test::ScopedEnv all("LC_ALL", c.lc_all), ctype("LC_CTYPE", c.lc_ctype), lang("LANG", c.lang);
        EXPECT_EQ(terminal::LocaleIsUtf8(), c.utf8) << (c.lang ? c.lang : "-");
    }
}

TEST(TerminalText, TitleKeepsOnlyPrintableGlyphs)
{
    struct Case {
        const char* text;
        bool utf8;
        const char* title;
    } cases[] = {
        {"main.cpp - tsl", true, "main.cpp - tsl"},
        {"a\x1b]0;evil\x07z", true, "a]0;evilz"},
        {"tab\there\r\nline\x7f", true, "tabhereline"},
        {"caf\x82", true, "caf\xC3\xA9"},  // code page 437 e acute
        {"caf\x82", false, "cafe"},
        {"\x9b" "2J", true, "\xC2\xA2" "2J"},  // an 8-bit CSI is a glyph
        {"\x9b" "2J", false, "c2J"},
        // Printable UTF-8 stays, non-printables go.
        {"caf\xC3\xA9 \xE4\xB8\xAD", true, "caf\xC3\xA9 \xE4\xB8\xAD"},
        {"a\xC2\x85" "b\xE2\x80\xAE" "c", true, "abc"},
        {nullptr, true, ""},
    };
    for (const Case& c : cases) {
        // kTitleMax does not count the terminating zero, hence one byte more.
        char out[terminal::kTitleMax + 1];
        terminal::SanitiseTitle(c.text, c.utf8, out, sizeof out);
        EXPECT_EQ(std::string(out), c.title);
    }
    // Capped, and never cut inside a glyph.
    std::string long_title(300, '\xB0');
    char out[terminal::kTitleMax + 1];
    const std::size_t n = terminal::SanitiseTitle(long_title.c_str(), true, out, sizeof out);
    EXPECT_LE(n, terminal::kTitleMax);
    // The byte 0xB0 is a shade glyph in code page 437 and takes three bytes in UTF-8. A length
    // that is a multiple of three shows that no glyph was cut, and the next check shows that no
    // further whole one would have fitted.
    EXPECT_EQ(n % 3, 0u);
    EXPECT_GT(n, terminal::kTitleMax - 3);
    std::string accents;
    for (int i = 0; i < 150; ++i)
        accents += "\xC3\xA9";
    const std::size_t m = terminal::SanitiseTitle(accents.c_str(), true, out, sizeof out);
    // 150 accents make 300 bytes, two for each glyph. The title can fill the limit exactly only
    // while kTitleMax is even and at most 300.
    EXPECT_EQ(m, terminal::kTitleMax);
    EXPECT_EQ(std::string(out), accents.substr(0, terminal::kTitleMax));
}

}  // namespace
}  // namespace tsl
