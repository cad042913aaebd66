// The text window: its controls, its place on the screen and its part in
// the live count.
#include "windowed/text_window.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <new>

#include "windowed/window_thread.h"

namespace tsl {

// Builds a modeless dialog that owns itself: ShowTextWindow makes it on the heap, shows it and
// keeps no pointer. OK goes through reject, which hides the window and leaves the deletion to the
// event loop. The constructor raises the live count and the destructor lowers it, so the count
// follows the object's life, not its visibility.
TextWindow::TextWindow(const char* title, const char* text) : QDialog(nullptr)
{
    // Comes before the early return below, since the destructor lowers the count even for a window
    // left without its controls.
    IncreaseLiveCount();
    setObjectName(QStringLiteral("Help"));
    setWindowTitle(QString::fromUtf8(title ? title : ""));
    setModal(false);
    // Closed with the editor windows on SIGTERM, SIGHUP and session end.
    setAttribute(Qt::WA_DeleteOnClose);
    QVBoxLayout* column = new (std::nothrow) QVBoxLayout(this);
    QHBoxLayout* row = new (std::nothrow) QHBoxLayout;
    QPlainTextEdit* body = new (std::nothrow) QPlainTextEdit(this);
    QPushButton* ok = new (std::nothrow) QPushButton(QStringLiteral("OK"), this);
    if (!column || !row || !body || !ok)
        return;
    body->setObjectName(QStringLiteral("id1000"));
    body->setReadOnly(true);
    body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    body->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    body->setPlainText(QString::fromUtf8(text ? text : ""));
    ok->setObjectName(QStringLiteral("id2"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, this, [this] { reject(); });
    column->addWidget(body, 1);
    row->addStretch(1);
    row->addWidget(ok);
    column->addLayout(row);
    const QFontMetrics metrics(body->font());
    resize(metrics.horizontalAdvance(QLatin1Char('M')) * 60, metrics.height() * 22);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    ok->setFocus();
}

TextWindow::~TextWindow() { DecreaseLiveCount(); }

void TextWindow::reject()
{
    // The window vanishes at once, but deletion must wait: the OK button, a child, may still be
    // delivering its click.
    hide();
    deleteLater();
}

bool ShowTextWindow(const char* title, const char* text)
{
    TextWindow* window = new (std::nothrow) TextWindow(title, text);
    if (!window)
        return false;
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

}  // namespace tsl
