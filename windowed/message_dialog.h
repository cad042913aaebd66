// MessageDialog: the modeless box of one editor window that shows its
// messages and questions one at a time, in the order they were asked.
//
// A record is queued by the window thread on behalf of its caller: a core
// thread keeps the record on its own stack and waits (Wait/Wake) until the
// answer is stored; the window thread's own record is an information
// message nobody waits for. Records are shown from the head of the queue;
// a button answers the head, wakes its caller and shows the next one.
// Destroying the dialog answers every queued record Cancel, so no caller
// waits for ever. Everything here runs on the window thread under the run
// token.
#pragma once

#include <QDialog>

#include "editor/front_end.h"
#include "foundation/run_token.h"

class QLabel;
class QPushButton;

namespace tsl {

// Button identifiers of the box (also the numbers in the object names).
inline constexpr int kMessageOk = 1;
inline constexpr int kMessageCancel = 2;
inline constexpr int kMessageYes = 6;
inline constexpr int kMessageNo = 7;

struct MessageRecord {
    MessageRecord* next = nullptr;  // the queue's link
    bool queued = false;
    bool shown = false;  // on screen now (only the head can be)
    bool answered = false;  // set once, just before the waiter is woken
    bool question = false;  // Yes, No and Cancel; otherwise OK only
    Answer default_answer = Answer::kYes;
    Answer answer = Answer::kNone;
    ThreadRecord* waiter = nullptr;  // none: nobody waits (the window thread's own record)
    char title[100] = {};
    char text[400] = {};
};

class MessageDialog final : public QDialog {
public:
    // `default_title` names records queued without a title.
    MessageDialog(QWidget* owner, const char* default_title);
    ~MessageDialog() override;

    // Appends a record (title and text already copied in it) and shows it
    // if the box is free.
    void Enqueue(MessageRecord* record);
    // The window thread's own information message: replaces the previous
    // one (answered Cancel if it is on screen) and joins the queue's end.
    void Inform(const char* title, const char* text);
    // A button: OK and Yes answer kYes, No kNo, Cancel (also Escape and
    // closing) kCancel. Only the shown head record is answered.
    void Choose(int button);
    // Answers every queued record Cancel and hides the box.
    void CancelAll();

    const MessageRecord* Head() const { return head_; }
    // The button that is default now (for tests), or none.
    QPushButton* DefaultButton() const;

    // Escape: Cancel.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowNext();
    void Finish(MessageRecord* record, Answer answer);
    void Unlink(MessageRecord* record);

    char default_title_[100] = {};
    QLabel* text_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* yes_ = nullptr;
    QPushButton* no_ = nullptr;
    QPushButton* cancel_ = nullptr;
    MessageRecord* head_ = nullptr;  // FIFO; every record here has queued set
    MessageRecord* tail_ = nullptr;
    MessageRecord own_;  // the window thread's information message
};

}  // namespace tsl
