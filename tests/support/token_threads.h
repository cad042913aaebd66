// Helpers for tests that run editor threads under the run token: start a
// worker that Wakes its starter when done, wait for workers, and watch the
// token queue.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "foundation/run_token.h"

namespace tsl::test {

// Polls, keeping the token, until `length` threads queue for it.
inline bool AwaitQueueLength(int length)
{
    for (int i = 0; i < 20000; ++i) {
        if (TokenQueueLength() == length)
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

// A started thread runs `body` and then Wakes the thread that started it,
// which learns this way that the thread has finished.
struct Worker {
    std::function<void()> body;
    ThreadRecord* starter = nullptr;
    ThreadRecord* record = nullptr;
};

inline void RunWorker(void* raw)
{
    auto* worker = static_cast<Worker*>(raw);
    worker->body();
    Wake(worker->starter);
}

inline ThreadRecord* Start(Worker* worker)
{
    worker->starter = CurrentThreadRecord();
    worker->record = CreateThread(RunWorker, worker);
    return worker->record;
}

// Waits for `count` workers to finish.
inline void Finish(int count)
{
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(Wait(kInfinite));
}

}  // namespace tsl::test
