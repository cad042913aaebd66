// The process-wide choice of how a front end shows text: as UTF-8
// characters or as one glyph per byte. A text whose "TextEncoding" setting
// is "auto" follows it. A front end sets it once at start-up (tsl from the
// locale); without a front end (tests, benchmarks), and in tslw until its
// window draws UTF-8 cells, it stays 8-bit.
#pragma once

namespace tsl {

// Whether the environment's locale (LC_ALL, LC_CTYPE, LANG: the first one
// set decides) names UTF-8.
bool LocaleIsUtf8();

// The front end's choice; false until a front end sets it.
bool FrontEndUsesUtf8();
void SetFrontEndUsesUtf8(bool utf8);

}  // namespace tsl
