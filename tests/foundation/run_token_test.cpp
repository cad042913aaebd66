// The run token on real threads: who runs when, the queue order, the
// counting Wait/Wake and the fault-in-progress flag.
//
// Ordering is made deterministic through the token itself: the test thread
// holds the token except where a step gives it up, and "a thread is now
// queued for the token" is observed through TokenQueueLength with bounded
// polling (the holder's queue only grows while it keeps the token).
#include "foundation/run_token.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/file_system.h"
#include "tests/support/temp_dir.h"
#include "tests/support/token_threads.h"

namespace tsl {
namespace {

using test::AwaitQueueLength;
using test::Finish;
using test::RunWorker;
using test::Start;
using test::Worker;

class RunTokenTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Every test leaves only the test thread, holding the token, with a
        // balanced wait count.
        EXPECT_EQ(ThreadCount(), 1);
        EXPECT_EQ(TokenQueueLength(), 0);
        EXPECT_EQ(WaitCount(CurrentThreadRecord()), 0);
        EXPECT_EQ(CurrentHolder(), CurrentThreadRecord());
    }

    std::vector<std::string> log_;  // touched only under the token
};

// Runs in a fresh process: before any thread is created there is no token
// machinery, and nothing may block or lose the holder. Each check that
// breaks writes its name, which the failure shows.
struct SingleThreadCheck {
    const char* name;
    bool (*holds)(ThreadRecord* self);
};

[[noreturn]] void RunSingleThreadChecks()
{
    // In order: later checks build on the state earlier ones leave.
    static const SingleThreadCheck kChecks[] = {
        {"the first thread has a record", [](ThreadRecord* self) { return self != nullptr; }},
        {"it holds the token", [](ThreadRecord* self) { return CurrentHolder() == self; }},
        {"Leave gives nothing up", [](ThreadRecord*) { return Leave() == nullptr; }},
        {"Yield gives nothing away", [](ThreadRecord*) { return !Yield(); }},
        {"Take, Give and Enter keep the holder",
         [](ThreadRecord* self) {
             TakeToken(self);
             GiveToken();
             Enter(self);
             return CurrentHolder() == self;
         }},
        {"nobody queues", [](ThreadRecord*) { return TokenQueueLength() == 0; }},
        {"one thread counts", [](ThreadRecord*) { return ThreadCount() == 1; }},
        {"SetPriority answers the old value", [](ThreadRecord*) { return SetPriority(3) == 0; }},
        {"SetPriority keeps the new value", [](ThreadRecord*) { return SetPriority(0) == 3; }},
        {"a Wake before Wait lets Wait return at once",
         [](ThreadRecord* self) {
             Wake(self);
             return Wait(kInfinite);
         }},
        {"the count is back to 0 after it", [](ThreadRecord* self) { return WaitCount(self) == 0; }},
        {"a Wait without Wake times out", [](ThreadRecord*) { return !Wait(1); }},
        {"and takes its count back", [](ThreadRecord* self) { return WaitCount(self) == 0; }},
    };
    ThreadRecord* self = CurrentThreadRecord();
    bool ok = true;
    for (const SingleThreadCheck& check : kChecks) {
        if (!check.holds(self)) {
            std::fprintf(stderr, "broke: %s\n", check.name);
            ok = false;
        }
    }
    std::exit(ok ? 0 : 1);
}

TEST(RunTokenDeathTest, SingleThreadOperationsAreNoOps)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunSingleThreadChecks(), ::testing::ExitedWithCode(0), "^$");
}

// The pattern of a GUI thread: it waits for events in a blocking call and
// handles each inside a TokenScope. A worker started from a handler, before
// any other thread existed, runs under the token like any other: never at
// the same time as the handler (it holds the token across its sleep here).
[[noreturn]] void StartAWorkerInsideAScopeOfABlockedFirstThread()
{
    static std::vector<std::string> order;
    static ThreadRecord* first = CurrentThreadRecord();
    {
        BlockingCall waiting_for_events;
        {
            TokenScope handler;
            if (!CreateThread(
                    [](void*) {
                        order.push_back("worker starts");
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                        order.push_back("worker ends");
                        Wake(first);
                    },
                    nullptr))
                std::exit(3);
            order.push_back("handler");
        }
    }
    if (!Wait(kInfinite))
        std::exit(4);
    for (const std::string& step : order)
        std::fprintf(stderr, "%s\n", step.c_str());
    bool ok = order == std::vector<std::string>{"worker starts", "worker ends", "handler"} && CallerHoldsToken();
    std::exit(ok ? 0 : 1);
}

