// Dialog windows: building, frame painting, the close box, modal runs.
#include "console/text_dialog.h"

#include <cstring>
#include <new>

#include "console/console_driver.h"
#include "console/event_loop.h"
#include "console/painter.h"
#include "console/text_screen.h"
#include "foundation/strings.h"

namespace tsl {

// Gives a content object a top-level window and carries the outcome back to it. Create stores the
// content and title, then makes the window, whose Created callback adds the title bar and lets the
// content build its controls. Cancelling sets the result before closing, because Closed hands
// result_ to the content. The window holds a reference on the dialog from Created to Closed, so
// paths that may close the window midway, such as CloseBox and RunModal, first take a reference of
// their own.
void DialogContent::Cancel(TextDialog* dialog)
{
    if (!dialog)
        return;
    dialog->SetResult(kDialogCancel);
    dialog->Close();
}

TextDialog* DialogOf(TextWindow* window)
{
    // Climbs through the parents, so a control nested two levels down still finds its dialog; a
    // null window skips the loop and gives none.
    for (Ref<TextWindow> w = Ref<TextWindow>::Share(window); w; w = w->GetParent()) {
        Ref<TextDialog> dialog = QueryAs<TextDialog>(w.Get(), "TWIN_DIALOG");
        if (dialog)
            return dialog.Get();  // the window keeps it
    }
    return nullptr;
}

Ref<TextDialog> TextDialog::Create(DialogContent* content, const char* title, std::int32_t x, std::int32_t y,
                                   std::int32_t width, std::int32_t height, std::uint32_t style)
{
    Ref<TextDialog> dialog = Ref<TextDialog>::Adopt(new (std::nothrow) TextDialog);
    if (!dialog)
        return nullptr;
    // Content and title go in before the window is made, since Created reads them.
    dialog->content_ = Ref<DialogContent>::Share(content);
    if (title) {
        BoundedCopy(dialog->title_, sizeof dialog->title_, title);
        dialog->has_title_ = true;
    }
    Ref<TextWindow> window = TextWindow::Create(nullptr, dialog.Get(), x, y, width, height,
                                                style & (kWindowModal | kWindowTopmost));
    if (!window || window->IsClosed()) {
        dialog->content_ = nullptr;
        return nullptr;
    }
    return dialog;
}

bool TextDialog::Created(TextWindow* window)
{
    window_ = Ref<TextWindow>::Share(window);
    // Each failure path below undoes this with Release; after success Closed does.
    AddRef();  // held for the window
    if (has_title_) {
        title_bar_ = CreateTitleBar(window, this, title_, 1, 0, window->Width() - 2, 1, 0);
        if (!title_bar_) {
            window_ = nullptr;
            Release();
            return false;
        }
    }
    if (content_ && !content_->Build(this, window)) {
        // The controls made so far close with the window.
        if (title_bar_)
            title_bar_ = nullptr;
        window_ = nullptr;
        content_ = nullptr;
        Release();
        return false;
    }
    return true;
}

void TextDialog::Closed()
{
    // Keeps the object alive past the Release below, which may drop the last other reference.
    Ref<TextDialog> self = Ref<TextDialog>::Share(this);
    if (Ref<DialogContent> content = content_) {
        // Cleared before the call, so a nested Closed cannot tell the content twice.
        content_ = nullptr;
        content->Closed(this, result_);
    }
    title_bar_ = nullptr;
    window_ = nullptr;
    Release();  // the window's reference
}

void TextDialog::Close()
{
    if (Ref<TextWindow> window = window_)
        window->Close();
}

Interface* TextDialog::Query(const char* name)
{
    if (std::strcmp(name, "TWIN_DIALOG") == 0)
        return Hand<WindowClient>(this);
    if (std::strcmp(name, "TWIN") == 0 && window_)
        return Hand(window_.Get());
    return nullptr;
}

std::uint32_t TextDialog::RunModal()
{
    // Closing drops the window's reference, so this one keeps result_ readable after the loop;
    // with no open window the current result returns at once.
    Ref<TextDialog> self = Ref<TextDialog>::Share(this);
    if (Ref<TextWindow> window = window_)
        RunWindow(window.Get());
    return result_;
}

void TextDialog::CloseBox(TitleBar*)
{
    Ref<TextDialog> self = Ref<TextDialog>::Share(this);
    // The content decides what its close box does (a progress display may
    // only hide); by default it cancels.
    if (Ref<DialogContent> content = content_) {
        content->Cancel(this);
        return;
    }
    result_ = kDialogCancel;
    Close();
}

void TextDialog::Mouse(const PointerEvent& pointer)
{
    // True for a button that has just gone down: changed 1 with down 1 gives 1, while a release,
    // changed 1 with down 0, gives 0.
    if ((pointer.changed & pointer.down) && window_) {
        Ref<TextWindow> window = window_;
        window->Activate();
    }
}

void TextDialog::Resized(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    Ref<TextDialog> self = Ref<TextDialog>::Share(this);
    if (title_bar_)
        title_bar_->Move(1, 0, width - 2, 1);
    if (Ref<DialogContent> content = content_)
        content->Resized(x, y, width, height);
}

void TextDialog::Timer(std::uint32_t time)
{
    if (Ref<DialogContent> content = content_)
        content->Timer(time);
}

void TextDialog::Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    const ToolkitColors& colors = GetToolkitColors();
    painter->Fill(x, y, width, height, ' ', colors.face);
    if (!window_)
        return;
    // The frame is laid out for the full window even when a small part is being painted; the
    // painter's clip limits what is drawn.
    const std::int32_t w = window_->Width();
    const std::int32_t h = window_->Height();
    if (colors.three_d) {
        painter->RaisedBlock(0, 0, w, h);
        if (colors.light)
            painter->Fill(0, 0, 1, h, kConMediumShade, kFrameLight);
    } else {
        painter->Frame(0, 0, w, h, colors.face);
    }
}

}  // namespace tsl
