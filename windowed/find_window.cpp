// The Find and Goto Line windows: their controls, the field limits, the
// requests of their buttons and the cover of the text area.
#include "windowed/find_window.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

#include <new>

#include "editor/dialog_models.h"
#include "editor/search_options.h"

namespace tsl {
namespace {

// Takes text whose UTF-8 form fits the field's byte limit: the limit shows
// while typing instead of cutting the text later.
class ByteLimit final : public QValidator {
public:
    ByteLimit(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}
    State validate(QString& input, int&) const override
    {
        // Counts encoded bytes, not characters: with a limit of 299, 149 two-byte letters fit
        // (298) and 150 do not (300).
        return input.toUtf8().size() <= limit_ ? Acceptable : Invalid;
    }

private:
    int limit_;
};

// Digits only, at most kGotoDigitsLimit of them.
class Digits final : public QValidator {
public:
    explicit Digits(QObject* parent) : QValidator(parent) {}
    State validate(QString& input, int&) const override
    {
        if (input.size() > kGotoDigitsLimit)
            return Invalid;
        // Compares with the ASCII digits alone, so digits of other scripts are refused. An empty
        // field passes, which lets the user clear it.
        for (const QChar c : input) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        }
        return Acceptable;
    }
};

// Hides the dialog and deletes it once control is back in the loop. Not
// close(): Escape and the close button arrive here through reject(), from
// inside the dialog's own close handling.
void Dismiss(QDialog* dialog)
{
    dialog->hide();
    dialog->deleteLater();
}

QString Name(int id) { return QStringLiteral("id%1").arg(id); }

QPushButton* Button(QDialog* dialog, const char* label, int id)
{
    QPushButton* button = new (std::nothrow) QPushButton(QString::fromUtf8(label), dialog);
    if (!button)
        return nullptr;
    button->setObjectName(Name(id));
    // Qt makes buttons in a dialog auto-default, so a focused one would take over Enter. With that
    // off, Enter stays with the button set as default.
    button->setAutoDefault(false);
    return button;
}

QLineEdit* Field(QDialog* dialog, int id, const char* text, QValidator* validator, int limit)
{
    QLineEdit* field = new (std::nothrow) QLineEdit(dialog);
    if (!field)
        return nullptr;
    field->setObjectName(Name(id));
    // This maximum counts UTF-16 units, so for text beyond ASCII it is looser than a byte limit;
    // the validator does the byte count.
    field->setMaxLength(limit);
    field->setValidator(validator);
    field->setText(QString::fromUtf8(text ? text : ""));
    return field;
}

}  // namespace

DialogCover CoverOf(const QRect& dialog, const QRect& area)
{
    DialogCover cover;
    const QRect shared = dialog.intersected(area);
    if (shared.isEmpty())
        return cover;
    // The centres decide the side, and a tie counts as the top. QRect's bottom() is the last row
    // inside, hence the + 1: for an area of rows 100 to 299 and a dialog of rows 80 to 149, the
    // shared rows are 100 to 149 and top becomes 149 + 1 - 100 = 50.
    if (dialog.center().y() <= area.center().y())
        cover.top = shared.bottom() + 1 - area.top();
    else
        cover.bottom = area.bottom() + 1 - shared.top();
    return cover;
}

// Builds the controls in stages and stops at the first failed allocation, which leaves the members
// not yet reached null; Choose tests for that before it reads them. The dialog is the parent of
// its controls, so they are deleted with it.
FindWindow::FindWindow(QWidget* owner, DialogClient* client, const char* search, const char* replace,
                       std::uint32_t options)
    : QDialog(owner), client_(client)
{
    setObjectName(QStringLiteral("Find"));
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);
    QGridLayout* grid = new (std::nothrow) QGridLayout(this);
    if (!grid)
        return;
    search_ = Field(this, 1013, search, new (std::nothrow) ByteLimit(kFindTextLimit, this), kFindTextLimit);
    replace_ = Field(this, 1014, replace, new (std::nothrow) ByteLimit(kFindTextLimit, this), kFindTextLimit);
    QLabel* search_label = new (std::nothrow) QLabel(QStringLiteral("&Search for"), this);
    QLabel* replace_label = new (std::nothrow) QLabel(QStringLiteral("R&eplace with"), this);
    if (!search_ || !replace_ || !search_label || !replace_label)
        return;
    search_label->setBuddy(search_);
    replace_label->setBuddy(replace_);
    grid->addWidget(search_label, 0, 0);
    grid->addWidget(search_, 0, 1, 1, 2);
    grid->addWidget(replace_label, 1, 0);
    grid->addWidget(replace_, 1, 1, 1, 2);
    // The order of the rows fixes the slots of options_, and kBits in Choose reads the slots in
    // the same order. Changing one without the other would make a box set the wrong bit.
    constexpr struct {
        const char* label;
        int id;
        std::uint32_t bit;
    } kOptions[] = {{"&Ignore case", 1015, kSearchIgnoreCase},
                    {"&Whole words", 1016, kSearchWholeWords},
                    {"Re&verse", 1017, kSearchReverse}};
    static_assert(std::size(kOptions) == std::size(decltype(options_){}));
    for (std::size_t i = 0; i < std::size(kOptions); ++i) {
        QCheckBox* box = new (std::nothrow) QCheckBox(QString::fromUtf8(kOptions[i].label), this);
        if (!box)
            return;
        box->setObjectName(Name(kOptions[i].id));
        box->setChecked((options & kOptions[i].bit) != 0);
        grid->addWidget(box, 2 + static_cast<int>(i), 0, 1, 2);
        options_[i] = box;
    }
    constexpr struct {
        const char* label;
        int id;
    } kButtons[] = {{"OK", kFindOk},
                    {"Cancel", kFindCancel},
                    {"&Find Next", kFindNext},
                    {"&Replace", kFindReplaceOne},
                    {"Replace &All", kFindReplaceEvery}};
    QVBoxLayout* buttons = new (std::nothrow) QVBoxLayout;
    if (!buttons)
        return;
    for (const auto& entry : kButtons) {
        QPushButton* button = Button(this, entry.label, entry.id);
        if (!button)
            return;
        if (entry.id == kFindOk)
            button->setDefault(true);
        // The id is copied for the lambda because entry refers to a local table that is gone by
        // the time a button is clicked.
        const int id = entry.id;
        QObject::connect(button, &QPushButton::clicked, this, [this, id] { Choose(id); });
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    // The column was made without a parent; the grid takes ownership of it here. It spans five
    // rows, two for the fields and three for the options.
    grid->addLayout(buttons, 0, 3, 5, 1);
    search_->setFocus();
    search_->selectAll();
}

