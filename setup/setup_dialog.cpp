// The Qt dialogs of setup.
#include "setup/setup_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cstdlib>
#include <new>
#include <cstring>

#include "foundation/heap.h"
#include "foundation/strings.h"

namespace tsl::setup {

namespace {

constexpr std::size_t kLicenseLimit = 1 << 20;  // the licence is read bounded
constexpr int kLicenseColumns = 76;

// Texts of the dialog: mnemonics as "&".
struct ChoiceRow {
    const char* name;
    const char* text;
    // A pointer to member, so that one loop can read the flag out of Choices in the constructor
    // and another can write it back in PressInstall.
    bool Choices::*field;
};
// The row order is shared with the boxes arrays in the constructor and in PressInstall, which use
// the same index. A row added here needs its box at the same place in both arrays, or the loops
// run past their four entries.
constexpr ChoiceRow kChoiceRows[] = {
    {"menu", "Create program group in the applications &menu", &Choices::menu},
    {"desktop", "Create shortcut on &desktop ", &Choices::desktop},
    {"path", "Create shortcut in &path ", &Choices::path},
    {"currentUser", "Install for current &user only", &Choices::current_user},
};

QLabel* Label(const char* name, const QString& text, QWidget* parent)
{
    QLabel* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(name);
    return label;
}

}  // namespace

// Works on a copy of the choices, so a cancelled dialog leaves the caller's as they were. The
// widgets get the dialog as parent and are deleted with it.
SetupDialog::SetupDialog(const SetupConfig& setup, const Choices& choices, QWidget* parent)
    : QDialog(parent), choices_(choices)
{
    setWindowTitle(QString::fromUtf8(setup.description));
    QVBoxLayout* layout = new QVBoxLayout(this);
    layout->addWidget(Label(nullptr, "This program will install", this));
    QLabel* description = Label("description", QString::fromUtf8(setup.description), this);
    QFont bold = description->font();
    bold.setBold(true);
    description->setFont(bold);
    layout->addWidget(description);
    layout->addWidget(Label(nullptr, "on this computer.", this));
    layout->addWidget(Label(nullptr, "Use of this software is subject to acceptance of the license agreement.", this));
    QPlainTextEdit* license = new QPlainTextEdit(this);
    license->setObjectName("license");
    license->setReadOnly(true);
    HeapArray<char> text;
    // The size is checked by allocation first, then the read. If either fails the box stays empty
    // and the dialog still opens.
    if (text.Allocate(kLicenseLimit) && ReadLicense(setup.license_path, text.Get(), text.Count()))
        license->setPlainText(QString::fromLocal8Bit(text.Get()));
    // Licence texts are laid out in 76 columns: fixed pitch, never re-wrapped.
    license->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    license->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Measured after the font is set, since the width depends on it. With an M of 8 pixels the
    // text takes 76 * 8 = 608; frame, scroll bar and document margins are added because they lie
    // inside the widget and would otherwise cover the last columns.
    license->setMinimumWidth(license->fontMetrics().horizontalAdvance(QString(kLicenseColumns, QChar('M'))) +
                             2 * license->frameWidth() + license->verticalScrollBar()->sizeHint().width() +
                             static_cast<int>(2 * license->document()->documentMargin()));
    layout->addWidget(license);

    QLabel* folder_label = Label(nullptr, "D&estination &Folder", this);
    layout->addWidget(folder_label);
    QHBoxLayout* folder_row = new QHBoxLayout;
    folder_ = new QLineEdit(QString::fromLocal8Bit(choices.folder), this);
    folder_->setObjectName("folder");
    // Counts characters, while the path buffers count bytes: in UTF-8 an "é" is one character but
    // two bytes. PressInstall therefore checks the length again after conversion.
    folder_->setMaxLength(static_cast<int>(kPathSize - 1));
    // A label takes no focus itself, so its mnemonic needs the field as buddy.
    folder_label->setBuddy(folder_);
    QPushButton* browse = new QPushButton("&Browse", this);
    browse->setObjectName("browse");
    folder_row->addWidget(folder_);
    folder_row->addWidget(browse);
    layout->addLayout(folder_row);
    connect(browse, &QPushButton::clicked, this, [this] {
        // Qt's folder browser keeps its history in the user's settings:
        // here it goes to a scratch folder that goes with the dialog.
        QTemporaryDir scratch;
        // Must come before the browser opens, since the path applies to settings objects created
        // afterwards. Without a scratch folder the browser still opens, with the usual settings
        // path.
        if (scratch.isValid())
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.path());
        // Cancelling the browser gives an empty string, and the typed folder then stays.
        QString chosen = QFileDialog::getExistingDirectory(this, "Select Destination Folder", folder_->text(),
                                                           QFileDialog::ShowDirsOnly);
        if (!chosen.isEmpty())
            folder_->setText(chosen);
    });

    // Addresses of the members, so that the loop both builds the boxes and fills menu_ to
    // current_user_ for PressInstall to read.
    QCheckBox** boxes[] = {&menu_, &desktop_, &path_, &current_user_};
    for (std::size_t i = 0; i < std::size(kChoiceRows); ++i) {
        QCheckBox* box = new QCheckBox(kChoiceRows[i].text, this);
        box->setObjectName(kChoiceRows[i].name);
        box->setChecked(choices.*(kChoiceRows[i].field));
        layout->addWidget(box);
        *boxes[i] = box;
    }
    // A disabled box still reports its check mark, so PressInstall writes the locked value back
    // unchanged.
    current_user_->setEnabled(!choices.current_user_locked);
    QLabel* associate_label = Label(nullptr, "&Associate with files of type", this);
    QLineEdit* associate = new QLineEdit(this);
    associate->setObjectName("associate");
    associate->setEnabled(false);
    associate_label->setBuddy(associate);
    layout->addWidget(associate_label);
    layout->addWidget(associate);