TEST(RunTokenDeathTest, AWorkerStartedInsideAScopeNeverRunsAlongsideIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartAWorkerInsideAScopeOfABlockedFirstThread(), ::testing::ExitedWithCode(0), "");
}

TEST_F(RunTokenTest, EqualPrioritiesAlternateOnlyWhenTheHolderBlocks)
{
    ThreadRecord* main_record = nullptr;
    ThreadRecord* seen_self = nullptr;
    ThreadRecord* holder_inside = reinterpret_cast<ThreadRecord*>(1);
    ThreadRecord* holder_while_blocked = reinterpret_cast<ThreadRecord*>(1);
    std::uint32_t seen_id = 0;
    bool worker_yield = true;
    Worker a;
    a.body = [&] {
        seen_self = CurrentThreadRecord();
        seen_id = static_cast<std::uint32_t>(gettid());
        holder_inside = CurrentHolder();
        log_.push_back("A1");
        // The creator is ready to run, but an equal never takes over at a
        // Yield.
        EXPECT_TRUE(AwaitQueueLength(1));
        worker_yield = Yield();
        log_.push_back("A2");
        {
            BlockingCall blocking;
            holder_while_blocked = CurrentHolder();
        }
        log_.push_back("A3");
    };
    main_record = CurrentThreadRecord();
    ThreadRecord* record = Start(&a);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::memcmp(record->signature, "THRD", 4), 0);
    EXPECT_EQ(record, seen_self);
    EXPECT_EQ(record->thread_id, seen_id);
    EXPECT_NE(record->thread_id, static_cast<std::uint32_t>(gettid()));
    EXPECT_EQ(ThreadCount(), 2);
    EXPECT_EQ(holder_inside, record);
    EXPECT_FALSE(worker_yield);
    EXPECT_EQ(CurrentHolder(), main_record);

    log_.push_back("M1");
    // The worker queued again after its blocking call; still no hand-over.
    ASSERT_TRUE(AwaitQueueLength(1));
    EXPECT_FALSE(Yield());
    log_.push_back("M2");
    Finish(1);
    EXPECT_EQ(log_, (std::vector<std::string>{"A1", "A2", "M1", "M2", "A3"}));
    // Read only now: the worker ran beside us inside its blocking call.
    EXPECT_EQ(holder_while_blocked, nullptr);
}

TEST_F(RunTokenTest, AReadyThreadRunsAtTheHoldersNextSwitchPoint)
{
    test::TempDir dir;
    dir.WriteFile("f", "abc");
    FileHandle file = file::OpenRead((dir / "f").c_str());
    ASSERT_NE(file, 0u);

    struct Case {
        const char* name;
        std::int32_t priority;
        std::function<void()> step;
        std::vector<std::string> log;
    };
    const std::vector<std::string> before = {"M1", "W", "M2"};
    const std::vector<std::string> after = {"M1", "M2", "W"};
    const std::vector<Case> cases = {
        {"yield to higher", 10, [] { EXPECT_TRUE(Yield()); }, before},
        {"yield to equal", 0, [] { EXPECT_FALSE(Yield()); }, after},
        {"yield to lower", -5, [] { EXPECT_FALSE(Yield()); }, after},
        // The worker may finish and Wake us before the zero wait looks:
        // put such a Wake back for Finish.
        {"wait", 0, [] { if (Wait(0)) Wake(CurrentThreadRecord()); }, before},
        {"blocking call", 0, [] { BlockingCall blocking; }, before},
        {"file call", 10, [&] { EXPECT_EQ(file::Size(file), 3u); }, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        Worker w;
        w.body = [&] {
            Wait(kInfinite);
            log_.push_back("W");
        };
        ThreadRecord* record = Start(&w);
        ASSERT_NE(record, nullptr);
        // Set from here while the worker is blocked in Wait: a SetPriority
        // of its own below the queued creator would hand over at once.
        record->priority = c.priority;
        Wake(record);
        ASSERT_TRUE(AwaitQueueLength(1));
        log_.push_back("M1");
        c.step();
        log_.push_back("M2");
        Finish(1);
        EXPECT_EQ(log_, c.log);
    }
    file::Close(file);
}

TEST_F(RunTokenTest, QueueIsByPriorityThenArrival)
{
    struct Entry {
        const char* name;
        std::int32_t priority;
    };
    const std::vector<Entry> arrivals = {{"a", 0}, {"b", 5}, {"c", 0}, {"d", 5}, {"e", 7}, {"f", 0}, {"g", -2}};
    std::vector<Worker> workers(arrivals.size());
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        workers[i].body = [this, name = arrivals[i].name] {
            Wait(kInfinite);
            log_.push_back(name);
        };
        ASSERT_NE(Start(&workers[i]), nullptr);
        workers[i].record->priority = arrivals[i].priority;
    }
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        Wake(workers[i].record);
        ASSERT_TRUE(AwaitQueueLength(static_cast<int>(i + 1)));
    }
    Finish(static_cast<int>(arrivals.size()));
    EXPECT_EQ(log_, (std::vector<std::string>{"e", "b", "d", "a", "c", "f", "g"}));
}

