// The records between the editor and a dialog helper (framed as in
// hand_off.h). A helper announces itself with its request number; the
// editor sends the request; the helper sends one result per chosen file
// (more set on all but the last) or one result when nothing was chosen.
// No record carries a pointer: the editor keeps its callbacks in a table
// keyed by request number. Every field is checked on receipt.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/heap.h"

namespace tsl::dialogs {

enum class DialogKind : std::uint32_t {
    kOpen = 1,  // one or more existing files
    kSaveAs = 2,  // one name, existing or not; the editor asks about replacing
    kFont = 3,  // a fixed-pitch face and its pixel size
};

// The largest pixel size a font request or answer may carry.
inline constexpr std::uint32_t kMaxFontPixels = 1000;

enum class DialogResult : std::uint32_t {
    kNone = 0,  // no dialog ran
    kCancelled = 1,
    kAccepted = 2,
};

struct Request {
    std::uint32_t number = 0;
    DialogKind kind = DialogKind::kOpen;
    const char* folder = "";  // where the dialog starts (empty: anywhere)
    const char* filters = "";  // name filters, ";;" between them
    // The current font (font requests only; empty and 0 for the others).
    const char* face = "";
    std::uint32_t pixel_size = 0;  // 1 to kMaxFontPixels for a font request
};

struct Result {
    std::uint32_t number = 0;
    DialogKind kind = DialogKind::kOpen;
    bool shown = false;  // the dialog was shown
    DialogResult result = DialogResult::kNone;
    bool more = false;  // another result of the same choice follows
    const char* name = "";  // the chosen file's full path, or the chosen face (accepted only)
    std::uint32_t pixel_size = 0;  // the chosen font's (an accepted font only: 1 to kMaxFontPixels)
};

// Whole records (header and payload) into `out`; false when memory is short
// or a string passes the record's bound.
[[nodiscard]] bool EncodeReady(std::uint32_t number, GrowBuffer* out);
[[nodiscard]] bool EncodeRequest(const Request& request, GrowBuffer* out);
[[nodiscard]] bool EncodeResult(const Result& result, GrowBuffer* out);

// Payload readers: false unless every field is valid and the payload ends
// exactly after the last. Strings point into the payload.
[[nodiscard]] bool DecodeReady(const std::uint8_t* payload, std::size_t length, std::uint32_t* number);
[[nodiscard]] bool DecodeRequest(const std::uint8_t* payload, std::size_t length, Request* request);
[[nodiscard]] bool DecodeResult(const std::uint8_t* payload, std::size_t length, Result* result);

// Asks a helper to bring its dialog forward (the record kDialogRaise).
[[nodiscard]] bool EncodeRaise(std::uint32_t number, GrowBuffer* out);
[[nodiscard]] bool DecodeRaise(const std::uint8_t* payload, std::size_t length, std::uint32_t* number);

// The helper's marker argument: the marker followed by a request number.
inline constexpr char kHelperMarker[] = "--\\.slave><master.\\=";
// The request number of a marker argument; 0 unless it is the marker and a
// decimal number from 1 to 2^32 - 1, and nothing else.
std::uint32_t HelperRequestNumber(const char* argument);

// The file filters of the open and save dialogs.
extern const char kFileFilters[];

}  // namespace tsl::dialogs
