// A thread that has just been handed the run token holds it, even while the
// thread that gave it is still inside the token code: CallerHoldsToken
// must say so, and a TokenScope on it must not take the token a second time
// and give it away at its end.
#include <gtest/gtest.h>

#include <atomic>

#include "foundation/run_token.h"
#include "tests/support/token_threads.h"

namespace tsl {
namespace {

constexpr int kRounds = 20000;

// Two threads hand the token to each other by Wake and Wait; after every
// hand-over the new holder asks whether it holds the token.
TEST(TokenHolder, TheThreadJustHandedTheTokenHoldsIt)
{
    std::atomic<int> misses{0};
    test::Worker partner;
    ThreadRecord* main_record = CurrentThreadRecord();
    partner.body = [&] {
        for (int i = 0; i < kRounds; ++i) {
            Wake(main_record);
            Wait(kInfinite);
            misses += !CallerHoldsToken();
            { TokenScope scope; }
            misses += !CallerHoldsToken();
        }
    };
    ASSERT_NE(test::Start(&partner), nullptr);
    for (int i = 0; i < kRounds; ++i) {
        Wait(kInfinite);
        misses += !CallerHoldsToken();
        { TokenScope scope; }
        misses += !CallerHoldsToken();
        Wake(partner.record);
    }
    test::Finish(1);
    EXPECT_EQ(misses.load(), 0);
}

}  // namespace
}  // namespace tsl
