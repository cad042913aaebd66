// StatusPopup: the captionless box in the middle of an editor window that
// shows one-line messages such as "file saved". It never takes the focus;
// it hides by itself 2000 ms after its text, or at the first key press or
// click from 300 ms on. SetText may be called from any thread under the run
// token (it only keeps the text); Update, Tick and Check run on the window
// thread. Time comes from a clock the tests can replace.
#pragma once

#include <QWidget>

#include <cstdint>

#include "windowed/progress_window.h"

class QLabel;
class QTimer;

namespace tsl {

inline constexpr std::uint32_t kPopupShowMs = 2000;
inline constexpr std::uint32_t kPopupKeyMs = 300;
inline constexpr std::uint32_t kPopupTickMs = 100;

class StatusPopup final : public QWidget {
public:
    StatusPopup(QWidget* owner, Clock clock);

    // Keeps the text (at most 399 bytes); an empty text hides the popup on
    // the next Update.
    void SetText(const char* text);
    // Shows the kept text centred over the owner (and consumes it), or
    // hides the popup when there is none.
    void Update();
    // The timer: hides once the 2000 ms are over.
    void Tick();
    // A key press or a click in the owner: hides from 300 ms on. True when
    // it hid the popup.
    bool Check();

    bool Shown() const { return !hidden_; }
    bool TimerRunning() const { return timer_running_; }
    QString Text() const;

private:
    QWidget* owner_;
    Clock clock_;
    QLabel* label_ = nullptr;
    QTimer* timer_ = nullptr;
    char text_[400] = {};  // waiting to be shown; emptied once shown
    bool hidden_ = true;
    bool timer_running_ = false;
    std::uint64_t key_hides_at_ = 0;
    std::uint64_t hides_at_ = 0;
};

}  // namespace tsl
