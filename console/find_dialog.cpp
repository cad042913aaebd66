// The Find and Replace dialog.
#include "console/find_dialog.h"

#include "editor/clipboard_kinds.h"
#include "editor/edit_view.h"
#include "editor/front_end.h"

#include "foundation/strings.h"

namespace tsl {
namespace {

// Kept apart from 1 and 2, the ids of Cancel and OK, because Clicked tells the five buttons apart
// by id alone.
constexpr std::uint32_t kFindNextId = 10;
constexpr std::uint32_t kReplaceId = 11;
constexpr std::uint32_t kReplaceAllId = 12;

struct BoxPlace {
    const char* text;
    std::int32_t row;
    std::uint32_t bit;
};
// An entry's index here is also its index in boxes_, both in BuildControls and in Clicked, and
// both loops stop at 3. A new option therefore needs a longer boxes_ and new loop bounds as well
// as an entry here.
constexpr BoxPlace kBoxes[] = {
    {"&Ignore case", 5, kSearchIgnoreCase},
    {"&Whole words", 6, kSearchWholeWords},
    {"Re&verse", 7, kSearchReverse},
};

struct ButtonPlace {
    const char* text;
    std::uint32_t id;
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::uint32_t style;
};
constexpr ButtonPlace kButtons[] = {
    {"OK", 2, 28, 1, 10, kControlDefault},
    {"Cancel", 1, 28, 4, 10, kControlCancel},
    {"&Find Next", kFindNextId, 2, 8, 11, kControlHotKey},
    {"&Replace", kReplaceId, 14, 8, 10, kControlHotKey},
    {"Replace &All", kReplaceAllId, 25, 8, 13, kControlHotKey},
};

}  // namespace

ConsoleFindDialog::ConsoleFindDialog(DialogHost* host, const char* search, const char* replace, std::uint32_t options)
    : ModelessDialog(host, DialogSlot::kFind), options_(options)
{
    // A null text becomes an empty one.
    BoundedCopy(search_, sizeof search_, search ? search : "");
    BoundedCopy(replace_, sizeof replace_, replace ? replace : "");
}

bool ConsoleFindDialog::Open(DialogHost* host, const char* search, const char* replace, std::uint32_t options)
{
    Ref<ConsoleFindDialog> dialog =
        Ref<ConsoleFindDialog>::Adopt(new (std::nothrow) ConsoleFindDialog(host, search, replace, options));
    if (!dialog || !dialog->OpenDialog("Find", 40, 12))
        return false;
    TextWindow* window = dialog->DialogWindow();
    TextWindow* view_window = host->HostWindow();
    if (window && view_window) {
        std::int32_t vh = 0;
        view_window->GetRect(nullptr, nullptr, nullptr, &vh);
        Position cursor;
        host->HostView()->GetCursor(&cursor, nullptr);
        const bool low = cursor.line.Get() > host->FirstShownLine() + static_cast<std::uint64_t>(vh / 2);
        // On a short terminal the title stays on screen.
        const std::int32_t y = low ? 0 : vh - 13;
        window->Move(0, y < 0 ? 0 : y, 40, 12);
        window->Activate();
    }
    host->LayOut();
    // The slot decides the result: if it does not hold this dialog by now, the call reports
    // failure even though the window was made.
    return *host->Slot(DialogSlot::kFind) == dialog.Get();
}

bool ConsoleFindDialog::BuildControls(TextWindow* window)
{
    if (!CreateStaticText(window, "Fi&nd", 2, 1, 25, 1, kControlHotKey))
        return false;
    search_line_ = CreateEditLine(window, nullptr, search_, 2, 2, 25, 1, 0, kClipStream);
    if (!search_line_ || !CreateStaticText(window, "R&eplace with", 2, 3, 25, 1, kControlHotKey))
        return false;
    replace_line_ = CreateEditLine(window, nullptr, replace_, 2, 4, 25, 1, 0, kClipStream);
    if (!replace_line_)
        return false;
    for (std::size_t i = 0; i < 3; ++i) {
        boxes_[i] = CreateCheckBox(window, nullptr, kBoxes[i].text, 2, kBoxes[i].row, 18, kControlHotKey);
        if (!boxes_[i])
            return false;
        boxes_[i]->SetChecked((options_ & kBoxes[i].bit) != 0);
    }
    for (const ButtonPlace& b : kButtons)
        if (!CreatePushButton(window, this, b.text, b.id, b.x, b.y, b.width, b.style))
            return false;
    search_line_->Activate();
    return true;
}

void ConsoleFindDialog::Clicked(PushButton*, std::uint32_t id)
{
    if (id == 1) {
        Close();
        return;
    }
    // DialogClosed resets both fields, so a click handled after it ends here.
    if (!search_line_ || !replace_line_)
        return;
    search_line_->GetText(search_, sizeof search_);
    replace_line_->GetText(replace_, sizeof replace_);
    // The choices of the last click are cleared first; otherwise a Find Next after a Replace would
    // still carry kFindReplace. Bits outside the mask stay as Open received them.
    options_ &= ~(kSearchOptionBits | kFindReplace | kFindReplaceAll);
    for (std::size_t i = 0; i < 3; ++i)
        if (boxes_[i] && boxes_[i]->IsChecked())
            options_ |= kBoxes[i].bit;
    // OK and Find Next set neither replace bit, so they hand over the same request; Replace All
    // sets both.
    if (id == kReplaceId)
        options_ |= kFindReplace;
    else if (id == kReplaceAllId)
        options_ |= kFindReplace | kFindReplaceAll;
    // The dialog may close below: keep the record until the call is done.
    Ref<ConsoleFindDialog> self = Ref<ConsoleFindDialog>::Share(this);
    // A reference of its own keeps the host alive through Find, whatever becomes of host_
    // meanwhile.
    Ref<DialogHost> host = host_;
    if (EditView* edit = host->HostEdit())
        edit->Find(search_, replace_, options_);
    // Find Next and Replace leave the dialog open, so the same texts can be used again.
    if (id == 2 || id == kReplaceAllId)
        Close();
}

void ConsoleFindDialog::Resized(std::int32_t, std::int32_t, std::int32_t, std::int32_t)
{
    if (!IsClosed() && host_)
        host_->LayOut();
}

void ConsoleFindDialog::DialogClosed(std::uint32_t)
{
    search_line_.Reset();
    replace_line_.Reset();
    for (Ref<CheckBox>& box : boxes_)
        box.Reset();
    host_->ToFront();
}

}  // namespace tsl