    QDialogButtonBox* buttons = new QDialogButtonBox(this);
    QPushButton* install = buttons->addButton("Install", QDialogButtonBox::AcceptRole);
    install->setObjectName("install");
    install->setDefault(true);
    QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("cancel");
    layout->addWidget(buttons);
    // Goes through PressInstall rather than straight to accept, so that a bad or completed folder
    // can keep the dialog open.
    connect(install, &QPushButton::clicked, this, [this] { PressInstall(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The folder is checked before anything is stored: choices_ changes only on the path that ends in
// accept, so the early returns leave it as it was.
void SetupDialog::PressInstall()
{
    QByteArray typed = folder_->text().toLocal8Bit();
    char full[kPathSize];
    bool completed = false;
    // The byte length is tested first, so an overlong name takes the same error path as one that
    // CompleteFolder refuses.
    if (typed.size() >= static_cast<int>(kPathSize) ||
        !CompleteFolder(typed.constData(), current_user_->isChecked(), full, sizeof full, &completed)) {
        // open() returns at once, so the box must outlive this call: it lives on the heap and
        // deletes itself when closed.
        QMessageBox* box = new QMessageBox(QMessageBox::Critical, "Error", "Specified destination folder is not valid.",
                                           QMessageBox::Ok, this);
        box->setObjectName("error");
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    if (completed) {
        // The user sees the full path and presses Install again.
        folder_->setText(QString::fromLocal8Bit(full));
        return;
    }
    BoundedCopy(choices_.folder, sizeof choices_.folder, full);
    QCheckBox* boxes[] = {menu_, desktop_, path_, current_user_};
    // The same pairing of rows and boxes as in the constructor, now from the widgets back into
    // choices_.
    for (std::size_t i = 0; i < std::size(kChoiceRows); ++i)
        choices_.*(kChoiceRows[i].field) = boxes[i]->isChecked();
    accept();
}

// Nothing is read back from this dialog: the folder is shown read-only, and the answer is just
// accepted or rejected.
UninstallDialog::UninstallDialog(const SetupConfig& setup, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8(setup.description));
    QVBoxLayout* layout = new QVBoxLayout(this);
    layout->addWidget(Label(nullptr, "This program will uninstall", this));
    layout->addWidget(Label("description", QString::fromUtf8(setup.description), this));
    layout->addWidget(Label(nullptr, "located in folder", this));
    QLineEdit* folder = new QLineEdit(QString::fromLocal8Bit(setup.setup_folder), this);
    folder->setObjectName("folder");
    folder->setReadOnly(true);
    // Wide enough for the whole folder name.
    folder->setMinimumWidth(folder->fontMetrics().horizontalAdvance(folder->text()) + 4 * folder->fontMetrics().height());
    layout->addWidget(folder);
    layout->addWidget(Label(nullptr, "from this computer.", this));
    QDialogButtonBox* buttons = new QDialogButtonBox(this);
    QPushButton* uninstall = buttons->addButton("Uninstall", QDialogButtonBox::AcceptRole);
    uninstall->setObjectName("uninstall");
    uninstall->setDefault(true);
    QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("cancel");
    layout->addWidget(buttons);
    connect(uninstall, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool HaveDisplay()
{
    // A platform chosen by hand counts as a display even when DISPLAY and WAYLAND_DISPLAY are
    // unset, as with Qt's "offscreen". A variable set to an empty string counts as unset in the
    // three tests.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && platform[0])
        return true;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && x[0]) || (wayland && wayland[0]);
}

namespace {

// Whether Qt can open the display at all: a stale DISPLAY or a Wayland
// socket without Qt's plugin for it ends a Qt program at its start.
bool DisplayOpens()
{
    // Static because QApplication keeps references to argc and argv. The return value matters only
    // if the constructor comes back at all, which is why StartDialogs runs this through a probe
    // before building its own application.
    static int argc = 1;
    static char name[] = "setup";
    static char* argv[] = {name, nullptr};
    QApplication* app = new (std::nothrow) QApplication(argc, argv);
    return app != nullptr;
}

}  // namespace

bool StartDialogs(char* program)
{
    // Qt allows one application object per process, so a repeated call reuses the one that exists.
    if (QApplication::instance())
        return true;
    // The probe is held until the real application has been built, and is ended even if that
    // allocation gives null.
    process::HeldProbe probe;
    if (!process::StartProbe(DisplayOpens, &probe))
        return false;
    // Qt keeps references to its arguments for the application's life.
    static int argc = 1;
    // Keeps the pointer from the first call that gets here, so program must stay valid as long as
    // the application.
    static char* argv[] = {program, nullptr};
    QApplication* app = new (std::nothrow) QApplication(argc, argv);
    process::EndProbe(&probe);
    return app != nullptr;
}

int ShowSetupDialog(const SetupConfig& setup, Choices* choices)
{
    SetupDialog dialog(setup, *choices);
    // Escape and closing the window end in the same 2 as Cancel, with the caller's choices
    // untouched.
    if (dialog.exec() != QDialog::Accepted)
        return 2;
    *choices = dialog.Result();
    return 1;
}

int ShowUninstallDialog(const SetupConfig& setup)
{
    UninstallDialog dialog(setup);
    // The same codes as ShowSetupDialog: 1 to go on, 2 for a cancelled dialog.
    return dialog.exec() == QDialog::Accepted ? 1 : 2;
}

void ShowMessage(const char* caption, const char* text, bool success)
{
    QMessageBox box(success ? QMessageBox::NoIcon : QMessageBox::Critical, QString::fromUtf8(caption),
                    QString::fromLocal8Bit(text), QMessageBox::Ok);
    box.exec();
}

}  // namespace tsl::setup
