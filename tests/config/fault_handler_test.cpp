// The fatal-fault handler, in child processes that really crash.
#include "config/fault_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "foundation/fault_signals.h"
#include "foundation/run_token.h"

namespace tsl {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

void ErrorSink(const char* text)
{
    // The flag that keeps other threads out is set while the sink runs.
    WriteFaultText(2, FaultInProgress() ? "sink:" : "sink without the flag:");
    WriteFaultText(2, text);
    WriteFaultText(2, "\n");
}

void Salvage() { WriteFaultText(2, "salvage ran\n"); }

const char* FaultingProvider()
{
    WriteFaultText(2, "provider ran\n");
    std::raise(SIGSEGV);  // a second fault while handling the first
    return "never";
}


class FaultHandlerDeathTest : public ::testing::Test {
protected:
    FaultHandlerDeathTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FaultHandlerDeathTest, RunsTheSalvageShowsTheTextAndStillCrashes)
{
    struct Case {
        int signal;
        void (*crash)();
    } cases[] = {
        {SIGABRT, [] { std::abort(); }},
        {SIGSEGV, [] { std::raise(SIGSEGV); }},
        {SIGFPE, [] { std::raise(SIGFPE); }},
        {SIGBUS, [] { std::raise(SIGBUS); }},
        {SIGILL, [] { std::raise(SIGILL); }},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                SetFaultTextSink(ErrorSink);
                SetCrashSalvage(Salvage);
                if (!InstallFaultHandler(EditorFaultText))
                    std::_Exit(3);
                c.crash();
            },
            ::testing::KilledBySignal(c.signal),
            HasSubstr("salvage ran\nsink:A fatal program fault has occurred.\n"
                      "It may be possible to salvage file data from *.chk files.\n"))
            << c.signal;
    }
}

TEST_F(FaultHandlerDeathTest, ShowsNothingWithoutAProviderAndSalvagesOnlyWhenNoOtherThreadHoldsTheToken)
{
    EXPECT_EXIT(
        {
            SetFaultTextSink(ErrorSink);
            SetCrashSalvage(Salvage);
            if (!InstallFaultHandler(nullptr))
                std::_Exit(3);
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), AllOf(Not(HasSubstr("sink:")), Not(HasSubstr("salvage"))));
    EXPECT_EXIT(
        {
            SetFaultTextSink(ErrorSink);
            SetCrashSalvage(Salvage);
            if (!InstallFaultHandler(EditorFaultText))
                std::_Exit(3);
            // An editor thread that gave the token up faults.
            if (!CreateThread(
                    [](void* first) {
                        (void)Leave();
                        // Fault only once the first thread waits with the
                        // token given up, so nobody can be editing. Nobody
                        // holds it also in the moment before the first
                        // thread takes it back from starting us; its wait
                        // count tells the two apart.
                        while (WaitCount(static_cast<ThreadRecord*>(first)) != 1 || !NobodyHoldsToken())
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        std::abort();
                    },
                    CurrentThreadRecord()))
                std::_Exit(3);
            Wait(kInfinite);
        },
        ::testing::KilledBySignal(SIGABRT), HasSubstr("salvage ran\nsink:A fatal program fault"));
    EXPECT_EXIT(
        {
            SetFaultTextSink(ErrorSink);
            SetCrashSalvage(Salvage);
            if (!InstallFaultHandler(EditorFaultText))
                std::_Exit(3);
            // It faults while the first thread holds the token and may be
            // changing what the salvage would read.
            if (!CreateThread(
                    [](void*) {
                        (void)Leave();
                        while (NobodyHoldsToken())
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        std::abort();
                    },
                    nullptr))
                std::_Exit(3);
            for (;;)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        },
        ::testing::KilledBySignal(SIGABRT), AllOf(Not(HasSubstr("sink:")), Not(HasSubstr("salvage"))));
}

TEST_F(FaultHandlerDeathTest, AnEditorThreadHoldingTheTokenRunsTheSalvage)
{
    EXPECT_EXIT(
        {
            SetFaultTextSink(ErrorSink);
            SetCrashSalvage(Salvage);
            if (!InstallFaultHandler(EditorFaultText))
                std::_Exit(3);
            if (!CreateThread([](void*) { std::abort(); }, nullptr))
                std::_Exit(3);
            Wait(kInfinite);
        },
        ::testing::KilledBySignal(SIGABRT), HasSubstr("salvage ran\nsink:A fatal program fault"));
}

// A thread the editor did not start (a terminal reader, a library's
// thread) faults while the first thread holds the token and may be editing.
TEST_F(FaultHandlerDeathTest, AThreadOutsideTheLayerWithoutTheTokenNeverRunsTheSalvage)
{
    EXPECT_EXIT(
        {
            SetFaultTextSink(ErrorSink);
            SetCrashSalvage(Salvage);
            if (!InstallFaultHandler(EditorFaultText))
                std::_Exit(3);
            std::thread outside([] { std::abort(); });
            outside.join();
        },
        ::testing::KilledBySignal(SIGABRT), AllOf(Not(HasSubstr("sink:")), Not(HasSubstr("salvage"))));
}

TEST_F(FaultHandlerDeathTest, AFaultDuringTheSalvageEndsTheProcess)
{
    EXPECT_EXIT(
        {
            SetFaultTextSink(ErrorSink);
            if (!InstallFaultHandler(FaultingProvider))
                std::_Exit(3);
            std::abort();
        },
        ::testing::KilledBySignal(SIGSEGV), AllOf(HasSubstr("provider ran\n"), Not(HasSubstr("sink:"))));
}

}  // namespace
}  // namespace tsl
