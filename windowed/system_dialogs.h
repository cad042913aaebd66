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

enum class DialogOutcome {
    kNotStarted,  // no helper could be started or it never became ready
    kNotShown,  // the helper went away or could not show the dialog
    kCancelled,
    kAccepted,  // `name` is the chosen file
};

struct DialogReply {
    DialogOutcome outcome = DialogOutcome::kNotShown;
    const char* name = "";  // full path, whole (the callback checks its length)
    bool more = false;  // another reply of the same request follows
};

using DialogCallback = void (*)(void* context, const DialogReply& reply);

// Starts a helper for a dialog (window thread); the request's number, or 0
// when no helper could be started (this process serves no socket, or the
// start failed). The callback runs once per reply until one without more;
// never after CancelDialog.
[[nodiscard]] std::uint32_t RequestDialog(dialogs::DialogKind kind, const char* folder, DialogCallback callback,
                                          void* context);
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