// Collects the state of the controls into one request, sends it to the client and then closes the
// window if the button calls for that. Cancel leaves first, so it sends no request and works even
// when the fields were never made.
void FindWindow::Choose(int id)
{
    if (id == kFindCancel) {
        Dismiss(this);
        return;
    }
    if (id != kFindOk && id != kFindNext && id != kFindReplaceOne && id != kFindReplaceEvery)
        return;
    if (!search_ || !replace_)
        return;
    std::uint32_t bits = 0;
    constexpr std::uint32_t kBits[] = {kSearchIgnoreCase, kSearchWholeWords, kSearchReverse};
    for (std::size_t i = 0; i < std::size(kBits); ++i) {
        if (options_[i] && options_[i]->isChecked())
            bits |= kBits[i];
    }
    // Replace adds one bit to the options, while Replace All adds that bit and its own, so a
    // client testing kFindReplace sees both.
    if (id == kFindReplaceOne)
        bits |= kFindReplace;
    if (id == kFindReplaceEvery)
        bits |= kFindReplace | kFindReplaceAll;
    // These arrays own the bytes handed to the client, so the pointers hold only until Choose
    // returns.
    const QByteArray search = search_->text().toUtf8();
    const QByteArray replace = replace_->text().toUtf8();
    if (client_)
        client_->FindRequested(search.constData(), replace.constData(), bits);
    // Closing comes after the request. Hiding a visible window runs hideEvent, so the client then
    // also gets a FindPlaced, unless it detached during the request.
    if (id == kFindOk || id == kFindReplaceEvery)
        Dismiss(this);
}

// The base version is not called, so Qt's finished and rejected signals are not emitted; an owner
// can't rely on them to learn of the closing.
void FindWindow::reject() { Choose(kFindCancel); }

// This and the next three handlers let the base class finish first, then report. The report
// carries no geometry, so the client has to look up the position itself, and after Detach nothing
// is sent.
void FindWindow::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    if (client_)
        client_->FindPlaced();
}

void FindWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (client_)
        client_->FindPlaced();
}

void FindWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (client_)
        client_->FindPlaced();
}

// Dismiss hides at once but deletes later, so this report goes out while the window object still
// exists, and the client can drop the cover.
void FindWindow::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (client_)
        client_->FindPlaced();
}

GotoWindow::GotoWindow(QWidget* owner, DialogClient* client, Line line) : QDialog(owner), client_(client)
{
    setObjectName(QStringLiteral("Goto Line"));
    setWindowTitle(QStringLiteral("Goto Line"));
    setModal(false);
    QHBoxLayout* row = new (std::nothrow) QHBoxLayout(this);
    QLabel* label = new (std::nothrow) QLabel(QStringLiteral("&Line:"), this);
    const QString shown = line == Line::Max() ? QString() : QString::number(line.Get() + 1);
    field_ = Field(this, 1030, shown.toUtf8().constData(), new (std::nothrow) Digits(this), kGotoDigitsLimit);
    QPushButton* ok = Button(this, "OK", kFindOk);
    QPushButton* cancel = Button(this, "Cancel", kFindCancel);
    // All the allocations are checked together, before any button is connected. After a failure
    // Escape still closes the window, since reject needs none of the controls.
    if (!row || !label || !field_ || !ok || !cancel)
        return;
    label->setBuddy(field_);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, this, [this] { Choose(kFindOk); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { Choose(kFindCancel); });
    row->addWidget(label);
    row->addWidget(field_, 1);
    row->addWidget(ok);
    row->addWidget(cancel);
    field_->setFocus();
    field_->selectAll();
}

// Unlike Find, this window is dismissed before the client is called, so it is already hidden when
// the editor moves to the line. The text and the client are copied first, and nothing after
// Dismiss reads a member.
void GotoWindow::Choose(int id)
{
    if (id != kFindOk && id != kFindCancel)
        return;
    // Without a field the text is an empty array, whose constData() still points at a terminator,
    // so GotoLineOf gets an empty string and not null.
    const QByteArray text = field_ ? field_->text().toUtf8() : QByteArray();
    DialogClient* client = client_;
    Dismiss(this);
    if (id == kFindOk && client)
        client->GotoRequested(GotoLineOf(text.constData()));
}

// Passing Cancel keeps Escape and the close button from sending a line, whatever the field holds.
void GotoWindow::reject() { Choose(kFindCancel); }

}  // namespace tsl
