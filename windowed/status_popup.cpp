// The status popup: showing a text, hiding by time, key or click.
#include "windowed/status_popup.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <new>

#include "foundation/strings.h"

namespace tsl {

StatusPopup::StatusPopup(QWidget* owner, Clock clock)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), owner_(owner), clock_(clock)
{
    setObjectName(QStringLiteral("status popup"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QVBoxLayout* column = new (std::nothrow) QVBoxLayout(this);
    label_ = new (std::nothrow) QLabel(QStringLiteral("?"), this);
    timer_ = new (std::nothrow) QTimer(this);
    // After a failed allocation the popup stays half built; Text and Update test label_ and timer_
    // before using them.
    if (!column || !label_ || !timer_)
        return;
    label_->setObjectName(QStringLiteral("id1000"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setTextFormat(Qt::PlainText);
    label_->setFrameShape(QFrame::Box);
    label_->setMargin(6);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(label_);
    setAutoFillBackground(true);
    timer_->setInterval(static_cast<int>(kPopupTickMs));
    QObject::connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
}

void StatusPopup::SetText(const char* text) { BoundedCopy(text_, sizeof text_, text ? text : ""); }

QString StatusPopup::Text() const { return label_ ? label_->text() : QString(); }

void StatusPopup::Update()
{
    // Nothing waiting means hide. Tick and Check rely on this, because the text shown last has
    // already been consumed.
    if (!text_[0]) {
        hidden_ = true;
        hide();
        if (timer_)
            timer_->stop();
        timer_running_ = false;
        return;
    }
    if (label_)
        label_->setText(QString::fromUtf8(text_));
    text_[0] = '\0';
    adjustSize();
    // The popup is centred only when it appears; a new text while it is shown replaces the old one
    // without centring it again.
    if (hidden_) {
        hidden_ = false;
        if (owner_) {
            const QRect frame = owner_->frameGeometry();
            move(frame.center() - QPoint(width() / 2, height() / 2));
        }
        show();
        raise();
    }
    const std::uint64_t now = clock_();
    // Every new text restarts both times: shown at 5000, it yields to keys from 5300 and goes by
    // itself at 7000.
    key_hides_at_ = now + kPopupKeyMs;
    hides_at_ = now + kPopupShowMs;
    if (!timer_running_ && timer_) {
        timer_->start();
        timer_running_ = true;
    }
}

void StatusPopup::Tick()
{
    // Hiding goes through Update, so a text set in the meantime is shown for its own full time
    // instead of being lost.
    if (!hidden_ && clock_() >= hides_at_)
        Update();
}

bool StatusPopup::Check()
{
    if (hidden_ || clock_() < key_hides_at_)
        return false;
    Update();
    // Update may have shown a waiting text rather than hidden the popup, so the result is read
    // from the state.
    return hidden_;
}

}  // namespace tsl
