// What the console's own dialogs (the modeless Find, Goto Line, Command
// Progress and status popup, and the file dialogs) need of the window they
// serve, so that they know that window only through this interface and the
// core's View, never the console view itself.
#pragma once

#include <cstdint>

#include "foundation/object.h"

namespace tsl {

class CommandTracker;
class EditView;
class FileDialog;
class ModelessDialog;
class TextWindow;
class View;

// The host's slots for its modeless dialogs, one of each kind at a time.
enum class DialogSlot { kFind, kGoto, kProgress, kPopup, kCount };

class DialogHost : public Interface {
public:
    // The slot of a kind: each dialog enters itself when made and empties
    // its slot when it goes (the host does not reference it).
    virtual ModelessDialog** Slot(DialogSlot slot) = 0;
    // The host's window, which the dialogs place themselves against.
    virtual TextWindow* HostWindow() = 0;
    // The view whose cursor, visible range, errors and commands the dialogs
    // use, and the EditView their results go to.
    virtual View* HostView() = 0;
    virtual EditView* HostEdit() = 0;
    // The document line shown on the top row of the host's window.
    virtual std::uint64_t FirstShownLine() = 0;
    // The tracker whose progress the progress dialog shows.
    virtual CommandTracker* HostTracker() = 0;
    // Lays the host out again (a dialog that covers rows came or went).
    virtual void LayOut() = 0;
    // Brings the host's window to the front and gives it the focus.
    virtual void ToFront() = 0;
    // The Open File dialog finished; the host reads its result.
    virtual void OpenFileFinished(FileDialog* dialog) = 0;

protected:
    ~DialogHost() = default;
};

}  // namespace tsl
