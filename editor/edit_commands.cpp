// The editing and clipboard commands: each reads the cursor from the view,
// runs its operation on the text, and writes the cursor back.
#include "editor/edit_commands.h"

#include <algorithm>
#include <cstring>

#include "editor/edit_text.h"
#include "editor/edit_view.h"
#include "editor/editing.h"
#include "editor/front_end.h"
#include "text/unicode.h"

namespace tsl {

namespace {

// The begin-edit step: a merging command joins the undo step of the
// previous command when that one edited too. Only a command that really
// changed the text counts as an edit for the next one.
class Merge final : public EditMerge {
public:
    Merge(EditView* edit_view, EditText* text) : edit_view_(edit_view), text_(text) {}
    void BeginEdit() override
    {
        began_ = true;
        if (edit_view_->PreviousEdited())
            text_->MergeWithPrevious();
    }
    bool Began() const { return began_; }

private:
    EditView* edit_view_;
    EditText* text_;
    bool began_ = false;
};

using Operation = bool (*)(EditCall& call, const CommandContext& context);

// Runs one editing operation with the view's cursor. A refused change
// fails the command with a message (a cancelled one silently), so that
// commands typed ahead are flushed.
void Run(const CommandContext& context, Operation operation)
{
    EditText* text = context.text;
    if (text == nullptr)
        return;
    View* view = context.view;
    Merge merge(context.edit_view, text);
    EditCall call;
    call.text = text;
    call.state.mode = view->GetCursor(&call.state.cursor, &call.state.anchor);
    const CursorState before = call.state;
    // Another view of the same document may have shortened the text under
    // this view's cursor: edits start on lines that exist.
    const Line last = text->LineCount() - 1;
    call.state.cursor.line = std::min(call.state.cursor.line, last);
    call.state.anchor.line = std::min(call.state.anchor.line, last);
    call.overwrite = view->GetCaretShape() == kCaretOverwrite;
    call.merge = &merge;
    const std::uint64_t changes = text->ChangeCount();
    const bool ok = operation(call, context);
    if (merge.Began() && text->ChangeCount() != changes)
        context.edit_view->SetCurrentEdited();
    if (call.state != before)
        view->SetCursor(call.state.cursor, call.state.anchor, call.state.mode, call.follow);
    if (!ok && !progress::IsFailed())
        progress::ReportError(context.command->name, "The text could not be changed.");
}

bool InsertArgument(EditCall& call, const CommandContext& context)
{
    const char* arg = context.Arg(1);
    if (arg == nullptr || *arg == '\0')
        return true;
    return EditInsert(call, arg, std::strlen(arg));
}

bool OverwriteArgument(EditCall& call, const CommandContext& context)
{
    // Each byte of the argument's first line takes one column (a typed
    // character may arrive as several bytes); a line break never
    // overwrites anything.
    const char* arg = context.Arg(1);
    if (arg == nullptr)
        return true;
    const std::size_t length = FirstLineLength(arg, std::strlen(arg));
    if (call.text->IsUtf8()) {
        // In a UTF-8 text each character overwrites one unit.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(arg);
        for (std::size_t i = 0; i < length;) {
            std::uint32_t code;
            std::size_t n = unicode::Decode(bytes + i, length - i, &code);
            if (n == 0)
                n = 1;
            if (!EditOverwriteText(call, arg + i, n))
                return false;
            i += n;
        }
        return true;
    }
    for (std::size_t i = 0; i < length; ++i)
        if (!EditOverwrite(call, arg[i]))
            return false;
    return true;
}

template <bool (*Edit)(EditCall&)>
bool Plain(EditCall& call, const CommandContext&)
{
    return Edit(call);
}

template <bool (*Edit)(EditCall&, bool), bool kAppend>
bool Clipboard(EditCall& call, const CommandContext&)
{
    return Edit(call, kAppend);
}

}  // namespace

namespace commands {

void Insert(const CommandContext& context) { Run(context, InsertArgument); }
void Overwrite(const CommandContext& context) { Run(context, OverwriteArgument); }
void Delete(const CommandContext& context) { Run(context, Plain<EditDelete>); }
void Backspace(const CommandContext& context) { Run(context, Plain<EditBackspace>); }
void DeleteLine(const CommandContext& context) { Run(context, Plain<EditDeleteLine>); }
void DeleteWord(const CommandContext& context) { Run(context, Plain<EditDeleteWord>); }
void BackspaceWord(const CommandContext& context) { Run(context, Plain<EditBackspaceWord>); }
void DeleteStartOfLine(const CommandContext& context) { Run(context, Plain<EditDeleteStartOfLine>); }
void DeleteEndOfLine(const CommandContext& context) { Run(context, Plain<EditDeleteEndOfLine>); }
void NewLine(const CommandContext& context) { Run(context, Plain<EditNewLine>); }
void SplitLine(const CommandContext& context) { Run(context, Plain<EditSplitLine>); }
void Indent(const CommandContext& context) { Run(context, Plain<EditIndent>); }
void Unindent(const CommandContext& context) { Run(context, Plain<EditUnindent>); }
void Undo(const CommandContext& context) { Run(context, Plain<EditUndo>); }
void Redo(const CommandContext& context) { Run(context, Plain<EditRedo>); }
void Cut(const CommandContext& context) { Run(context, Clipboard<EditCut, false>); }
void CutAppend(const CommandContext& context) { Run(context, Clipboard<EditCut, true>); }
void Copy(const CommandContext& context) { Run(context, Clipboard<EditCopy, false>); }
void CopyAppend(const CommandContext& context) { Run(context, Clipboard<EditCopy, true>); }
void Paste(const CommandContext& context) { Run(context, Plain<EditPaste>); }

void Clip(const CommandContext& context)
{
    // Without an argument there is nothing to put on the clipboard.
    const char* arg = context.Arg(1);
    if (arg == nullptr)
        return;
    if (!ClipText(arg, std::strlen(arg)) && !progress::IsFailed())
        progress::ReportError(context.command->name, "The clipboard could not be written.");
}

}  // namespace commands

}  // namespace tsl