TEST_F(RunTokenTest, SetPriorityYieldsToAHigherWaiter)
{
    Worker w;
    w.body = [&] {
        Wait(kInfinite);
        log_.push_back("W");
    };
    ASSERT_NE(Start(&w), nullptr);
    w.record->priority = 3;
    Wake(w.record);
    ASSERT_TRUE(AwaitQueueLength(1));
    log_.push_back("M1");
    EXPECT_EQ(SetPriority(5), 0);  // above the waiter: no hand-over
    log_.push_back("M2");
    EXPECT_EQ(SetPriority(2), 5);  // below it: the waiter runs first
    log_.push_back("M3");
    EXPECT_EQ(SetPriority(0), 2);
    Finish(1);
    EXPECT_EQ(log_, (std::vector<std::string>{"M1", "M2", "W", "M3"}));
}

TEST_F(RunTokenTest, WakeBeforeWaitReturnsAtOnce)
{
    ThreadRecord* self = CurrentThreadRecord();
    for (int wakes : {1, 3}) {
        for (int i = 0; i < wakes; ++i)
            Wake(self);
        EXPECT_EQ(WaitCount(self), -wakes);
        for (int i = 0; i < wakes; ++i)
            EXPECT_TRUE(Wait(kInfinite));
        EXPECT_EQ(WaitCount(self), 0);
    }

    // A Wake from another thread before the Wait.
    bool worker_done = false;
    Worker w;
    w.body = [&] {
        Wake(w.starter);
        worker_done = true;
    };
    ASSERT_NE(Start(&w), nullptr);
    // The worker ran to its end inside CreateThread: both Wakes are pending.
    EXPECT_TRUE(worker_done);
    EXPECT_EQ(WaitCount(self), -2);
    EXPECT_TRUE(Wait(kInfinite));
    Finish(1);
}

TEST_F(RunTokenTest, WaitTimesOutWithItsCountTakenBack)
{
    ThreadRecord* self = CurrentThreadRecord();
    EXPECT_FALSE(Wait(1));
    EXPECT_EQ(WaitCount(self), 0);
    // After a timeout a Wake still makes the next Wait return at once.
    Wake(self);
    EXPECT_TRUE(Wait(kInfinite));
    EXPECT_EQ(WaitCount(self), 0);
}

TEST_F(RunTokenTest, WakeEndsABlockedWaitOnTime)
{
    ThreadRecord* self = CurrentThreadRecord();
    Worker w;
    w.body = [&] {
        Wait(kInfinite);
        Wake(w.starter);  // the starter is blocked in a long timed Wait
        log_.push_back("W");
    };
    ASSERT_NE(Start(&w), nullptr);
    Wake(w.record);
    ASSERT_TRUE(AwaitQueueLength(1));
    // The worker's first Wake arrives during this wait, its second before we
    // get the token back.
    EXPECT_TRUE(Wait(60 * 1000));
    EXPECT_EQ(WaitCount(self), -1);
    Finish(1);
    EXPECT_EQ(log_, (std::vector<std::string>{"W"}));
}

