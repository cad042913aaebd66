// Key handling allocates nothing: every stroke of a mixed run (typing,
// bindings, sticky keys, the menu hint, double Shift) is counted against
// the global allocator of this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "editor/key_codes.h"
#include "editor/key_event.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++g_allocations;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace tsl {
namespace {

// Counts what it is asked without keeping anything.
class CountingHost final : public KeyHost {
public:
    explicit CountingHost(KeyState& keys) : keys_(keys) {}
    void QueueKeyCommand(const CommandRecord* command, const char*) override
    {
        ++queued;
        keys_.AddSticky(StickyModifiersOf(CommandIdOf(command)));
    }
    bool BriefKeys() override { return true; }
    bool IsIdle() override { return true; }
    bool HasSelection() override { return false; }
    bool IsStickySelectionPending() override { return false; }
    bool IsOverwriting() override { return false; }
    bool IsMenuBarShown() override { return false; }
    void SetStatusText(const char*) override { ++hints; }

    int queued = 0;
    int hints = 0;

private:
    KeyState& keys_;
};

TEST(KeyEventAllocation, StrokesAllocateNothing)
{
    struct Stroke {
        std::uint32_t key, state;
        std::uint8_t character;
    };
    const Stroke strokes[] = {
        {'A', 0, 'a'},          {kVkHome, 0, 0},         {kVkHome, 0, 0},        {kVkHome, 0, 0},
        {'K', kKeyControl, 0},  {'D', kKeyControl, 0},   {kVkEscape, 0, 27},     {kVkShift, kKeyShift, 0},
        {kVkShift, kKeyShift | kKeyReleased, 0},         {kVkShift, kKeyShift, 0}, {kVkDown, kKeyShift, 0},
        {'Q', kKeyAltGr, '@'},  {'Z', kKeyAlt, 'z'},
    };
    KeyState keys;
    CountingHost host(keys);
    long before = g_allocations.load();
    std::uint32_t time = 0;
    for (int round = 0; round < 100; ++round) {
        for (const Stroke& s : strokes)
            keys.KeyEvent(host, KeyStroke{s.key, s.state, s.character, time += 10});
    }
    EXPECT_EQ(g_allocations.load() - before, 0);
    // The run did what it should: commands and hints were asked for.
    EXPECT_GT(host.queued, 0);
    EXPECT_GT(host.hints, 0);
}

}  // namespace
}  // namespace tsl
