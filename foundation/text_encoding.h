// The process-wide choice of how a front end shows text: as UTF-8
// characters or as one glyph per byte. A text whose "TextEncoding" setting
// is "auto" follows it. A front end sets it once at start-up (tsl from the
// locale, tslw always UTF-8); without a front end (tests, benchmarks) it
// stays 8-bit.
#pragma once

namespace tsl {

// Whether the environment's locale (LC_ALL, LC_CTYPE, LANG: the first one
// set decides) names UTF-8.
bool LocaleIsUtf8();

// The front end's choice; false until a front end sets it.
bool FrontEndUsesUtf8();
void SetFrontEndUsesUtf8(bool utf8);

// Whether a "TextEncoding" value means UTF-8: "utf8" and "utf-8" do, "8bit"
// does not (letter case ignored), and anything else ("auto", empty, null)
// follows the front end's choice.
bool EncodingIsUtf8(const char* value);

}  // namespace tsl
