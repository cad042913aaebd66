// The progress tracker interface and the per-thread current tracker.
//
// A running command reports progress, errors and low memory, and learns that
// it was cancelled, through the tracker that is current on its thread. Core
// code never holds a tracker: it calls the wrappers in namespace `progress`,
// which do nothing (answer false or level 0) when the thread has none. The
// tracker itself belongs to the command machinery of the editor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsl {

class ProgressTracker {
public:
    // Operations, declared in this order.
    virtual void Fail() = 0;  // cancelled, no message
    virtual void ClearFailure() = 0;
    virtual bool IsFailed() = 0;
    virtual void ReportError(const char* name, const char* message) = 0;
    virtual void ReportLowMemory(const char* location) = 0;
    // Opens a nested level of `total` units; returns its number (never 0).
    virtual int PushLevel(std::uint64_t total) = 0;
    virtual void SetLevelPosition(int level, std::uint64_t position) = 0;
    virtual void PopLevel(int level) = 0;
    // Brackets a wait for the user (a modal dialog) inside a command.
    virtual void BeginWait() = 0;
    virtual void EndWait() = 0;

protected:
    ~ProgressTracker() = default;
};

// Makes `tracker` (or none) the calling thread's current tracker; returns the
// previous one so that callers can restore it.
ProgressTracker* SetCurrentTracker(ProgressTracker* tracker);
ProgressTracker* CurrentTracker();

namespace progress {

void Fail();
void ClearFailure();
bool IsFailed();
void ReportError(const char* name, const char* message);
void ReportLowMemory(const char* location);
int PushLevel(std::uint64_t total);
// Both do nothing for level 0 (no tracker when the level was pushed).
// SetLevelPosition yields the run token (the editor's tracker does): another
// thread may run and change the text, so offsets computed before a step are
// re-read after it.
void SetLevelPosition(int level, std::uint64_t position);
void PopLevel(int level);
void BeginWait();
void EndWait();

}  // namespace progress

// A progress level for the lifetime of a scope: pushed when made, popped when
// it goes. Without a tracker (or when `report` is false) it is level 0 and
// SetPosition does nothing.
class ProgressLevel {
public:
    explicit ProgressLevel(std::uint64_t total, bool report = true) : level_(report ? progress::PushLevel(total) : 0)
    {
    }
    ~ProgressLevel() { progress::PopLevel(level_); }
    ProgressLevel(const ProgressLevel&) = delete;
    ProgressLevel& operator=(const ProgressLevel&) = delete;

    void SetPosition(std::uint64_t position) { progress::SetLevelPosition(level_, position); }
    int Number() const { return level_; }

private:
    int level_;
};

// Low-memory locations: the source folder and file name without its
// extension, and the line, "editor\\undo_layer 329", made at compile time by
// TSL_HERE where the report is made. Places with a location text of their
// own keep it as a named constant. The text has static storage, so trackers
// may keep the pointer.
class SourceLocationText {
public:
    constexpr SourceLocationText(const char* file, int line)
    {
        std::size_t length = 0;
        while (file[length])
            ++length;
        std::size_t name = length;
        while (name > 0 && file[name - 1] != '/' && file[name - 1] != '\\')
            --name;
        std::size_t folder = name > 0 ? name - 1 : 0;
        while (folder > 0 && file[folder - 1] != '/' && file[folder - 1] != '\\')
            --folder;
        std::size_t stem_end = length;
        for (std::size_t i = name; i < length; ++i) {
            if (file[i] == '.')
                stem_end = i;
        }
        std::size_t used = 0;
        if (name > folder + 1) {
            for (std::size_t i = folder; i + 1 < name; ++i)
                Put(used, file[i]);
            Put(used, '\\');
        }
        for (std::size_t i = name; i < stem_end; ++i)
            Put(used, file[i]);
        Put(used, ' ');
        char digits[12] = {};
        int count = 0;
        unsigned value = line > 0 ? static_cast<unsigned>(line) : 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0 && count < 11);
        while (count > 0)
            Put(used, digits[--count]);
    }
    constexpr const char* Text() const { return text_; }

private:
    constexpr void Put(std::size_t& used, char c)
    {
        if (used + 1 < sizeof text_)
            text_[used++] = c;
    }
    char text_[64] = {};
};

// The location of the line it stands on, as a text with static storage.
#define TSL_HERE                                                                  \
    ([]() -> const char* {                                                        \
        static constexpr ::tsl::SourceLocationText kWhere(__FILE__, __LINE__);    \
        return kWhere.Text();                                                     \
    }())

// Sets a tracker for the lifetime of a scope and restores the previous one.
class ScopedTracker {
public:
    explicit ScopedTracker(ProgressTracker* tracker) : previous_(SetCurrentTracker(tracker)) {}
    ~ScopedTracker() { SetCurrentTracker(previous_); }
    ScopedTracker(const ScopedTracker&) = delete;
    ScopedTracker& operator=(const ScopedTracker&) = delete;

private:
    ProgressTracker* previous_;
};

}  // namespace tsl
