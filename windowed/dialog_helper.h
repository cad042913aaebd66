// The dialog helper: a copy of tslw started with the marker argument and a
// request number. It connects to the instance's socket, announces the
// number, takes the request, shows the dialog (Qt's own, not the
// desktop's), sends the results and ends. Anything else (no number, no
// instance, another user's socket, a bad request) ends it quietly with 0.
#pragma once

namespace tsl {

// True when the start's first argument begins with the marker: such a start
// is a helper attempt, never an editor.
bool IsHelperStart(int argc, char** argv);
// Runs the helper; the process's exit status (always 0).
int RunDialogHelper(int argc, char** argv);

}  // namespace tsl
