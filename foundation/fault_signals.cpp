// Fatal-fault signal handling on POSIX (sigaction on an alternate stack).
#include "foundation/fault_signals.h"

#include "foundation/descriptor_io.h"
#include "foundation/heap.h"
#include "foundation/run_token.h"

#include <setjmp.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

namespace tsl {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t kStackSize = 256 * 1024;

std::atomic<FaultRoutine> fault_routine{nullptr};
std::atomic<bool> fault_seen{false};
bool installed = false;
thread_local HeapArray<char> thread_stack;  // made by PrepareThreadFaultStack
thread_local sigjmp_buf* guarded_call = nullptr;  // set by RunGuarded

void OnFault(int signal, siginfo_t*, void*)
{
    if (sigjmp_buf* guard = guarded_call) {
        guarded_call = nullptr;
        siglongjmp(*guard, 1);
    }
    bool expected = false;
    if (fault_seen.compare_exchange_strong(expected, true)) {
        // From here on the run token stays with this thread.
        SetFaultInProgress(true);
        if (FaultRoutine routine = fault_routine.load())
            routine(signal);
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
}

}  // namespace

bool PrepareThreadFaultStack()
{
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return true;
    // Kept until ReleaseThreadFaultStack: a fault may come at any time.
    HeapArray<char> memory;
    if (!memory.Allocate(kStackSize))
        return false;
    stack_t stack;
    std::memset(&stack, 0, sizeof stack);
    stack.ss_sp = memory.Get();
    stack.ss_size = kStackSize;
    if (sigaltstack(&stack, nullptr) != 0)
        return false;
    thread_stack = std::move(memory);
    return true;
}

void ReleaseThreadFaultStack()
{
    if (!thread_stack)
        return;
    stack_t stack;
    std::memset(&stack, 0, sizeof stack);
    stack.ss_flags = SS_DISABLE;
    if (sigaltstack(&stack, nullptr) == 0)
        thread_stack.Reset();
}

bool InstallFaultSignals(FaultRoutine routine)
{
    fault_routine.store(routine);
    if (installed)
        return true;
    // Without its own stack a handler cannot run after a stack overflow.
    if (!PrepareThreadFaultStack())
        return false;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnFault;
    // No deferral: a second fault inside the routine re-enters the handler,
    // which then goes straight to the default action.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) {
        if (sigaction(signal, &action, nullptr) != 0)
            return false;  // tried again by the next call
    }
    installed = true;
    return true;
}

void WriteFaultText(int descriptor, const char* text)
{
    // Nothing more can be done about a text that cannot be shown.
    if (text)
        (void)io::WriteAll(descriptor, text, std::strlen(text));
}

bool RunGuarded(void (*function)(void*), void* argument)
{
    sigjmp_buf guard;
    sigjmp_buf* outer = guarded_call;
    if (sigsetjmp(guard, 1) != 0) {
        guarded_call = outer;
        return false;
    }
    guarded_call = &guard;
    function(argument);
    guarded_call = outer;
    return true;
}

}  // namespace tsl
