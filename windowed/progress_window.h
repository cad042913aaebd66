// ProgressWindow: an editor window's Command Progress dialog, and the
// ProgressBar inside it. A command that runs for 2000 ms brings it up
// without taking the focus; from then on a 150 ms timer brings the bar and
// the pending count up to date and has the view repaint what the command
// changed so far. Cancel (or closing it) cancels the commands. It hides as
// soon as the view is idle again.
//
// Store may be called from any thread under the run token (it only keeps
// the values); Update, Tick and everything Qt runs on the window thread.
// Time comes from a clock the tests can replace.
#pragma once

#include <QDialog>
#include <QWidget>

#include <cstdint>

class QLabel;
class QTimer;

namespace tsl {

// Milliseconds since some start; only differences count.
using Clock = std::uint64_t (*)();

// The clock the dialogs of new editor windows use (the tick count unless a
// test has set its own); returns the previous one.
Clock DialogClock();
Clock SetDialogClock(Clock clock);

inline constexpr std::uint32_t kProgressAppearMs = 2000;
inline constexpr std::uint32_t kProgressTickMs = 150;

// The filled part of a bar `width` pixels wide with a 1-pixel frame on each
// side: 0 at done 0, in proportion with done / total, the whole inside only
// once done has reached total. A total of 0 (nothing measured) fills
// nothing. Exact for every 64-bit total.
std::int64_t ProgressFill(std::int64_t width, std::uint64_t total, std::uint64_t done);

class ProgressBar final : public QWidget {
public:
    explicit ProgressBar(QWidget* parent);
    // Repaints only when the filled width changes.
    void SetProgress(std::uint64_t total, std::uint64_t done);
    std::int64_t Filled() const { return filled_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::uint64_t total_ = 0;
    std::uint64_t done_ = 0;
    std::int64_t filled_ = 0;
};

// What the dialog asks of its editor window.
class ProgressClient {
public:
    virtual void ProgressCancelled() = 0;
    // The timer ticked while a command runs: repaint what it changed so far.
    virtual void ProgressTicked() = 0;

protected:
    ~ProgressClient() = default;
};

class ProgressWindow final : public QDialog {
public:
    ProgressWindow(QWidget* owner, ProgressClient* client, Clock clock);

    // The tracker's report; a change from idle to busy starts the 2000 ms.
    // True when an update is due now (the timer does not run).
    bool Store(bool idle, std::uint64_t pending, std::uint64_t total, std::uint64_t position);
    // Shows, hides and fills the dialog from the stored values.
    void Update();
    // The timer's work: Update, then the client's repaint.
    void Tick();
    void Detach() { client_ = nullptr; }
    void reject() override;

    bool TimerRunning() const { return timer_running_; }
    const ProgressBar* Bar() const { return bar_; }

private:
    ProgressClient* client_;
    Clock clock_;
    QTimer* timer_ = nullptr;
    ProgressBar* bar_ = nullptr;
    QLabel* pending_label_ = nullptr;
    // The tracker's values (written under the run token from any thread).
    bool idle_ = true;
    std::uint64_t pending_ = 0;
    std::uint64_t total_ = 0;
    std::uint64_t position_ = 0;
    std::uint64_t appear_at_ = 0;  // busy: the dialog may show from this time on
    std::uint64_t shown_pending_ = ~std::uint64_t{0};  // the count in the label; none yet
    bool timer_running_ = false;
    bool placed_ = false;  // centred over the owner once
};

}  // namespace tsl
