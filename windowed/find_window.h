// FindWindow and GotoWindow: the two modeless dialogs an editor window opens
// for its commands. Find keeps its texts and option bits and hands each
// request to its client (Find Next and Replace leave it open, OK and
// Replace All close it); where it stands over the text feeds the view's
// margins, so no line hides under it. Goto Line takes digits only and hands
// the line (from 0) on. Both run on the window thread; Escape is Cancel.
#pragma once

#include <QDialog>
#include <QRect>

#include <cstdint>

#include "foundation/units.h"

class QCheckBox;
class QLineEdit;

namespace tsl {

// Control identifiers (also the numbers in the object names).
inline constexpr int kFindOk = 1;
inline constexpr int kFindCancel = 2;
inline constexpr int kFindNext = 1010;
inline constexpr int kFindReplaceOne = 1011;
inline constexpr int kFindReplaceEvery = 1012;
// The search and the replace text hold at most this many bytes.
inline constexpr int kFindTextLimit = 299;
// Digits the Goto Line field takes.
inline constexpr int kGotoDigitsLimit = 28;

// What the dialogs ask of their editor window.
class DialogClient {
public:
    // A Find request: the texts and the option bits (editor/search_options.h).
    virtual void FindRequested(const char* search, const char* replace, std::uint32_t bits) = 0;
    // The Find window was shown, moved, resized or hidden.
    virtual void FindPlaced() = 0;
    virtual void GotoRequested(Line line) = 0;

protected:
    ~DialogClient() = default;
};

// Rows of the text area a dialog covers, in pixels from its top or bottom
// edge: a dialog over the upper half covers from the top, one over the
// lower half from the bottom; one beside the area covers nothing.
struct DialogCover {
    std::int64_t top = 0;
    std::int64_t bottom = 0;
};
DialogCover CoverOf(const QRect& dialog, const QRect& area);

class FindWindow final : public QDialog {
public:
    FindWindow(QWidget* owner, DialogClient* client, const char* search, const char* replace, std::uint32_t options);
    // A button by its identifier; unknown ones do nothing.
    void Choose(int id);
    // The client goes away: no more requests or placement reports.
    void Detach() { client_ = nullptr; }
    void reject() override;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    DialogClient* client_;
    QLineEdit* search_ = nullptr;
    QLineEdit* replace_ = nullptr;
    QCheckBox* options_[3] = {};  // ignore case, whole words, reverse
};

class GotoWindow final : public QDialog {
public:
    // Shows `line` + 1; Line::Max() (no line yet) shows an empty field.
    GotoWindow(QWidget* owner, DialogClient* client, Line line);
    void Choose(int id);
    void Detach() { client_ = nullptr; }
    void reject() override;

private:
    DialogClient* client_;
    QLineEdit* field_ = nullptr;
};

}  // namespace tsl
