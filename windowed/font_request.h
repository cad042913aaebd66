// The Font item's request for a font: a dialog shown without a nested loop
// that answers once, when the user accepts it. The request goes through a
// seam, so that the system-dialog helper process can take it over and
// tests can answer it themselves.
#pragma once

#include <QFont>

class QWidget;

namespace tsl {

// Called with the accepted font; never after `owner` has gone.
using FontAnswer = void (*)(void* context, const QFont& font);
// Shows the request for `owner` (the window) and returns the dialog it
// opened, or none when it answers by other means.
using FontRequestSeam = QWidget* (*)(QWidget* owner, const QFont& current, FontAnswer answer, void* context);

QWidget* RequestFont(QWidget* owner, const QFont& current, FontAnswer answer, void* context);
// Replaces the request (null: the font dialog again).
void SetFontRequestSeam(FontRequestSeam seam);
// True while a seam answers instead of the dialog.
bool FontRequestReplaced();

}  // namespace tsl
