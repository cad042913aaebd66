// The Qt view's boxes and dialogs: message and question boxes, the file
// dialogs, the status popup and About. None runs a nested event loop: each
// is opened with open() or show() on the window thread, and a core thread
// that needs the answer waits for it with the run token given up.
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstring>
#include <new>

#include "config/startup.h"
#include "editor/dialog_models.h"
#include "foundation/path.h"
#include "foundation/progress.h"
#include "foundation/run_token.h"
#include "foundation/strings.h"
#include "windowed/qt_view.h"
#include "windowed/window_thread.h"

namespace tsl {
namespace {

constexpr int kPopupMs = 4000;

QString Text(const char* text) { return QString::fromUtf8(text ? text : ""); }

constexpr char kNoHelperText[] = "Unable to create slave process for system dialog.";
constexpr char kNotShownText[] = "Unable to display system dialog.";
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

// What a caller waits for: the kind of box, its texts, and the answer the
// window thread stores before it wakes the caller.
struct QtView::BoxFrame {
    enum class Kind { kMessage, kQuestion, kSaveAs };
    QtView* view;
    Kind kind;
    const char* title;
    const char* text;  // the message; the proposed name for kSaveAs
    Answer default_answer;
    ThreadRecord* waiter;  // none: nobody waits (a box opened on the window thread)
    bool done;
    Answer answer;
    char* name;  // kSaveAs: the chosen name goes here
    std::size_t name_size;
};

void QtView::OpenBox(void* argument)
{
    BoxFrame* frame = static_cast<BoxFrame*>(argument);
    QtView* view = frame->view;
    if (view->closing_ || !view->window_ || view->box_ || view->file_dialog_) {
        frame->done = true;
        frame->answer = Answer::kNone;
        return;
    }
    const QString title = Text(frame->title ? frame->title : Title());
    if (frame->kind == BoxFrame::Kind::kSaveAs) {
        // A helper process shows the dialog; the caller waits for its reply.
        if (view->save_request_ || !frame->waiter) {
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
        return;
    }
    QMessageBox* box = new (std::nothrow) QMessageBox(view->window_);
    if (!box) {
        frame->done = true;
        frame->answer = Answer::kNone;
        return;
    }
    box->setWindowTitle(title);
    box->setText(Text(frame->text));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    if (frame->kind == BoxFrame::Kind::kQuestion) {
        box->setIcon(QMessageBox::Question);
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box->setDefaultButton(frame->default_answer == Answer::kYes  ? QMessageBox::Yes
                              : frame->default_answer == Answer::kNo ? QMessageBox::No
                                                                     : QMessageBox::Cancel);
        box->setEscapeButton(QMessageBox::Cancel);
    } else {
        box->setIcon(QMessageBox::Information);
        box->setStandardButtons(QMessageBox::Ok);
    }
    QObject::connect(box, &QMessageBox::finished, view->window_, [view, box](int) {
        if (view->box_ != box)
            return;
        const QMessageBox::StandardButton button = box->standardButton(box->clickedButton());
        view->box_ = nullptr;
        BoxFrame* waiting = view->box_frame_;
        view->box_frame_ = nullptr;
        if (!waiting)
            return;
        waiting->answer = button == QMessageBox::Yes  ? Answer::kYes
                          : button == QMessageBox::No ? Answer::kNo
                          : button == QMessageBox::Ok ? Answer::kYes
                                                      : Answer::kCancel;
        waiting->done = true;
        Wake(waiting->waiter);
    });
    view->box_ = box;
    view->box_frame_ = frame->waiter ? frame : nullptr;
    box->open();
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
    const char* problem = nullptr;
    if (reply.outcome == DialogOutcome::kNotStarted)
        problem = kNoHelperText;
    else if (reply.outcome == DialogOutcome::kNotShown)
        problem = kNotShownText;
    else if (reply.outcome == DialogOutcome::kAccepted && std::strlen(reply.name) >= waiting->name_size)
        problem = kNameTooLongText;  // never cut into another name
    else if (reply.outcome == DialogOutcome::kAccepted) {
        BoundedCopy(waiting->name, waiting->name_size, reply.name);
        LastDirectoryOf(reply.name, view->last_directory_, sizeof view->last_directory_);
        waiting->answer = Answer::kYes;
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
    if (BoxFrame* waiting = box_frame_) {
        box_frame_ = nullptr;
        waiting->answer = answer;
        waiting->done = true;
        Wake(waiting->waiter);
    }
    if (QMessageBox* box = box_.data()) {
        box_ = nullptr;
        box->close();
    }
    if (QFileDialog* dialog = file_dialog_.data()) {
        file_dialog_ = nullptr;
        dialog->close();
    }
}

Answer QtView::RunBox(const char* title, const char* text, bool question, Answer default_answer)
{
    if (closing_)
        return Answer::kNone;
    BoxFrame frame{this, question ? BoxFrame::Kind::kQuestion : BoxFrame::Kind::kMessage,
                   title, text, default_answer, nullptr, false, Answer::kCancel, nullptr, 0};
    if (OnWindowThread()) {
        // The window thread never waits in a loop of its own: a message is
        // shown and the call returns; a question cannot be answered here.
        if (question)
            return Answer::kNone;
        OpenBox(&frame);
        return Answer::kYes;
    }
    frame.waiter = CurrentThreadRecord();
    Ref<QtView> keep = Ref<QtView>::Share(this);
    if (!frame.waiter || !CallOnWindowThread(OpenBox, &frame))
        return Answer::kNone;
    progress::BeginWait();
    while (!frame.done)
        (void)Wait(kInfinite);
    progress::EndWait();
    return frame.answer;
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
    BoxFrame frame{this, BoxFrame::Kind::kSaveAs, nullptr, buffer, Answer::kYes, CurrentThreadRecord(), false,
                   Answer::kCancel, buffer, size};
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
        // One Open per window: the helper's dialog is already up.
        if (closing_ || !window_ || open_request_)
            return;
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
    switch (reply.outcome) {
    case DialogOutcome::kNotStarted:
        view->ShowError(nullptr, kNoHelperText);
        return;
    case DialogOutcome::kNotShown:
        view->ShowError(nullptr, kNotShownText);
        return;
    case DialogOutcome::kCancelled:
        return;
    case DialogOutcome::kAccepted:
        break;
    }
    // A name the editor cannot hold whole is refused, never cut into another.
    if (std::strlen(reply.name) >= kPathSize) {
        view->ShowError(nullptr, kNameTooLongText);
        return;
    }
    if (!reply.more)
        LastDirectoryOf(reply.name, view->last_directory_, sizeof view->last_directory_);
    view->edit_view_->OpenFile(reply.name);
}

void QtView::FindDialog(const char*, const char*, std::uint32_t) {}

void QtView::GotoLineDialog(Line) {}

void QtView::SetStatusText(const char* text)
{
    if (closing_)
        return;
    const QString message = Text(text);
    auto show = [this, &message] {
        if (closing_ || !window_)
            return;
        QWidget* viewport = window_->Area()->viewport();
        if (!status_popup_) {
            status_popup_ = new (std::nothrow) QLabel(viewport);
            popup_timer_ = new (std::nothrow) QTimer(viewport);
            if (!status_popup_ || !popup_timer_)
                return;
            status_popup_->setFrameShape(QFrame::Box);
            status_popup_->setAutoFillBackground(true);
            status_popup_->setMargin(3);
            popup_timer_->setSingleShot(true);
            QObject::connect(popup_timer_, &QTimer::timeout, status_popup_, &QWidget::hide);
        }
        status_popup_->setText(message);
        status_popup_->adjustSize();
        status_popup_->move(viewport->width() - status_popup_->width() - 2,
                            viewport->height() - status_popup_->height() - 2);
        status_popup_->show();
        status_popup_->raise();
        popup_timer_->start(kPopupMs);
    };
    if (OnWindowThread()) {
        show();
        return;
    }
    (void)CallOnWindowThread([](void* argument) { (*static_cast<decltype(show)*>(argument))(); }, &show);
}

void QtView::ShowAbout() { ShowMessage(kAboutTitle, AboutText()); }

}  // namespace tsl
