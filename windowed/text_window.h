// The text window: an ownerless read-only window for longer texts (About,
// Getting Started, the command-line help), centred on the screen, with its
// line feeds shown as line breaks. While it is open it counts in the live
// count, so the process stays until it is closed. Window thread only.
#pragma once

#include <QDialog>

namespace tsl {

class TextWindow final : public QDialog {
public:
    TextWindow(const char* title, const char* text);
    ~TextWindow() override;
    // OK, Escape and closing: the window goes.
    void reject() override;
};

// Makes and shows one; false when it could not be made.
bool ShowTextWindow(const char* title, const char* text);

}  // namespace tsl
