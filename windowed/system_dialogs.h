// The editor's side of the system dialogs, which a helper copy of tslw
// shows in a process of its own (started from the program file with the
// marker argument and a request number). Requests live in a table keyed by
// their number; the helper connects to the instance's socket, announces the
// number, gets the request and sends its results, which reach the caller's
// callback on the window thread. A helper that is not ready within
// kHelperReadyMs is ended and reported as not started; one that goes away
// before its last result is reported as not shown.
#pragma once

#include <cstddef>
#include <cstdint>

#include "windowed/dialog_records.h"

class QLocalSocket;

namespace tsl {

inline constexpr int kHelperReadyMs = 10000;

// What the user is told for kNotStarted and kNotShown.
inline constexpr char kNoHelperText[] = "Unable to create slave process for system dialog.";
inline constexpr char kNotShownText[] = "Unable to display system dialog.";

enum class DialogOutcome {
    kNotStarted,  // no helper could be started or it never became ready
    kNotShown,  // the helper went away or could not show the dialog
    kCancelled,
    kAccepted,  // `name` is the chosen file
};

// The text the user is told for an outcome, or nullptr for kCancelled and kAccepted.
inline const char* OutcomeProblem(DialogOutcome outcome)
{
    return outcome == DialogOutcome::kNotStarted ? kNoHelperText
        : outcome == DialogOutcome::kNotShown    ? kNotShownText
                                                 : nullptr;
}

struct DialogReply {
    DialogOutcome outcome = DialogOutcome::kNotShown;
    const char* name = "";  // full path, whole (the callback checks its length)
    bool more = false;  // another reply of the same request follows
    std::uint32_t pixel_size = 0;  // an accepted font's; `name` is its face
};

using DialogCallback = void (*)(void* context, const DialogReply& reply);

// Starts a helper for a dialog (window thread); the request's number, or 0
// when no helper could be started (this process serves no socket, or the
// start failed). The callback runs once per reply until one without more;
// never after CancelDialog.
[[nodiscard]] std::uint32_t RequestDialog(dialogs::DialogKind kind, const char* folder, DialogCallback callback,
                                          void* context);
// The same for the font dialog, starting at the face and pixel size.
[[nodiscard]] std::uint32_t RequestFontDialog(const char* face, std::uint32_t pixel_size, DialogCallback callback,
                                              void* context);
// Asks the request's helper to bring its dialog forward (best effort: a
// helper not yet ready is not asked); false when no such request waits.
bool RaiseDialog(std::uint32_t number);
// Ends the request's helper without calling back (a closing view).
void CancelDialog(std::uint32_t number);

// Set by the instance once its socket serves.
void SetDialogsServed(bool served);
// The instance hands over a helper's connection whose ready record named
// `number`; false (the caller closes it) when no such request waits.
[[nodiscard]] bool AdoptHelper(QLocalSocket* socket, std::uint32_t number);
// Requests not yet finished (for tests).
std::size_t PendingDialogs();
// Test seam: the program started as the helper (null: this program's own
// file, with the marker argument) and the ready bound.
void SetHelperProgram(const char* program, int ready_ms);

}  // namespace tsl
