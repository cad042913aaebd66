// Gates on real threads: nesting, first-come hand-over, timed entry that
// runs out, and the race where ownership arrives as the wait runs out.
//
// The test thread keeps the run token except where a step gives it up, so
// each worker runs up to its gate wait inside CreateThread; threads queued
// for the token are observed through TokenQueueLength.
#include "foundation/gate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/run_token.h"
#include "tests/support/token_threads.h"

namespace tsl {
namespace {

using test::AwaitQueueLength;
using test::Finish;
using test::Start;
using test::Worker;

class GateTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        EXPECT_EQ(gate_.Owner(), nullptr);
        EXPECT_EQ(gate_.WaiterCount(), 0);
        EXPECT_EQ(ThreadCount(), 1);
        EXPECT_EQ(WaitCount(CurrentThreadRecord()), 0);
    }

    Gate gate_;
    std::vector<std::string> log_;  // touched only under the token
};

TEST_F(GateTest, NestedEnterHandsOverOnlyAtTheLastLeave)
{
    ThreadRecord* self = CurrentThreadRecord();
    ASSERT_TRUE(gate_.Enter());
    ASSERT_TRUE(gate_.Enter());
    ASSERT_TRUE(gate_.Enter(0));
    EXPECT_EQ(gate_.Depth(), 3);

    bool entered = false;
    bool try_entered = true;
    Worker w;
    w.body = [&] {
        try_entered = gate_.Enter(0);  // busy: no wait at all
        entered = gate_.Enter();
        log_.push_back("W owns");
        gate_.Leave();
    };
    ASSERT_NE(Start(&w), nullptr);
    EXPECT_FALSE(try_entered);
    EXPECT_EQ(gate_.WaiterCount(), 1);

    for (int depth = 2; depth >= 1; --depth) {
        gate_.Leave();
        EXPECT_EQ(gate_.Owner(), self);
        EXPECT_EQ(gate_.Depth(), depth);
        // Giving the token up does not let the waiter in.
        { BlockingCall blocking; }
        EXPECT_EQ(TokenQueueLength(), 0);
        EXPECT_TRUE(log_.empty());
    }
    gate_.Leave();
    EXPECT_EQ(gate_.Owner(), w.record);
    EXPECT_EQ(gate_.Depth(), 1);
    EXPECT_EQ(gate_.WaiterCount(), 0);
    // Handed over but not yet running: nobody else gets in meanwhile.
    EXPECT_FALSE(gate_.Enter(0));
    Finish(1);
    EXPECT_TRUE(entered);
    EXPECT_EQ(log_, (std::vector<std::string>{"W owns"}));

    // A Leave by a thread that does not own the gate changes nothing.
    ASSERT_TRUE(gate_.Enter());
    Worker stranger;
    stranger.body = [&] { gate_.Leave(); };
    ASSERT_NE(Start(&stranger), nullptr);
    Finish(1);
    EXPECT_EQ(gate_.Owner(), self);
    EXPECT_EQ(gate_.Depth(), 1);
    gate_.Leave();
}

TEST_F(GateTest, WaitersAreServedFirstComeFirstServed)
{
    ASSERT_TRUE(gate_.Enter());
    // "r" only waits for a release; the others want the gate.
    const std::vector<std::string> names = {"a", "r", "b", "c"};
    std::vector<Worker> workers(names.size());
    std::vector<bool> results(names.size(), false);
    for (std::size_t i = 0; i < names.size(); ++i) {
        workers[i].body = [&, i] {
            if (names[i] == "r") {
                // Woken with "b" by the first owner's Leave; which of the
                // two runs first is up to the system.
                results[i] = gate_.AwaitRelease(kInfinite) && gate_.Owner() != CurrentThreadRecord() &&
                             !log_.empty() && log_[0] == "a owns";
                return;
            }
            results[i] = gate_.Enter(kInfinite);
            log_.push_back(names[i] + (gate_.Owner() == CurrentThreadRecord() ? " owns" : " lost"));
            // Blocking while owning: the gate stays taken.
            { BlockingCall blocking; }
            gate_.Leave();
        };
        ASSERT_NE(Start(&workers[i]), nullptr);
        EXPECT_EQ(gate_.WaiterCount(), static_cast<int>(i + 1));
    }
    EXPECT_FALSE(gate_.AwaitRelease(kInfinite));  // the owner cannot wait for itself
    gate_.Leave();
    EXPECT_EQ(gate_.Owner(), workers[0].record);
    Finish(static_cast<int>(names.size()));
    EXPECT_EQ(log_, (std::vector<std::string>{"a owns", "b owns", "c owns"}));
    EXPECT_EQ(results, std::vector<bool>(names.size(), true));
    EXPECT_TRUE(gate_.AwaitRelease(0));  // free
}

