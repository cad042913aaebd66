// The fatal-fault handler of the editors: on a fatal fault the text provider
// runs (the editors' provider writes the salvage files) and its text goes to
// the sink, then the process ends as the crash it is.
#pragma once

namespace tsl {

// Runs the salvage and returns the text to show.
using FaultTextProvider = const char* (*)();
// Shows the text (tsl: standard output; tslw: a message box).
using FaultTextSink = void (*)(const char* text);
// Writes the salvage copies of modified documents.
using CrashSalvage = void (*)();

inline constexpr char kFatalFaultText[] =
    "A fatal program fault has occurred.\nIt may be possible to salvage file data from *.chk files.";

// Records the provider; the first call installs the handler for the process.
// The provider runs on the faulting thread, whether or not it holds the run
// token. False when the handler could not be installed.
[[nodiscard]] bool InstallFaultHandler(FaultTextProvider provider);
void SetFaultTextSink(FaultTextSink sink);
// The editing core hooks its salvage in here.
void SetCrashSalvage(CrashSalvage salvage);
// Puts the screen back as the user had it (the terminal driver's raw mode
// and alternate screen); runs first on every fatal fault, from any thread,
// so it must be async-signal-safe. Null removes it.
using ScreenRestore = void (*)();
void SetFaultScreenRestore(ScreenRestore restore);

// The editors' provider: runs the salvage (when one is set) and returns
// kFatalFaultText.
const char* EditorFaultText();
// The console sink: the text and a line feed on standard output.
void ConsoleFaultSink(const char* text);

}  // namespace tsl