TEST_F(RunTokenTest, AThreadWokenByTheHolderQueuesForTheTokenAndReturnsHoldingIt)
{
    ThreadRecord* self = CurrentThreadRecord();
    // A Wait with a time-out that passes while the holder keeps the token
    // after its Wake still counts as woken.
    for (std::uint32_t timeout : {kInfinite, 20u}) {
        SCOPED_TRACE(timeout);
        bool woken = false;
        bool held_on_return = false;
        Worker w;
        w.body = [&] {
            woken = Wait(timeout);
            held_on_return = CallerHoldsToken();
        };
        ASSERT_NE(Start(&w), nullptr);
        // The worker gave the token up in its Wait; the Wake queues it
        // without waking it, and the caller keeps running.
        Wake(w.record);
        EXPECT_EQ(TokenQueueLength(), 1);
        EXPECT_EQ(CurrentHolder(), self);
        EXPECT_EQ(WaitCount(w.record), 0);
        // Past the worker's time-out, the Wake still holds it in the queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        EXPECT_EQ(TokenQueueLength(), 1);
        Finish(1);
        EXPECT_TRUE(woken);
        EXPECT_TRUE(held_on_return);
    }
}

TEST_F(RunTokenTest, FaultInProgressKeepsTheToken)
{
    test::TempDir dir;
    dir.WriteFile("f", "x");
    Worker w;
    w.body = [&] {
        Wait(kInfinite);
        log_.push_back("W");
    };
    ASSERT_NE(Start(&w), nullptr);
    w.record->priority = 10;
    Wake(w.record);
    ASSERT_TRUE(AwaitQueueLength(1));

    SetFaultInProgress(true);
    EXPECT_TRUE(FaultInProgress());
    EXPECT_FALSE(Yield());
    EXPECT_EQ(Leave(), nullptr);
    {
        BlockingCall blocking;
    }
    FileHandle file = file::OpenRead((dir / "f").c_str());
    EXPECT_EQ(file::Size(file), 1u);
    file::Close(file);
    EXPECT_FALSE(Wait(0));
    EXPECT_EQ(CreateThread(RunWorker, &w), nullptr);
    EXPECT_EQ(CurrentHolder(), CurrentThreadRecord());
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(TokenQueueLength(), 1);

    SetFaultInProgress(false);
    EXPECT_FALSE(FaultInProgress());
    EXPECT_TRUE(Yield());
    EXPECT_EQ(log_, (std::vector<std::string>{"W"}));
    Finish(1);
}

TEST_F(RunTokenTest, OnlyOneThreadRunsAtATime)
{
    // Workers spin inside a section without giving up the token and meet
    // each other only at blocking calls and Yields.
    constexpr int kThreads = 6;
    constexpr int kRounds = 300;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    int rounds = 0;
    std::vector<Worker> workers(kThreads);
    for (Worker& w : workers) {
        w.body = [&] {
            for (int i = 0; i < kRounds; ++i) {
                if (inside.fetch_add(1) != 0)
                    overlaps.fetch_add(1);
                for (int spin = 0; spin < 50; ++spin)
                    std::this_thread::yield();
                int seen = rounds;
                rounds = seen + 1;
                inside.fetch_sub(1);
                if (i % 2 == 0) {
                    BlockingCall blocking;
                } else {
                    Yield();
                }
            }
        };
        ASSERT_NE(Start(&w), nullptr);
    }
    Finish(kThreads);
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(rounds, kThreads * kRounds);
}

}  // namespace
}  // namespace tsl

namespace tsl {
namespace {

// A thread the thread layer did not make enters editor code only inside a
// TokenScope, and then only while the token's holder is blocked.
TEST_F(RunTokenTest, AForeignThreadRunsInsideItsTokenScopeOnly)
{
    // Make sure the machinery runs, as it does once an editor has a worker.
    Worker warm_up{[] {}};
    ASSERT_NE(Start(&warm_up), nullptr);
    Finish(1);

    bool outside_may_touch = true;
    bool inside_may_touch = false;
    bool inside_holds = false;
    bool after_holds = true;
    std::thread reader([&] {
        outside_may_touch = MayTouchEditorState();
        {
            TokenScope scope;
            inside_may_touch = MayTouchEditorState();
            inside_holds = CallerHoldsToken();
            {
                TokenScope nested;  // changes nothing
            }
            log_.push_back("reader");
        }
        after_holds = CallerHoldsToken();
    });
    ASSERT_TRUE(AwaitQueueLength(1));
    log_.push_back("main");  // the reader waits while the token is held
    EXPECT_TRUE(CallerHoldsToken());
    {
        BlockingCall blocking;
        reader.join();
    }
    EXPECT_EQ(log_, (std::vector<std::string>{"main", "reader"}));
    EXPECT_FALSE(outside_may_touch);
    EXPECT_TRUE(inside_may_touch);
    EXPECT_TRUE(inside_holds);
    EXPECT_FALSE(after_holds);
}

}  // namespace
}  // namespace tsl
