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

void OnFatalFault(int)
{
    FaultTextProvider provider = text_provider.load();
    if (!provider)
        return;
    // Without the token, another thread may be in the middle of changing
    // what the salvage would read (a terminal reader or GUI thread between
    // its token scopes, a worker in a blocking call, a thread the editor
    // never knew).
    if (!CallerHoldsToken())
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
