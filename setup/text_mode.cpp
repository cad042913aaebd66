// Questions and answers of the text mode.
#include "setup/text_mode.h"

#include <cstring>

#include "foundation/file_system.h"
#include "foundation/heap.h"
#include "foundation/strings.h"

namespace tsl::setup {

namespace {

// Holds setup's dialogue over a terminal: text goes out through Print and PrintPlain, and answers
// come back as lines through ReadAnswer, on which AskYesNo is built. AskSetupQuestions works on a
// copy of the caller's choices and writes it back only after the final acceptance, so a cancelled
// run leaves them as they were. The end of the input travels up as a false ReadAnswer or a false
// `ok` and becomes the result 2.
constexpr std::size_t kLicenseLimit = 1 << 20;  // the licence is read bounded

void Print(const char* text)
{
    // Nothing more can be said when the output is closed.
    (void)WriteStdout(text);
}

// One answer line without its line end; false at the end of the input.
bool ReadAnswer(std::FILE* input, char* buffer, std::size_t size)
{
    if (!std::fgets(buffer, static_cast<int>(size), input)) {
        Print("\n");  // the end of the input (Ctrl+D) ends the question's line
        return false;
    }
    std::size_t n = std::strlen(buffer);
    bool whole = n > 0 && buffer[n - 1] == '\n';
    while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r'))
        buffer[--n] = '\0';
    if (!whole) {
        // The rest of an overlong line is not another answer.
        int c;
        while ((c = std::fgetc(input)) != EOF && c != '\n') {
        }
    }
    return true;
}

// A yes/no question with a default; false in `ok` at the end of the input.
bool AskYesNo(std::FILE* input, const char* question, bool fallback, bool* ok)
{
    for (;;) {
        Print(question);
        Print(fallback ? " [Y/n] " : " [y/N] ");
        char answer[64];
        if (!ReadAnswer(input, answer, sizeof answer)) {
            *ok = false;
            return false;
        }
        if (!answer[0])
            return fallback;
        // Only the first letter counts, so "Yes" and "y" are the same; another letter brings the
        // question again.
        char c = AsciiLower(answer[0]);
        if (c == 'y')
            return true;
        if (c == 'n')
            return false;
    }
}

struct Question {
    const char* text;
    // A pointer to member lets one loop read the default from the field and write the answer back
    // to it.
    bool Choices::*field;
};
constexpr Question kChoiceQuestions[] = {
    {"Create program group in the applications menu?", &Choices::menu},
    {"Create shortcut on desktop?", &Choices::desktop},
    {"Create shortcut in path?", &Choices::path},
};

}  // namespace

void PrintPlain(const char* text)
{
    char chunk[512];
    std::size_t n = 0;
    for (const char* p = text; *p; ++p) {
        // Bytes from 0x80 up pass unchanged, so UTF-8 text survives. As a signed char they would
        // be negative and count as control bytes.
        unsigned char c = static_cast<unsigned char>(*p);
        chunk[n++] = (c < 0x20 && c != '\n' && c != '\t') || c == 0x7F ? '?' : *p;
        // The last byte is kept for the terminator: 1000 characters go out as 511 and then 489.
        if (n == sizeof chunk - 1) {
            chunk[n] = '\0';
            Print(chunk);
            n = 0;
        }
    }
    chunk[n] = '\0';
    Print(chunk);
}

int AskSetupQuestions(const SetupConfig& setup, Choices* choices, std::FILE* input)
{
    Print("This program will install\n  ");
    PrintPlain(setup.description);
    Print("\non this computer.\n\nUse of this software is subject to acceptance of the license agreement.\n\n");
    HeapArray<char> license;
    if (license.Allocate(kLicenseLimit) && ReadLicense(setup.license_path, license.Get(), license.Count())) {
        PrintPlain(license.Get());
        Print("\n\n");
    }
    Choices asked = *choices;
    bool ok = true;
    if (!asked.current_user_locked) {
        bool before = asked.current_user;
        asked.current_user = AskYesNo(input, "Install for current user only?", asked.current_user, &ok);
        if (!ok)
            return 2;
        // The proposal follows the scope, as the dialog's relative folder does.
        char full[kPathSize];
        bool completed = false;
        // The folder is proposed anew only when the answer changed the scope; otherwise the folder
        // passed in stays.
        if (asked.current_user != before &&
            CompleteFolder(setup.target_folder, asked.current_user, full, sizeof full, &completed))
            BoundedCopy(asked.folder, sizeof asked.folder, full);
    }
    for (;;) {
        Print("Destination folder [");
        PrintPlain(asked.folder);
        Print("]: ");
        // Room for the longest path, CR, LF and the terminator. A longer answer still measures
        // kPathSize or more below and is refused, not taken in a cut form.
        char answer[kPathSize + 2];
        if (!ReadAnswer(input, answer, sizeof answer))
            return 2;
        if (!answer[0])
            break;
        char full[kPathSize];
        bool completed = false;
        if (std::strlen(answer) < kPathSize &&
            CompleteFolder(answer, asked.current_user, full, sizeof full, &completed)) {
            BoundedCopy(asked.folder, sizeof asked.folder, full);
            if (!completed)
                break;
            // A relative name is shown completed and asked again.
            continue;
        }
        Print("Specified destination folder is not valid.\n");
    }
    for (const Question& q : kChoiceQuestions) {
        asked.*(q.field) = AskYesNo(input, q.text, asked.*(q.field), &ok);
        if (!ok)
            return 2;
    }
    Print("\nDestination folder: ");
    PrintPlain(asked.folder);
    Print("\n");
    // An empty line declines here, while at the folder question it accepts what is shown.
    if (!AskYesNo(input, "Accept the license agreement and install?", false, &ok) || !ok)
        return 2;
    *choices = asked;
    return 1;
}

int AskUninstallQuestion(const SetupConfig& setup, std::FILE* input)
{
    Print("This program will uninstall\n  ");
    PrintPlain(setup.description);
    Print("\nlocated in folder\n  ");
    PrintPlain(setup.setup_folder);
    Print("\nfrom this computer.\n");
    bool ok = true;
    return AskYesNo(input, "Uninstall?", false, &ok) && ok ? 1 : 2;
}

}  // namespace tsl::setup
