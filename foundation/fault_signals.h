// Fatal-fault signals: one process-wide routine runs on the faulting thread,
// on an alternate signal stack, when SIGSEGV, SIGBUS, SIGILL, SIGFPE or
// SIGABRT arrives; afterwards the signal is raised again with its default
// action so that the process still ends as a crash. The routine runs for the
// first fault only; a fault during its run goes straight to the default
// action.
#pragma once

namespace tsl {

using FaultRoutine = void (*)(int signal);

// Sets the routine; the first successful call also installs the signal
// handlers and the calling thread's alternate stack. False (and tried again
// by the next call) when the stack or a handler could not be set.
[[nodiscard]] bool InstallFaultSignals(FaultRoutine routine);
// Gives the calling thread an alternate stack of its own for fault handling
// (threads other than the installing one); false when none could be made.
[[nodiscard]] bool PrepareThreadFaultStack();
// Gives back the stack PrepareThreadFaultStack made for the calling thread,
// before the thread ends.
void ReleaseThreadFaultStack();
// From the moment a fatal fault is being handled, FaultInProgress() of the
// run token (foundation/run_token.h) is true: the token is no longer given
// up, so no other editor thread runs.
// Writes text to a descriptor (1 standard output, 2 standard error) with
// calls that are safe inside a signal handler.
void WriteFaultText(int descriptor, const char* text);

}  // namespace tsl

// ---------------------------------------------------------------------------
// Guarded calls inside fault handling.
// ---------------------------------------------------------------------------

namespace tsl {

// Runs `function` (argument); a fatal-fault signal on this thread while it
// runs ends only that call, which then answers false. Used by the fault
// routine itself so that one damaged object does not stop the rest of it.
bool RunGuarded(void (*function)(void*), void* argument);

}  // namespace tsl
