// The font request: Qt's font dialog (not the platform's), opened without a
// nested loop, unless a seam answers instead.
#include "windowed/font_request.h"

#include <QFontDialog>

#include <new>

namespace tsl {
namespace {

FontRequestSeam seam = nullptr;

QWidget* ShowFontDialog(QWidget* owner, const QFont& current, FontAnswer answer, void* context)
{
    QFontDialog* dialog = new (std::nothrow) QFontDialog(current, owner);
    if (!dialog)
        return nullptr;
    dialog->setOption(QFontDialog::DontUseNativeDialog);
    dialog->setOption(QFontDialog::MonospacedFonts);
    dialog->setWindowTitle(QStringLiteral("Font"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is the owner's child: it goes with the window, and so does
    // the answer.
    QObject::connect(dialog, &QFontDialog::fontSelected, dialog,
                     [answer, context](const QFont& font) { answer(context, font); });
    dialog->open();
    return dialog;
}

}  // namespace

QWidget* RequestFont(QWidget* owner, const QFont& current, FontAnswer answer, void* context)
{
    return (seam ? seam : ShowFontDialog)(owner, current, answer, context);
}

void SetFontRequestSeam(FontRequestSeam replacement) { seam = replacement; }

bool FontRequestReplaced() { return seam != nullptr; }

}  // namespace tsl
