// The Qt view's boxes and dialogs: messages and questions, the file
// dialogs, Find and Goto Line, Command Progress, the status popup and About.
// None runs a nested event loop: each is opened with open() or show() on
// the window thread, and a core thread that needs the answer waits for it
// with the run token given up.

#include <cassert>
#include <cstring>
#include <new>

#include "config/startup.h"
#include "editor/dialog_models.h"
#include "foundation/path.h"
#include "foundation/progress.h"
#include "foundation/run_token.h"
#include "foundation/strings.h"
#include "windowed/qt_view.h"
#include "windowed/text_window.h"
#include "windowed/window_thread.h"

namespace tsl {
namespace {

constexpr char kNameTooLongText[] = "File name too long.";

// The folder of a chosen file, without a trailing "/" unless only the root
// is left; unchanged when the name has no folder.
void LastDirectoryOf(const char* name, char* folder, std::size_t size)
{
    PathParts parts;
    if (!SplitPath(name, &parts) || parts.directory_end == 0 || parts.directory_end >= size)
        return;
    std::size_t length = parts.directory_end;
    if (length > 1)
        --length;
    std::memcpy(folder, name, length);
    folder[length] = '\0';
}

}  // namespace

// What a Save As caller waits for: the proposed name, and the answer and
// the chosen name the window thread stores before it wakes the caller.
struct QtView::BoxFrame {
    QtView* view;
    const char* text;  // the proposed name
    ThreadRecord* waiter;
    bool done;
    Answer answer;
    char* name;  // the chosen name goes here
    std::size_t name_size;
};

void QtView::OpenBox(void* argument)
{
    BoxFrame* frame = static_cast<BoxFrame*>(argument);
    QtView* view = frame->view;
    // A helper process shows the dialog; the caller waits for its reply.
    if (view->closing_ || !view->window_ || view->save_request_ || !frame->waiter) {
        frame->done = true;
        frame->answer = Answer::kNone;
        return;
    }
    view->save_request_ = RequestDialog(dialogs::DialogKind::kSaveAs, view->last_directory_, SaveReply, view);
    if (!view->save_request_) {
        frame->done = true;
        frame->answer = Answer::kCancel;
        view->ShowError(nullptr, kNoHelperText);
        return;
    }
    view->save_frame_ = frame;
}

void QtView::SaveReply(void* context, const DialogReply& reply)
{
    QtView* view = static_cast<QtView*>(context);
    view->save_request_ = 0;
    BoxFrame* waiting = view->save_frame_;
    view->save_frame_ = nullptr;
    if (!waiting)
        return;
    waiting->answer = Answer::kCancel;
    const char* problem = OutcomeProblem(reply.outcome);
    if (reply.outcome == DialogOutcome::kAccepted) {
        if (std::strlen(reply.name) >= waiting->name_size) {
            problem = kNameTooLongText;  // never cut into another name
        } else {
            BoundedCopy(waiting->name, waiting->name_size, reply.name);
            LastDirectoryOf(reply.name, view->last_directory_, sizeof view->last_directory_);
            waiting->answer = Answer::kYes;
        }
    }
    waiting->done = true;
    Wake(waiting->waiter);
    if (problem && !view->closing_)
        view->ShowError(nullptr, problem);
}

void QtView::EndBox(Answer answer)
{
    // A pending Save As ends with the answer, and its helper goes.
    CancelDialog(save_request_);
    save_request_ = 0;
    if (BoxFrame* waiting = save_frame_) {
        save_frame_ = nullptr;
        waiting->answer = answer;
        waiting->done = true;
        Wake(waiting->waiter);
    }
    // Every caller waiting for a message or a question sees the cancel.
    if (MessageDialog* box = messages_.data())
        box->CancelAll();
}

MessageDialog* QtView::MessageBoxOf()
{
    if (!messages_ && window_ && !closing_)
        messages_ = new (std::nothrow) MessageDialog(window_, Title());
    return messages_.data();
}

namespace {

// A caller's message on its way to the window thread.
struct MessageFrame {
    QtView* view;
    MessageRecord* record;
};

}  // namespace

void QtView::EnqueueMessage(void* argument)
{
    MessageFrame* frame = static_cast<MessageFrame*>(argument);
    MessageRecord* record = frame->record;
    MessageDialog* box = frame->view->closing_ ? nullptr : frame->view->MessageBoxOf();
    if (box) {
        box->Enqueue(record);
        return;
    }
    record->answer = Answer::kCancel;
    record->answered = true;
    Wake(record->waiter);
}

Answer QtView::RunBox(const char* title, const char* text, bool question, Answer default_answer)
{
    if (closing_)
        return Answer::kNone;
    if (OnWindowThread()) {
        // The window thread cannot wait for an answer: a question asked here
        // would have to be answered unseen, and Yes could save or overwrite
        // what the user never agreed to, so it is cancelled. A message is
        // shown and the call returns.
        assert(!question && "a question cannot be asked on the window thread");
        if (question)
            return Answer::kCancel;
        if (MessageDialog* box = MessageBoxOf())
            box->Inform(title ? title : Title(), text);
        return Answer::kYes;
    }
    MessageRecord record;
    record.question = question;
    record.default_answer = question ? default_answer : Answer::kYes;
    record.waiter = CurrentThreadRecord();
    BoundedCopy(record.title, sizeof record.title, title ? title : Title());
    BoundedCopy(record.text, sizeof record.text, text ? text : "");
    MessageFrame frame{this, &record};
    Ref<QtView> keep = Ref<QtView>::Share(this);
    if (!record.waiter || !RunOnWindowThread(EnqueueMessage, &frame))
        return Answer::kNone;
    progress::BeginWait();
    while (!record.answered)
        (void)Wait(kInfinite);
    progress::EndWait();
    return record.answer;
}

void QtView::ShowMessage(const char* title, const char* text) { (void)RunBox(title, text, false, Answer::kYes); }

void QtView::ShowError(const char* title, const char* text) { (void)RunBox(title, text, false, Answer::kYes); }

Answer QtView::Ask(const char* title, const char* text, Answer default_answer)
{
    return RunBox(title, text, true, default_answer);
}

Answer QtView::SaveAsDialog(char* buffer, std::size_t size)
{
    if (closing_ || !buffer || size == 0 || OnWindowThread())
        return Answer::kNone;
    BoxFrame frame{this, buffer, CurrentThreadRecord(), false, Answer::kCancel, buffer, size};
    Ref<QtView> keep = Ref<QtView>::Share(this);
    if (!frame.waiter || !CallOnWindowThread(OpenBox, &frame))
        return Answer::kNone;
    progress::BeginWait();
    while (!frame.done)
        (void)Wait(kInfinite);
    progress::EndWait();
    return frame.answer;
}

void QtView::OpenFileDialog()
{
    if (closing_)
        return;
    auto open = [this] {
        if (closing_ || !window_)
            return;
        // One Open per window: the helper's dialog comes forward.
        if (open_request_) {
            (void)RaiseDialog(open_request_);
            return;
        }
        open_request_ = RequestDialog(dialogs::DialogKind::kOpen, last_directory_, OpenReply, this);
        if (!open_request_)
            ShowError(nullptr, kNoHelperText);
    };
    if (OnWindowThread()) {
        open();
        return;
    }
    (void)CallOnWindowThread([](void* argument) { (*static_cast<decltype(open)*>(argument))(); }, &open);
}

void QtView::OpenReply(void* context, const DialogReply& reply)
{
    QtView* view = static_cast<QtView*>(context);
    if (!reply.more)
        view->open_request_ = 0;
    if (view->closing_ || !view->edit_view_)
        return;
    if (const char* problem = OutcomeProblem(reply.outcome)) {
        view->ShowError(nullptr, problem);
        return;
    }
    if (reply.outcome != DialogOutcome::kAccepted)
        return;
    // A name the editor cannot hold whole is refused, never cut into another.
    if (std::strlen(reply.name) >= kPathSize) {
        view->ShowError(nullptr, kNameTooLongText);
        return;
    }
    if (!reply.more)
        LastDirectoryOf(reply.name, view->last_directory_, sizeof view->last_directory_);
    view->edit_view_->OpenFile(reply.name);
}

// Runs `work` on the window thread and waits for it.
template <class Work>
static void OnWindowAndWait(Work& work)
{
    if (OnWindowThread()) {
        work();
        return;
    }
    (void)CallOnWindowThread([](void* argument) { (*static_cast<Work*>(argument))(); }, &work);
}

void QtView::FindDialog(const char* search, const char* replace, std::uint32_t options)
{
    if (closing_)
        return;
    auto open = [&] {
        if (closing_ || !window_)
            return;
        if (FindWindow* shown = find_.data()) {
            shown->raise();
            shown->activateWindow();
            return;
        }
        FindWindow* dialog = new (std::nothrow) FindWindow(window_, this, search, replace, options);
        if (!dialog)
            return;
        find_ = dialog;
        // Over the top-left of the text; the text moves out from under it.
        dialog->adjustSize();
        dialog->move(window_->Area()->viewport()->mapToGlobal(QPoint(0, 0)));
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    };
    OnWindowAndWait(open);
}

void QtView::GotoLineDialog(Line line)
{
    if (closing_)
        return;
    auto open = [&] {
        if (closing_ || !window_)
            return;
        if (GotoWindow* shown = goto_.data()) {
            shown->raise();
            shown->activateWindow();
            return;
        }
        GotoWindow* dialog = new (std::nothrow) GotoWindow(window_, this, line);
        if (!dialog)
            return;
        goto_ = dialog;
        dialog->adjustSize();
        const QRect frame = window_->frameGeometry();
        dialog->move(frame.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    };
    OnWindowAndWait(open);
}

void QtView::FindRequested(const char* search, const char* replace, std::uint32_t bits)
{
    if (!closing_ && edit_view_)
        edit_view_->Find(search, replace, bits);
}

void QtView::GotoRequested(Line line)
{
    if (!closing_ && edit_view_)
        edit_view_->GotoLine(line);
}

void QtView::FindPlaced()
{
    if (closing_ || !window_)
        return;
    FindWindow* dialog = find_.data();
    if (!dialog || !dialog->isVisible()) {
        SetDialogMargins(0, 0);
        return;
    }
    QWidget* viewport = window_->Area()->viewport();
    const QRect area(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    const DialogCover cover = CoverOf(dialog->frameGeometry(), area);
    SetDialogMargins(cover.top, cover.bottom);
}

void QtView::CloseDialogs()
{
    if (ProgressWindow* progress = progress_.data()) {
        progress->Detach();
        progress->hide();
    }
    if (StatusPopup* popup = popup_.data())
        popup->hide();
    if (FindWindow* find = find_.data()) {
        find->Detach();
        find->hide();
        find->deleteLater();
    }
    if (GotoWindow* go = goto_.data()) {
        go->Detach();
        go->hide();
        go->deleteLater();
    }
    find_ = nullptr;
    goto_ = nullptr;
}

bool QtView::MakeDialogs()
{
    progress_ = new (std::nothrow) ProgressWindow(window_, this, DialogClock());
    popup_ = new (std::nothrow) StatusPopup(window_, DialogClock());
    return progress_ && popup_;
}

void QtView::SetStatusText(const char* text)
{
    StatusPopup* popup = popup_.data();
    if (closing_ || !popup)
        return;
    popup->SetText(text);
    if (OnWindowThread()) {
        popup->Update();
        return;
    }
    if (popup_posted_)
        return;
    AddRef();
    if (RunOnWindowThread(PopupCall, this))
        popup_posted_ = true;
    else
        Release();
}

void QtView::PopupCall(void* argument)
{
    QtView* view = static_cast<QtView*>(argument);
    view->popup_posted_ = false;
    if (!view->closing_ && view->popup_)
        view->popup_->Update();
    view->Release();
}

void QtView::CheckStatusPopup()
{
    if (popup_)
        (void)popup_->Check();
}

void QtView::ProgressChanged(bool idle, std::uint64_t pending, std::uint64_t total, std::uint64_t position)
{
    ProgressWindow* window = progress_.data();
    if (closing_ || !window || !window->Store(idle, pending, total, position))
        return;
    if (OnWindowThread()) {
        window->Update();
        return;
    }
    if (progress_posted_)
        return;
    AddRef();
    if (RunOnWindowThread(ProgressCall, this))
        progress_posted_ = true;
    else
        Release();
}

void QtView::ProgressCall(void* argument)
{
    QtView* view = static_cast<QtView*>(argument);
    view->progress_posted_ = false;
    if (!view->closing_ && view->progress_)
        view->progress_->Update();
    view->Release();
}

void QtView::ShowCommandError(const char* name, const char* message)
{
    ShowError(name && name[0] ? name : nullptr, message ? message : "");
}

void QtView::ProgressCancelled() { CancelCommands(); }

void QtView::ProgressTicked()
{
    if (!closing_)
        FlushDirty();
}

void QtView::ShowAbout()
{
    if (closing_)
        return;
    bool shown = false;
    auto show = [&] { shown = ShowTextWindow(kAboutTitle, AboutText()); };
    OnWindowAndWait(show);
    if (!shown)
        ShowMessage(kAboutTitle, AboutText());
}

}  // namespace tsl
