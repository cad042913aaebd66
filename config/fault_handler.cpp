// The editors' fatal-fault handler on top of the fault signals.
#include "config/fault_handler.h"

#include <atomic>

#include "foundation/fault_signals.h"
#include "foundation/run_token.h"

namespace tsl {

namespace {

std::atomic<FaultTextProvider> text_provider{nullptr};
std::atomic<FaultTextSink> text_sink{nullptr};
std::atomic<CrashSalvage> crash_salvage{nullptr};
std::atomic<ScreenRestore> screen_restore{nullptr};

void OnFatalFault(int)
{
    // Before anything that may fail or write: the user's terminal first.
    if (ScreenRestore restore = screen_restore.load())
        restore();
    FaultTextProvider provider = text_provider.load();
    if (!provider)
        return;
    // While another thread holds the token it may be in the middle of
    // changing what the salvage would read (a terminal reader or GUI thread
    // between its token scopes, a thread the editor never knew). When nobody
    // holds it, every editor thread is waiting or blocked in the system and
    // nothing is being changed.
    if (!CallerHoldsToken() && !NobodyHoldsToken())
        return;
    const char* text = provider();
    if (FaultTextSink sink = text_sink.load())
        sink(text);
}

}  // namespace

bool InstallFaultHandler(FaultTextProvider provider)
{
    text_provider.store(provider);
    return InstallFaultSignals(OnFatalFault);
}

void SetFaultTextSink(FaultTextSink sink) { text_sink.store(sink); }

void SetCrashSalvage(CrashSalvage salvage) { crash_salvage.store(salvage); }

void SetFaultScreenRestore(ScreenRestore restore) { screen_restore.store(restore); }

const char* EditorFaultText()
{
    if (CrashSalvage salvage = crash_salvage.load())
        salvage();
    return kFatalFaultText;
}

void ConsoleFaultSink(const char* text)
{
    WriteFaultText(1, text);
    WriteFaultText(1, "\n");
}

}  // namespace tsl
