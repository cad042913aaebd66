// Switch handling, configuration loading and the choice of front end.
#include "setup/setup_program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/config.h"
#include "config/config_store.h"
#include "foundation/path.h"
#include "foundation/strings.h"
#include "setup/install_flow.h"
#include "setup/setup_dialog.h"
#include "setup/setup_disk.h"
#include "setup/setup_names.h"
#include "setup/text_mode.h"

namespace tsl::setup {

namespace {

// Runs setup from the command line to an exit code. RunSetup parses the switches, carries out
// pending operations, finds and reads the configuration, and then installs or removes, asking
// through dialogs or on the terminal unless the run is unattended or dry. Results that carry a
// message go through Finish, which cleans the text, shows it and returns the code. Finish relies
// on three file-level variables, so RunSetup has to set them before its first call.
constexpr char kHelp[] =
    "setup - installs and removes a program described by a setup configuration\n"
    "syntax:  setup [switches]\n"
    "valid switches:\n"
    "  -? or -h  show this help information\n"
    "  -d[<section>:]<key>=<value>  define config setting (-dTargetFolder=..., -dCurrentUserOnly=1)\n"
    "  -c<filename>  use alternate setup config file\n"
    "  -y  install or remove without questions, with the proposed folder and choices\n"
    "  -n  dry run: print every planned change and change nothing\n"
    "  -r<folder>  staging root for packagers (machine-wide layout below the folder)\n"
    "  -p  carry out pending file operations\n"
    "exit codes: 0 done, 1 error, 2 cancelled or usage, 3 done with pending operations\n";

// `config_file` points into argv and is not copied. `definitions` is created by ParseArguments and
// stays null until then.
struct Arguments {
    bool help = false;
    bool pending = false;
    const char* config_file = nullptr;
    Ref<ConfigStore> definitions;
};

// Takes the switches; false for anything that is not one of them.
bool ParseArguments(int argc, char** argv, RunOptions* run, Arguments* args)
{
    args->definitions = ConfigStore::MakeMemory();
    if (!args->definitions)
        return false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // A bare "-" and words without a leading dash are refused, so there are no positional
        // arguments.
        if (a[0] != '-' || !a[1])
            return false;
        char letter = AsciiLower(a[1]);
        const char* parameter = a + 2;
        bool takes = letter == 'd' || letter == 'c' || letter == 'r';
        // A parameter may be attached or follow as the next argument: "-cmy.cfg" and "-c my.cfg"
        // mean the same. The second form advances `i`, so the parameter is not read as a switch.
        if (takes && !parameter[0]) {
            if (i + 1 >= argc)
                return false;
            parameter = argv[++i];
        } else if (!takes && a[2]) {
            return false;
        }
        switch (letter) {
        case '?':
        case 'h': args->help = true; break;
        case 'y': run->unattended = true; break;
        case 'n': run->dry_run = true; break;
        case 'p': args->pending = true; break;
        case 'c': args->config_file = parameter; break;
        case 'd':
            if (!ApplyDefinition(args->definitions.Get(), parameter))
                return false;
            break;
        case 'r': {
            char absolute[kPathSize];
            // The root is stored as a clean absolute path. "/" is refused because staging below it
            // would be the live system, and an empty root is what marks a normal run.
            if (!MakeAbsolutePath(nullptr, parameter, absolute, sizeof absolute, DotRuns::kNames) ||
                !IsCleanAbsolutePath(absolute) || std::strcmp(absolute, "/") == 0)
                return false;
            BoundedCopy(run->root, sizeof run->root, absolute);
            break;
        }
        default: return false;
        }
    }
    return true;
}

void Print(const char* text)
{
    // Nothing more can be said when the output is closed.
    (void)WriteStdout(text);
}

// Set once the dialogs are in use: messages go to a message box then.
bool use_dialogs = false;
bool dry_run = false;
// Points at a literal or at the description inside RunSetup's local SetupConfig, so it may be used
// only while that call is running.
const char* caption = "Setup";

// Takes the outcome by value, so rewriting the message leaves the caller's copy alone.
int Finish(Outcome outcome)
{
    // Names from the configuration are in the message: no control byte of
    // theirs reaches the terminal or the message box.
    char visible[kMessageSize];
    // Goes through a second buffer because an escaped byte grows to four and could not be
    // rewritten in place.
    MakeVisible(outcome.message, visible, sizeof visible);
    BoundedCopy(outcome.message, sizeof outcome.message, visible);
    if (dry_run)
        BoundedAppend(outcome.message, sizeof outcome.message,
                      outcome.message[0] ? "\nNothing changed (dry run)." : "Nothing changed (dry run).");
    if (outcome.message[0] && use_dialogs) {
        ShowMessage(caption, outcome.message, outcome.success);
    } else if (outcome.message[0]) {
        Print(outcome.message);
        std::size_t n = std::strlen(outcome.message);
        // The message is known not to be empty here, so n - 1 is a valid index.
        if (outcome.message[n - 1] != '\n')
            Print("\n");
    }
    // The readme is started only where one of these variables announces a graphical session.
    if (outcome.show_readme && (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))) {
        const char* argv[] = {outcome.readme_program, outcome.readme_path, nullptr};
        (void)process::Spawn(argv, outcome.install_folder, false, nullptr);  // a readme that does not open is no failure
    }
    return outcome.exit_code;
}

}  // namespace

