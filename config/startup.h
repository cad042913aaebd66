// The start-up routine both editors share: it installs the fatal-fault
// handler, builds the start's Config from the command line, and then either
// puts the command-line help into the message buffer or asks the front end
// for its display and hands it the file names. Errors of the start are lines
// beginning "ERROR:  " in the message buffer, which the front end shows when
// the routine returns.
#pragma once

#include <cstddef>

#include "config/config.h"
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

protected:
    ~FrontEnd() = default;
};

enum class StartResult {
    kNoFaultHandler,  // "unable to install the fatal-fault handler"
    kHelp,  // the help is in the message buffer (or was shown)
    kDisplay,  // a display was made and given the files
    kNoConfig,  // "unable to locate or process config file(s)"
    kNoDisplay,  // "unable to initialize display"
};

inline constexpr std::size_t kTitleSize = 50;
inline constexpr char kSyntaxText[] = "[switches] [<filename> ...]";

// Runs the start. `buffer` (size bytes) is the message buffer; everything is
// appended to it bounded, so long text is cut at its end.
StartResult Startup(int argc, char** argv, char* buffer, std::size_t size, FrontEnd* front_end);

// The process-wide title (at most 49 characters): "Tslw" until a start
// reads the setting "Title".
const char* Title();
// The banner line of the program (name, version and what it is), shown
// above the help; the text must live as long as the process.
void SetBanner(const char* banner);

}  // namespace tsl
