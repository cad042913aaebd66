// What the text-changing commands do with the cursor and the selection: each
// operation works on the text through its EditText operations and leaves the
// new cursor state in the call, for the handler to hand to the view.
//
// Every operation returns false when the text refused a change (out of
// memory, a broken undo history, a cancelled command); the handler then
// fails the command, so that commands typed ahead are not run on a half-done
// change. The text keeps what the failed operation completed or restored.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/selection.h"
#include "foundation/units.h"

namespace tsl {

class EditText;

// The begin-edit step of the command machinery: called by the operations
// that merge with a previous edit into one undo step, before they change
// anything.
class EditMerge {
public:
    virtual void BeginEdit() = 0;

protected:
    ~EditMerge() = default;
};

struct EditCall {
    EditText* text = nullptr;
    CursorState state;       // in: before the command; out: after it
    bool overwrite = false;  // the caret is in overwrite mode (shape 2)
    EditMerge* merge = nullptr;  // may be null
    // Whether the view follows the new cursor (SetCursor's follow).
    bool follow = true;
};

// Where the cursor stands after `length` bytes of `text` typed at (line,
// column): line feeds start a new line (a carriage return right before one
// belongs to it), tabs go to the next stop of `tab_size`, every other byte
// takes one column.
Position PositionAfter(Position at, const char* text, std::size_t length,
                       std::uint32_t tab_size);
// Bytes of `text` before its first carriage return, line feed or NUL.
std::size_t FirstLineLength(const char* text, std::size_t length);

// The editing commands. `text`/`length` are the command's argument.
bool EditInsert(EditCall& call, const char* text, std::size_t length);
bool EditOverwrite(EditCall& call, char c);
// Overwrite with one character of `length` bytes (a UTF-8 text's unit).
bool EditOverwriteText(EditCall& call, const char* text, std::size_t length);
bool EditDelete(EditCall& call);
bool EditBackspace(EditCall& call);
bool EditDeleteLine(EditCall& call);
bool EditDeleteEndOfLine(EditCall& call);
bool EditDeleteStartOfLine(EditCall& call);
bool EditDeleteWord(EditCall& call);
bool EditBackspaceWord(EditCall& call);
bool EditSplitLine(EditCall& call);
bool EditNewLine(EditCall& call);
bool EditIndent(EditCall& call);
bool EditUnindent(EditCall& call);
// Undo and Redo; the cursor goes back to the step's checkpoint when
// something was applied.
bool EditUndo(EditCall& call);
bool EditRedo(EditCall& call);

// Clipboard commands.
bool EditCut(EditCall& call, bool append);
bool EditCopy(EditCall& call, bool append);
bool EditPaste(EditCall& call);
// Puts `length` bytes on the clipboard as stream text.
bool ClipText(const char* text, std::size_t length);

// Longest clipboard line pasted into a line or column selection.
inline constexpr std::size_t kPasteLineLimit = 299;

}  // namespace tsl
