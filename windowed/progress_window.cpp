// The Command Progress dialog: when it shows, its bar and pending count,
// and its Cancel.
#include "windowed/progress_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <new>

#include "foundation/file_system.h"

namespace tsl {
namespace {

Clock dialog_clock = TickCount;

}  // namespace

Clock DialogClock() { return dialog_clock; }

Clock SetDialogClock(Clock clock)
{
    const Clock previous = dialog_clock;
    dialog_clock = clock ? clock : TickCount;
    return previous;
}

std::int64_t ProgressFill(std::int64_t width, std::uint64_t total, std::uint64_t done)
{
    const std::int64_t inside = width - 2;
    if (inside <= 0 || total == 0)
        return 0;
    if (done >= total)
        return inside;
    // done < total, so the quotient is below `inside`; 128 bits keep the
    // product exact for any total.
    const unsigned __int128 product = static_cast<unsigned __int128>(done) * static_cast<std::uint64_t>(inside);
    return static_cast<std::int64_t>(product / total);
}

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("id1040"));
    setMinimumSize(200, 16);
}

void ProgressBar::SetProgress(std::uint64_t total, std::uint64_t done)
{
    total_ = total;
    done_ = done;
    const std::int64_t filled = ProgressFill(width(), total, done);
    if (filled == filled_)
        return;
    filled_ = filled;
    update();
}

void ProgressBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    filled_ = ProgressFill(width(), total_, done_);
}

void ProgressBar::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height();
    if (w < 3 || h < 3)
        return;
    const int f = static_cast<int>(filled_);
    QPainter painter(this);
    const QPalette& colors = palette();
    painter.fillRect(0, 0, w - 1, 1, colors.color(QPalette::Dark));
    painter.fillRect(0, 1, 1, h - 2, colors.color(QPalette::Dark));
    painter.fillRect(1, 1, f, h - 2, QColor(0, 0, 0x80));
    painter.fillRect(f + 1, 1, w - 2 - f, h - 2, colors.color(QPalette::Button));
    painter.fillRect(w - 1, 0, 1, h, colors.color(QPalette::Light));
    painter.fillRect(0, h - 1, w - 1, 1, colors.color(QPalette::Light));
}

ProgressWindow::ProgressWindow(QWidget* owner, ProgressClient* client, Clock clock)
    : QDialog(owner), client_(client), clock_(clock)
{
    setObjectName(QStringLiteral("Command Progress"));
    setWindowTitle(QStringLiteral("Command Progress"));
    setModal(false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    QVBoxLayout* column = new (std::nothrow) QVBoxLayout(this);
    QHBoxLayout* count_row = new (std::nothrow) QHBoxLayout;
    QLabel* hint = new (std::nothrow)
        QLabel(QStringLiteral("Press ctrl+'\\' to cancel the current command and clear the command queue."), this);
    QLabel* count_label = new (std::nothrow) QLabel(QStringLiteral("Pending commands:"), this);
    pending_label_ = new (std::nothrow) QLabel(QStringLiteral("?"), this);
    bar_ = new (std::nothrow) ProgressBar(this);
    QPushButton* cancel = new (std::nothrow) QPushButton(QStringLiteral("Cancel"), this);
    timer_ = new (std::nothrow) QTimer(this);
    if (!column || !count_row || !hint || !count_label || !pending_label_ || !bar_ || !cancel || !timer_)
        return;
    hint->setWordWrap(true);
    pending_label_->setObjectName(QStringLiteral("id1041"));
    cancel->setObjectName(QStringLiteral("id2"));
    cancel->setFocusPolicy(Qt::NoFocus);
    column->addWidget(hint);
    column->addWidget(bar_);
    count_row->addWidget(count_label);
    count_row->addWidget(pending_label_, 1);
    count_row->addWidget(cancel);
    column->addLayout(count_row);
    timer_->setInterval(static_cast<int>(kProgressTickMs));
    QObject::connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

bool ProgressWindow::Store(bool idle, std::uint64_t pending, std::uint64_t total, std::uint64_t position)
{
    if (idle_ && !idle)
        appear_at_ = clock_() + kProgressAppearMs;
    idle_ = idle;
    pending_ = pending;
    total_ = total;
    position_ = position;
    return !timer_running_;
}

void ProgressWindow::Update()
{
    if (idle_) {
        if (isVisible())
            hide();
        if (timer_)
            timer_->stop();
        timer_running_ = false;
        return;
    }
    if (!timer_running_ && timer_) {
        timer_->start();
        timer_running_ = true;
    }
    if (clock_() < appear_at_)
        return;
    if (!isVisible()) {
        if (!placed_ && parentWidget()) {
            adjustSize();
            const QRect frame = parentWidget()->frameGeometry();
            move(frame.center() - QPoint(width() / 2, height() / 2));
            placed_ = true;
        }
        show();
    }
    if (bar_)
        bar_->SetProgress(total_, position_);
    if (pending_label_ && pending_ != shown_pending_) {
        shown_pending_ = pending_;
        pending_label_->setText(QString::number(pending_));
    }
}

void ProgressWindow::Tick()
{
    Update();
    if (client_)
        client_->ProgressTicked();
}

void ProgressWindow::reject()
{
    // Cancel and closing cancel the commands; the dialog hides when the
    // view is idle again.
    if (client_)
        client_->ProgressCancelled();
}

}  // namespace tsl