int RunSetup(int argc, char** argv)
{
    RunOptions run;
    Arguments args;
    run.privileged = process::EffectiveUser() == 0;
    // Comes first because the default configuration path is built from the program's own path.
    if (!file::ProgramPath(run.program_path, sizeof run.program_path)) {
        Print("Unable to locate setup config file.\n");
        return kExitError;
    }
    if (!ParseArguments(argc, argv, &run, &args)) {
        Print(kHelp);
        return kExitCancelled;
    }
    if (args.help) {
        Print(kHelp);
        return kExitDone;
    }
    dry_run = run.dry_run;
    // The tests run from left to right, so StartDialogs is reached only in an interactive run that
    // has a display. Later code can therefore take `use_dialogs` as proof that the run is neither
    // unattended nor dry.
    use_dialogs = !run.unattended && !run.dry_run && !args.pending && HaveDisplay() && StartDialogs(argv[0]);
    if (args.pending)
        return Finish(RunPending(run));
    // Operations left by an earlier run are carried out first.
    if (!run.dry_run && !run.root[0])
        (void)RunPending(run);  // what fails stays pending for the next run

    Outcome outcome;
    BoundedCopy(outcome.message, sizeof outcome.message, "Unable to locate setup config file.");
    char config_path[kPathSize];
    char named[kPathSize] = {};
    // "-c" wins over a ConfigFile set with "-d", and the name derived from the program is used
    // when neither is given.
    if (args.config_file)
        BoundedCopy(named, sizeof named, args.config_file);
    else
        (void)args.definitions->GetString(nullptr, "ConfigFile", nullptr, named, sizeof named);  // unset: the default
    bool have_path;
    if (named[0]) {
        have_path = MakeAbsolutePath(nullptr, named, config_path, sizeof config_path, DotRuns::kNames);
    } else {
        std::size_t n = std::strlen(run.program_path);
        // Room for the four characters of ".cfg" and the NUL, which the copy of 5 bytes below
        // brings along: "/opt/app/setup" gives "/opt/app/setup.cfg".
        have_path = n + 4 < sizeof config_path;
        if (have_path) {
            std::memcpy(config_path, run.program_path, n);
            std::memcpy(config_path + n, ".cfg", 5);
        }
    }
    Ref<ConfigStore> store = have_path ? ConfigStore::Open(config_path, StoreOpen::kReadOnly) : nullptr;
    // A store that could not be opened leaves `config` null too, so one test below covers a bad
    // path, a missing file and unreadable content.
    Ref<Config> config = store ? Config::FromLayers(args.definitions.Get(), nullptr, store.Get(), nullptr, config_path)
                               : nullptr;
    if (!config) {
        // Say why a file that is there cannot be read.
        FileIdentity identity;
        // `have_path` is tested first because `config_path` holds nothing usable without it. A
        // file that is not there keeps the plain message.
        if (have_path && file::PathIdentity(config_path, true, &identity)) {
            BoundedAppend(outcome.message, sizeof outcome.message, "\n");
            BoundedAppend(outcome.message, sizeof outcome.message, config_path);
            BoundedAppend(outcome.message, sizeof outcome.message,
                          identity.size >= kConfigSizeLimit ? ": the file is too large" : ": the file cannot be read");
        }
        return Finish(outcome);
    }
    SetupConfig setup;
    int code = kExitError;
    bool read = ReadSetupConfig(config.Get(), config_path, &setup, &outcome);
    // Set before `read` is looked at, so the message about a faulty configuration can already
    // carry the program's own caption.
    if (setup.description[0])
        caption = setup.description;
    if (!read) {
        code = Finish(outcome);
    } else if (setup.install) {
        Choices choices;
        // `choices` is consulted even after a failure: for a per-user install without a usable
        // home folder the message blames HOME, otherwise TargetFolder.
        if (!ProposeChoices(setup, run, &choices)) {
            char home[kPathSize];
            BoundedCopy(outcome.message, sizeof outcome.message,
                        choices.current_user && !FindFolder(FolderKind::kHome, Scope::kUser, home, sizeof home)
                            ? "Error initializing install folder.\nHOME must name a folder by its full path, without control characters."
                            : "Error in setup config file.\nTargetFolder is not a usable folder name.");
            code = Finish(outcome);
        } else if (run.unattended || run.dry_run) {
            code = Finish(Install(setup, choices, run));
        } else if (use_dialogs) {
            // Only an answer of 1 goes on to Install. Other answers end with the cancel code and
            // without a message, as Finish is not called.
            code = ShowSetupDialog(setup, &choices) == 1 ? Finish(Install(setup, choices, run)) : kExitCancelled;
        } else {
            code = AskSetupQuestions(setup, &choices, stdin) == 1 ? Finish(Install(setup, choices, run))
                                                                  : kExitCancelled;
        }
    } else {
        if (use_dialogs)
            return ShowUninstallDialog(setup) == 1 ? Finish(Remove(setup, run)) : kExitCancelled;
        // The question is the last operand, so an unattended or dry run never reaches it and does
        // not wait on stdin.
        if (run.unattended || run.dry_run || AskUninstallQuestion(setup, stdin) == 1)
            code = Finish(Remove(setup, run));
        else
            code = kExitCancelled;
    }
    return code;
}

}  // namespace tsl::setup
