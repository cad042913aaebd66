// The editors' fatal-fault handler on top of the fault signals.
#include "config/fault_handler.h"

#include <atomic>

#include "foundation/fault_signals.h"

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
    // Runs even when another editor thread holds the run token: what that
    // thread is changing may read back damaged, but the salvage only creates
    // new files, so a damaged copy costs nothing and a good one saves work.
    const char* text = provider();
    if (FaultTextSink sink = text_sink.load())
        sink(text);
}

}  // namespace

void InstallFaultHandler(FaultTextProvider provider)
{
    text_provider.store(provider);
    InstallFaultSignals(OnFatalFault);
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
