// The console view's boxes and dialogs: messages and questions, Open File,
// Save As, Find, Goto Line, the status popup, About, and the progress level.
#include "console/console_view.h"

#include <cstring>

#include "config/startup.h"
#include "console/file_dialog.h"
#include "console/find_dialog.h"
#include "console/goto_dialog.h"
#include "console/message_box.h"
#include "console/status_popup.h"
#include "console/text_screen.h"
#include "editor/dialog_models.h"
#include "foundation/progress.h"

namespace tsl {

// Puts up boxes and dialogs of two kinds. Messages, questions and Save As run inside the call,
// between progress::BeginWait and EndWait, and bring the view's window to the front before
// returning. Open File, Find and Goto Line stay open after the call, and asking for one again
// brings the open one forward; Open File reports back through OpenFileFinished. Both file dialogs
// start in last_directory_, which an accepted name updates. Once closing_ is set, no new box or
// dialog opens.
void ConsoleView::ShowAbout() { ShowMessage(kAboutTitle, AboutText()); }

void ConsoleView::ShowMessage(const char* title, const char* text)
{
    if (closing_)
        return;
    progress::BeginWait();
    (void)tsl::MessageBox(title ? title : Title(), text ? text : "");
    progress::EndWait();
    ToFront();
}

void ConsoleView::ShowError(const char* title, const char* text) { ShowMessage(title, text); }

Answer ConsoleView::Ask(const char* title, const char* text, Answer default_answer)
{
    // A closing view answers kCancel unasked, so no caller takes the silence for a Yes or a No.
    if (closing_)
        return Answer::kCancel;
    progress::BeginWait();
    // Any default other than kYes or kNo reaches the box as BoxAnswer::kNone.
    const BoxAnswer box_default = default_answer == Answer::kYes  ? BoxAnswer::kYes
                                  : default_answer == Answer::kNo ? BoxAnswer::kNo
                                                                  : BoxAnswer::kNone;
    // Keys typed after the command that asks are the answer's, in order.
    KeyStroke typed[EditView::kTypedAheadMax];
    const std::size_t count = edit_view_ ? edit_view_->TakeTypedAhead(typed, EditView::kTypedAheadMax) : 0;
    const BoxAnswer answer = QuestionBox(title ? title : Title(), text ? text : "", box_default, typed, count);
    progress::EndWait();
    ToFront();
    // Whatever is neither Yes nor No becomes kCancel, so callers never get kNone from here.
    return answer == BoxAnswer::kYes ? Answer::kYes : answer == BoxAnswer::kNo ? Answer::kNo : Answer::kCancel;
}

void ConsoleView::ToFront()
{
    if (!closing_ && window_ && !window_->IsClosed())
        window_->Activate();
}

void ConsoleView::OpenFileDialog()
{
    if (closing_)
        return;
    if (open_file_) {
        open_file_->BringForward();
        return;
    }
    open_file_ = FileDialog::Create(this, "Open File", last_directory_, kFileDialogTopmost | kFileDialogEmptyName);
    if (!open_file_)
        ShowError(nullptr, kLowMemoryText);
}

void ConsoleView::OpenFileFinished(FileDialog* dialog)
{
    // Only the dialog held in open_file_ may report; a second report from the same one finds the
    // slot empty and is ignored.
    if (!open_file_ || open_file_.Get() != dialog)
        return;
    // Moving the reference out frees the slot for a new Open File dialog, while `done` keeps this
    // one alive until its result and name are read.
    Ref<FileDialog> done = std::move(open_file_);
    if (closing_)
        return;
    ToFront();
    if (done->Result() == kFileDialogAccepted) {
        char name[kPathSize];
        done->FullName(name, sizeof name);
        if (name[0])
            UpdateLastDirectory(name);
        if (edit_view_)
            edit_view_->OpenFile(name);
    }
}

// `buffer` goes both ways: it brings the proposed name in and takes the chosen one out. kNone
// means that no choice was made: the view is closing, the buffer is unusable, or the dialog could
// not be made or run.
Answer ConsoleView::SaveAsDialog(char* buffer, std::size_t size)
{
    if (closing_ || !buffer || size == 0)
        return Answer::kNone;
    // Made for each call, so that it fits the terminal as it is now and
    // proposes the document's own name and folder.
    progress::BeginWait();
    Ref<FileDialog> dialog = FileDialog::Create(nullptr, "Save As", last_directory_, kFileDialogModal, buffer);
    int result = 0;
    if (dialog) {
        // The member is set only while RunModal runs; the local reference keeps the dialog alive
        // for Close.
        save_as_ = dialog;
        result = dialog->RunModal(buffer, size);
        save_as_.Reset();
        dialog->Close();
    } else {
        // ShowError has its own BeginWait and EndWait inside this pair, so the pairs must nest.
        ShowError(nullptr, kLowMemoryText);
    }
    progress::EndWait();
    ToFront();
    if (result == kFileDialogAccepted && buffer[0])
        UpdateLastDirectory(buffer);
    return result == kFileDialogAccepted    ? Answer::kYes
           : result == kFileDialogCancelled ? Answer::kCancel
                                            : Answer::kNone;
}

void ConsoleView::UpdateLastDirectory(const char* name)
{
    (void)LastFolderOf(name, last_directory_, sizeof last_directory_);  // false: the folder stays
}

void ConsoleView::FindDialog(const char* search, const char* replace, std::uint32_t options)
{
    if (closing_)
        return;
    // An open box keeps what it shows: the new search, replace and options are dropped.
    if (FindBox()) {
        FindBox()->BringForward();
        return;
    }
    if (!ConsoleFindDialog::Open(this, search, replace, options))
        ShowError(nullptr, kLowMemoryText);
}

void ConsoleView::GotoLineDialog(Line line)
{
    if (closing_)
        return;
    if (GotoBox()) {
        GotoBox()->BringForward();
        return;
    }
    if (!ConsoleGotoDialog::Open(this, line))
        ShowError(nullptr, kLowMemoryText);
}

void ConsoleView::SetStatusText(const char* text)
{
    if (!closing_ && Popup())
        Popup()->SetText(text ? text : "");
}

void ConsoleView::CancelCommands() { tracker_.Fail(); }

void ConsoleView::SetProgressLevel(std::uint64_t value)
{
    if (window_ && !closing_) {
        if (value)
            window_->Suspend();
        else {
            window_->Resume();
            RequestScreenUpdate(window_.Get());
        }
    }
    // The tracker gets the value even when the view is closing or has no window.
    tracker_.SetPendingValue(value);
    // Called after every command: the text it changed may have changed the
    // modified mark.
    UpdateStatusIfStale();
}

}  // namespace tsl