TEST_F(GateTest, TimedEnterRunsOut)
{
    ThreadRecord* self = CurrentThreadRecord();
    ASSERT_TRUE(gate_.Enter());
    bool entered = true;
    bool released = true;
    int waiters_after = -1;
    std::int32_t count_after = 99;
    Worker w;
    w.body = [&] {
        entered = gate_.Enter(5);
        released = gate_.AwaitRelease(5);
        waiters_after = gate_.WaiterCount();
        count_after = WaitCount(CurrentThreadRecord());
    };
    ASSERT_NE(Start(&w), nullptr);
    Finish(1);
    EXPECT_FALSE(entered);
    EXPECT_FALSE(released);
    EXPECT_EQ(waiters_after, 0);
    EXPECT_EQ(count_after, 0);
    EXPECT_EQ(gate_.Owner(), self);
    gate_.Leave();
    EXPECT_EQ(gate_.Owner(), nullptr);
}

// The worker's timed wait runs out while we keep the token, so it queues
// for the token; we hand the gate over before it can look. It must come
// back owning the gate with the hand-over's Wake consumed.
TEST_F(GateTest, TimedEnterThatRunsOutAsOwnershipArrivesStillOwns)
{
    for (bool wants_ownership : {true, false}) {
        SCOPED_TRACE(wants_ownership ? "enter" : "await release");
        log_.clear();
        ASSERT_TRUE(gate_.Enter());
        bool result = false;
        bool owner_after = false;
        std::int32_t count_after = 99;
        Worker w;
        w.body = [&] {
            // Only once we queue for the token again does its wait hand the
            // token straight to us, so the wait runs out while we hold it
            // however slowly we come back from starting it.
            EXPECT_TRUE(AwaitQueueLength(1));
            result = wants_ownership ? gate_.Enter(20) : gate_.AwaitRelease(20);
            owner_after = gate_.Owner() == CurrentThreadRecord();
            count_after = WaitCount(CurrentThreadRecord());
            // A Wake left pending would make this wait return at once.
            log_.push_back(Wait(1) ? "stale wake" : "clean");
            if (owner_after)
                gate_.Leave();
        };
        ASSERT_NE(Start(&w), nullptr);
        ASSERT_TRUE(AwaitQueueLength(1));  // its wait has run out
        EXPECT_EQ(gate_.WaiterCount(), 1);
        gate_.Leave();
        EXPECT_EQ(gate_.WaiterCount(), 0);
        Finish(1);
        EXPECT_TRUE(result);
        EXPECT_EQ(owner_after, wants_ownership);
        EXPECT_EQ(count_after, 0);
        EXPECT_EQ(log_, (std::vector<std::string>{"clean"}));
    }
}

TEST_F(GateTest, AStrayWakeNeitherEndsTheWaitNorGetsLost)
{
    ASSERT_TRUE(gate_.Enter());
    bool entered = false;
    bool kept_wake = false;
    Worker w;
    w.body = [&] {
        entered = gate_.Enter();
        kept_wake = Wait(0);  // the stray Wake still counts here
        gate_.Leave();
    };
    ASSERT_NE(Start(&w), nullptr);
    Wake(w.record);  // not from the gate
    ASSERT_TRUE(AwaitQueueLength(1));
    { BlockingCall blocking; }  // let it see the Wake and wait again
    EXPECT_EQ(gate_.WaiterCount(), 1);
    EXPECT_FALSE(entered);
    gate_.Leave();
    Finish(1);
    EXPECT_TRUE(entered);
    EXPECT_TRUE(kept_wake);
}

TEST(GateObjectTest, CreateAndDestroy)
{
    Gate* gate = Gate::Create();
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(gate->Enter());
    EXPECT_EQ(gate->Owner(), CurrentThreadRecord());
    gate->Leave();
    EXPECT_EQ(gate->Owner(), nullptr);
    Gate::Destroy(gate);
    Gate::Destroy(nullptr);
}

}  // namespace
}  // namespace tsl
