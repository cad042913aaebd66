// The Setup and Uninstall dialogs and the final message box in Qt Widgets.
// Controls carry object names so that tests and accessibility tools reach
// them: "description", "license", "folder", "browse", "menu", "desktop",
// "path", "currentUser", "associate", "install", "uninstall", "cancel".
#pragma once

#include <QDialog>

#include "setup/install_flow.h"

class QCheckBox;
class QLineEdit;

namespace tsl::setup {

class SetupDialog final : public QDialog {
public:
    SetupDialog(const SetupConfig& setup, const Choices& choices, QWidget* parent = nullptr);
    // The choices as the dialog holds them (valid after Install).
    const Choices& Result() const { return choices_; }
    // What Install does: an invalid folder shows the error and stays; a
    // relative one is completed into the folder field and stays; a full
    // path closes the dialog with the choices.
    void PressInstall();

private:
    Choices choices_;
    QLineEdit* folder_ = nullptr;
    QCheckBox* menu_ = nullptr;
    QCheckBox* desktop_ = nullptr;
    QCheckBox* path_ = nullptr;
    QCheckBox* current_user_ = nullptr;
};

class UninstallDialog final : public QDialog {
public:
    UninstallDialog(const SetupConfig& setup, QWidget* parent = nullptr);
};

// Whether a desktop is there to show dialogs on.
bool HaveDisplay();
// Starts Qt for the dialogs (once; it lives as long as the process). False
// when it cannot connect to the display.
bool StartDialogs(char* program);
// Shows the dialog modally: Install (1) with `choices` updated, or Cancel (2).
int ShowSetupDialog(const SetupConfig& setup, Choices* choices);
int ShowUninstallDialog(const SetupConfig& setup);
// The final message, titled `caption`, with the error icon unless `success`.
void ShowMessage(const char* caption, const char* text, bool success);

}  // namespace tsl::setup
