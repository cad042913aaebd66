// The start-up routine both editors share: it installs the fatal-fault
// handler, builds the start's Config from the command line, and then either
// puts the command-line help into the message buffer or asks the front end
// for its display and hands it the file names. Errors of the start are lines
// beginning "ERROR:  " in the message buffer, which the front end shows when
// the routine returns.
#pragma once

#include <cstddef>

#include "config/config.h"
#include "config/fault_handler.h"
#include "config/switches.h"
#include "foundation/object.h"

namespace tsl {

// The display object of a front end (its view).
class Display : public Interface {
public:
    // Opens the files of this start; the names are valid only during the call.
    virtual void OpenFiles(const char* const* names, std::size_t count) = 0;

protected:
    ~Display() = default;
};

// What the start-up routine needs of the program's front end.
class FrontEnd {
public:
    virtual Ref<Display> CreateDisplay(Config* config) = 0;
    // True if the text was shown (then the message buffer is emptied).
    virtual bool ShowTextWindow(const char* title, const char* text) = 0;
    // Runs the display the start made until it ends (tsl: the toolkit's
    // event loop), before the messages are written.
    virtual void RunDisplay() {}
    // Shows the start's messages beside the display the start made, before
    // RunDisplay; true if shown (then they are not written to standard
    // output). tsl writes them when it ends.
    virtual bool ShowStartMessages(const char*) { return false; }

protected:
    ~FrontEnd() = default;
};

enum class StartResult {
    kNoFaultHandler,  // "unable to install the fatal-fault handler"
    kHelp,  // the help (or the banner line) is in the message buffer (or was shown)
    kDisplay,  // a display was made and given the files
    kNoConfig,  // "unable to locate or process config file(s)"
    kNoDisplay,  // "unable to initialize display"
    kBadSwitch,  // a switch that needs a parameter ended the command line
    kRefusedSwitch,  // an unknown or refused switch: its name and the syntax line
};

inline constexpr std::size_t kTitleSize = 50;
inline constexpr char kSyntaxText[] = "[switches] [<filename> ...]";

// Runs the start with the program's switches. `buffer` (size bytes) is the
// message buffer; everything is appended to it bounded, so long text is cut
// at its end.
StartResult Startup(int argc, char** argv, const SwitchList* switches, char* buffer, std::size_t size,
                    FrontEnd* front_end);

// What tells the two editors apart at start.
struct EditorProgram {
    const char* banner;  // shown above the help; lives as long as the process
    SwitchTable switches;  // the program's own, after the editors' shared ones
    std::size_t message_size;  // tsl: 1200 bytes; tslw: 2000 (at most kMaxMessageSize)
    FaultTextSink fault_sink;  // where the fatal-fault text goes
};
inline constexpr std::size_t kMaxMessageSize = 2000;

// The editor start routine both program entries call: it sets the banner
// and the fault sink, runs the start with the editors' switches and the
// program's own, and writes the message buffer (help text, start-up errors)
// to standard output, also when the process ends through exit() elsewhere.
// Returns the process's exit status: 0 for help, the version or a display,
// 2 for a refused switch, 1 otherwise, and 1 when the messages could not be
// written.
int RunEditor(const EditorProgram& program, FrontEnd* front_end, int argc, char** argv);

// The process-wide title (at most 49 characters): "Tslw" until a start
// reads the setting "Title".
const char* Title();
// The banner line of the program (name, version and what it is), shown
// above the help; the text must live as long as the process.
void SetBanner(const char* banner);
// The banner of the last SetBanner (none before it).
const char* Banner();

}  // namespace tsl
