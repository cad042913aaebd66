// The text mode of setup, for a terminal without a desktop (over SSH, or
// under sudo on Wayland): the Setup dialog's content and questions as lines
// on standard output and answers read from standard input.
#pragma once

#include <cstdio>

#include "setup/install_flow.h"

namespace tsl::setup {

// Shows the description and the licence and asks for the scope (unless
// locked), the folder and the choices; 1 (install, `choices` updated) or 2
// (cancelled, also at the end of the input).
int AskSetupQuestions(const SetupConfig& setup, Choices* choices, std::FILE* input);
// Shows what will be removed and asks; 1 (uninstall) or 2 (cancelled).
int AskUninstallQuestion(const SetupConfig& setup, std::FILE* input);

// Writes `text` with every control byte but line feed and tab shown as "?",
// so that a licence file cannot send sequences to the terminal.
void PrintPlain(const char* text);

}  // namespace tsl::setup
