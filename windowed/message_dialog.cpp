// The message box of an editor window: its queue, the layout of one record
// and the answers of its buttons.
#include "windowed/message_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <new>

#include "foundation/strings.h"

namespace tsl {
namespace {

QPushButton* MakeButton(QWidget* parent, QHBoxLayout* row, const char* label, int id)
{
    QPushButton* button = new (std::nothrow) QPushButton(QString::fromUtf8(label), parent);
    if (!button)
        return nullptr;
    button->setObjectName(QStringLiteral("id%1").arg(id));
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

}  // namespace

MessageDialog::MessageDialog(QWidget* owner, const char* default_title) : QDialog(owner)
{
    BoundedCopy(default_title_, sizeof default_title_, default_title ? default_title : "");
    setObjectName(QStringLiteral("Message"));
    setWindowTitle(QStringLiteral("Message"));
    setModal(false);
    QVBoxLayout* column = new (std::nothrow) QVBoxLayout(this);
    QHBoxLayout* row = new (std::nothrow) QHBoxLayout;
    text_ = new (std::nothrow) QLabel(QStringLiteral("?"), this);
    if (!column || !row || !text_)
        return;
    text_->setObjectName(QStringLiteral("id1000"));
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::PlainText);
    text_->setMinimumWidth(300);
    column->addWidget(text_);
    row->addStretch(1);
    ok_ = MakeButton(this, row, "OK", kMessageOk);
    yes_ = MakeButton(this, row, "&Yes", kMessageYes);
    no_ = MakeButton(this, row, "&No", kMessageNo);
    cancel_ = MakeButton(this, row, "Cancel", kMessageCancel);
    column->addLayout(row);
    for (auto [button, id] : {std::pair{ok_, kMessageOk}, std::pair{yes_, kMessageYes}, std::pair{no_, kMessageNo},
                              std::pair{cancel_, kMessageCancel}}) {
        if (button)
            QObject::connect(button, &QPushButton::clicked, this, [this, id = id] { Choose(id); });
    }
}

MessageDialog::~MessageDialog() { CancelAll(); }

void MessageDialog::Enqueue(MessageRecord* record)
{
    if (!record || record->queued)
        return;
    if (!record->title[0])
        BoundedCopy(record->title, sizeof record->title, default_title_);
    record->next = nullptr;
    record->queued = true;
    record->shown = false;
    if (tail_)
        tail_->next = record;
    else
        head_ = record;
    tail_ = record;
    ShowNext();
}

void MessageDialog::Inform(const char* title, const char* text)
{
    if (own_.queued) {
        const bool was_shown = own_.shown;
        Unlink(&own_);
        if (was_shown)
            hide();
    }
    own_.question = false;
    own_.default_answer = Answer::kYes;
    own_.answered = false;
    own_.answer = Answer::kNone;
    own_.waiter = nullptr;
    BoundedCopy(own_.title, sizeof own_.title, title ? title : "");
    BoundedCopy(own_.text, sizeof own_.text, text ? text : "");
    Enqueue(&own_);
}

void MessageDialog::Unlink(MessageRecord* record)
{
    MessageRecord* previous = nullptr;
    for (MessageRecord* r = head_; r; previous = r, r = r->next) {
        if (r != record)
            continue;
        (previous ? previous->next : head_) = r->next;
        if (tail_ == r)
            tail_ = previous;
        r->next = nullptr;
        r->queued = false;
        r->shown = false;
        return;
    }
}

void MessageDialog::ShowNext()
{
    MessageRecord* record = head_;
    if (!record) {
        hide();
        return;
    }
    if (record->shown || !text_)
        return;
    hide();
    setWindowTitle(QString::fromUtf8(record->title));
    text_->setText(QString::fromUtf8(record->text));
    if (ok_)
        ok_->setVisible(!record->question);
    for (QPushButton* button : {yes_, no_, cancel_}) {
        if (button)
            button->setVisible(record->question);
    }
    // An information message has OK only, whatever its default answer.
    QPushButton* chosen = !record->question                          ? ok_
                          : record->default_answer == Answer::kCancel ? cancel_
                          : record->default_answer == Answer::kNo     ? no_
                                                                      : yes_;
    for (QPushButton* button : {ok_, yes_, no_, cancel_}) {
        if (button)
            button->setDefault(button == chosen);
    }
    adjustSize();
    record->shown = true;
    show();
    raise();
    activateWindow();
    if (chosen)
        chosen->setFocus();
}

void MessageDialog::Finish(MessageRecord* record, Answer answer)
{
    Unlink(record);
    record->answer = answer;
    record->answered = true;
    // The last touch of a caller's record: once woken, its frame may go.
    if (ThreadRecord* waiter = record->waiter)
        Wake(waiter);
}

void MessageDialog::Choose(int button)
{
    MessageRecord* record = head_;
    if (!record || !record->shown)
        return;
    const Answer answer = button == kMessageOk || button == kMessageYes ? Answer::kYes
                          : button == kMessageNo                       ? Answer::kNo
                                                                       : Answer::kCancel;
    // No answers a question only; Yes and No do not answer an information
    // message (their buttons are hidden then).
    if (!record->question && (button == kMessageYes || button == kMessageNo))
        return;
    Finish(record, answer);
    ShowNext();
}

void MessageDialog::CancelAll()
{
    while (MessageRecord* record = head_)
        Finish(record, Answer::kCancel);
    hide();
}

QPushButton* MessageDialog::DefaultButton() const
{
    for (QPushButton* button : {ok_, yes_, no_, cancel_}) {
        if (button && button->isDefault() && !button->isHidden())
            return button;
    }
    return nullptr;
}

void MessageDialog::reject() { Choose(kMessageCancel); }

void MessageDialog::closeEvent(QCloseEvent* event)
{
    // Closing the box answers the shown record; the box itself stays for
    // the next one.
    event->ignore();
    Choose(kMessageCancel);
}

}  // namespace tsl
