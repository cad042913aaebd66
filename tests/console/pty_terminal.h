// Test helper: a child process that runs the console driver on a real
// pseudo-terminal (its controlling terminal, so /dev/tty, SIGWINCH and job
// control are real), with the terminal's output read back through libvterm.
// The child reports what it sees on a pipe, one line per item. When the
// terminal says it supports synchronized output, the program brackets each
// frame, and the screen takes in only finished frames: a test that sees a
// row sees the whole frame it came in, and can wait for the next frame.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/console/vterm_screen.h"

namespace tsl::test {

class PtyTerminal {
public:
    PtyTerminal(int cols, int rows) : screen_(cols, rows), cols_(cols), rows_(rows) {}
    ~PtyTerminal() { Stop(); }
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    // Starts `child` (which reports through the descriptor it gets) after
    // the shell-like text `before` was shown on the terminal.
    bool Start(const std::function<void(int report)>& child, const char* before = "",
               const char* lang = "C.UTF-8")
    {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols_);
        ws.ws_row = static_cast<unsigned short>(rows_);
        if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0)
            return false;
        tcgetattr(slave_, &before_termios_);
        ssize_t n = write(slave_, before, std::strlen(before));
        (void)n;
        int report[2];
        if (pipe(report) != 0)
            return false;
        child_ = fork();
        if (child_ == 0) {
            close(master_);
            close(report[0]);
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            setenv("LANG", lang, 1);
            unsetenv("LC_ALL");
            unsetenv("LC_CTYPE");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("TERM", "xterm-256color", 1);
            child(report[1]);
            _exit(0);
        }
        close(report[1]);
        report_ = report[0];
        pump_ = std::thread([this] { Pump(); });
        return child_ > 0;
    }

    void Send(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            done += static_cast<std::size_t>(n);
        }
    }
    void Resize(int cols, int rows)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            screen_.Resize(cols, rows);
        }
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        ioctl(master_, TIOCSWINSZ, &ws);  // the child's group gets SIGWINCH
    }
    void Signal(int signal) { kill(child_, signal); }
    // Closes the terminal's other end: the child's terminal hangs up.
    void HangUp()
    {
        stop_pump_ = true;
        if (pump_.joinable())
            pump_.join();
        close(master_);
        master_ = -1;
    }

    // The next report line, or "" after `ms`.
    std::string NextReport(int ms = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const std::size_t nl = reports_.find('\n');
            if (nl != std::string::npos) {
                std::string line = reports_.substr(0, nl);
                reports_.erase(0, nl + 1);
                return line;
            }
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            if (left <= 0)
                return "";
            pollfd p = {report_, POLLIN, 0};
            if (poll(&p, 1, left) <= 0)
                continue;
            char buffer[4096];
            ssize_t n = read(report_, buffer, sizeof buffer);
            if (n <= 0)
                return "";
            reports_.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // Skips reports until one starts with `prefix`; returns it or "".
    std::string ReportStarting(const std::string& prefix, int ms = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            std::string line = NextReport(ms);
            if (line.rfind(prefix, 0) == 0)
                return line;
            if (line.empty())
                return "";
        }
        return "";
    }

    // Waits until `check` holds for the screen (under the lock).
    bool WaitScreen(const std::function<bool(VtermScreen&)>& check, int ms = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (check(screen_))
                    return true;
            }
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::string Row(int row)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return screen_.Row(row);
    }
    template <class F>
    auto WithScreen(F f)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return f(screen_);
    }
    std::size_t BytesSeen()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return bytes_seen_;
    }
    // Every byte the terminal received, as it came.
    std::string Raw()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return raw_;
    }
    // Waits until the terminal received `bytes`.
    bool WaitRaw(const std::string& bytes, int ms = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (Raw().find(bytes) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    // Makes the terminal answer the kitty keyboard query (libvterm does not).
    void AnswerKittyQuery() { kitty_ = true; }
    // Makes the terminal answer no query at all (as some terminals do).
    void AnswerNoQueries() { silent_ = true; }
    // Makes the terminal answer the modifyOtherKeys query (libvterm does not).
    void AnswerOtherKeysQuery() { other_keys_ = true; }
    // Makes the terminal say it supports synchronized output (libvterm
    // answers "not recognised"), so the program brackets its frames.
    void AnswerSynchronizedQuery() { synchronized_ = true; }

    // How many bracketed frames the terminal has received whole.
    std::size_t Frames()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }
    // Waits until more than `seen` frames have been received.
    bool WaitFrameAfter(std::size_t seen, int ms = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (Frames() <= seen) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Waits for the child to end; its exit status, or -1.
    int Wait(int ms = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (child_ > 0) {
            int status = 0;
            pid_t r = waitpid(child_, &status, WNOHANG);
            if (r == child_) {
                child_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > end)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    // Waits until the child stopped (job control); true when it did.
    bool WaitStopped(int ms = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            pid_t r = waitpid(child_, &status, WNOHANG | WUNTRACED);
            if (r == child_ && WIFSTOPPED(status))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The terminal's modes as the child left them, against those at start.
    bool TermiosRestored()
    {
        termios now{};
        tcgetattr(slave_, &now);
        return now.c_lflag == before_termios_.c_lflag && now.c_iflag == before_termios_.c_iflag &&
               now.c_oflag == before_termios_.c_oflag;
    }
    bool TermiosRaw()
    {
        termios now{};
        tcgetattr(slave_, &now);
        return (now.c_lflag & (ICANON | ECHO | ISIG)) == 0;
    }

    void Stop()
    {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
            child_ = -1;
        }
        stop_pump_ = true;
        if (pump_.joinable())
            pump_.join();
        if (master_ >= 0)
            close(master_);
        if (slave_ >= 0)
            close(slave_);
        if (report_ >= 0)
            close(report_);
        master_ = slave_ = report_ = -1;
    }

private:
    void Pump()
    {
        char buffer[65536];
        while (!stop_pump_) {
            pollfd p = {master_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) {
                if (n < 0 && errno == EINTR)
                    continue;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            std::string replies;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                bytes_seen_ += static_cast<std::size_t>(n);
                // The query may arrive split over two reads: look at the
                // tail of the previous read too.
                query_tail_.append(buffer, static_cast<std::size_t>(n));
                if (kitty_ && query_tail_.find("\x1b[?u") != std::string::npos)
                    replies = "\x1b[?0u";
                if (other_keys_ && query_tail_.find("\x1b[?4m") != std::string::npos)
                    replies += "\x1b[>4;0m";
                // Less than the longest query stays, and nothing once answered.
                if (!replies.empty())
                    query_tail_.clear();
                query_tail_.erase(0, query_tail_.size() > 4 ? query_tail_.size() - 4 : 0);
                if (raw_.size() < (1u << 20))
                    raw_.append(buffer, static_cast<std::size_t>(n));
                unfed_.append(buffer, static_cast<std::size_t>(n));
                FeedFinished();
                replies += screen_.replies;
                screen_.replies.clear();
            }
            if (synchronized_) {
                const std::string unknown = "\x1b[?2026;0$y";
                const std::size_t at = replies.find(unknown);
                if (at != std::string::npos)
                    replies.replace(at, unknown.size(), "\x1b[?2026;2$y");  // supported, reset
            }
            if (!replies.empty() && !silent_)
                Send(replies);  // the terminal answers the queries
        }
    }

    // Feeds the screen what has arrived, except an unfinished frame (and a
    // tail that may be the start of a frame's bracket). Under the lock.
    void FeedFinished()
    {
        static const std::string kBegin = "\x1b[?2026h";
        static const std::string kEnd = "\x1b[?2026l";
        for (;;) {
            if (in_frame_) {
                const std::size_t end = unfed_.find(kEnd);
                if (end == std::string::npos)
                    return;
                screen_.Feed(unfed_.data(), end + kEnd.size());
                unfed_.erase(0, end + kEnd.size());
                in_frame_ = false;
                ++frames_;
                continue;
            }
            const std::size_t begin = unfed_.find(kBegin);
            if (begin != std::string::npos) {
                screen_.Feed(unfed_.data(), begin + kBegin.size());
                unfed_.erase(0, begin + kBegin.size());
                in_frame_ = true;
                continue;
            }
            std::size_t keep = std::min(unfed_.size(), kBegin.size() - 1);
            while (keep > 0 && unfed_.compare(unfed_.size() - keep, keep, kBegin, 0, keep) != 0)
                --keep;
            screen_.Feed(unfed_.data(), unfed_.size() - keep);
            unfed_.erase(0, unfed_.size() - keep);
            return;
        }
    }

    VtermScreen screen_;
    int cols_, rows_;
    int master_ = -1, slave_ = -1, report_ = -1;
    pid_t child_ = -1;
    termios before_termios_{};
    std::thread pump_;
    std::mutex mutex_;
    std::atomic<bool> stop_pump_{false};
    std::size_t bytes_seen_ = 0;
    std::string raw_;
    std::atomic<bool> kitty_{false};
    std::atomic<bool> other_keys_{false};
    std::atomic<bool> silent_{false};
    std::atomic<bool> synchronized_{false};
    std::string unfed_;      // bytes not yet given to the screen
    bool in_frame_ = false;  // unfed_ is inside a frame's bracket
    std::size_t frames_ = 0;
    std::string query_tail_;  // the last bytes read, pump thread only
    std::string reports_;
};

// Writes one report line from the child.
inline void Report(int fd, const std::string& line)
{
    std::string text = line + "\n";
    ssize_t n = write(fd, text.data(), text.size());
    (void)n;
}

}  // namespace tsl::test
