// Handlers of the key commands (sticky modifiers, insert/overwrite) and the
// EditView operations of the key handling: KeyEvent, the menus and KeyLabel.
#include "editor/key_commands.h"

#include "config/config.h"
#include "editor/edit_view.h"
#include "editor/key_label.h"
#include "editor/menu.h"

namespace tsl {
namespace {

// The key handling's view of an EditView, for one key stroke.
class EditViewKeys final : public KeyHost {
public:
    explicit EditViewKeys(EditView& edit) : edit_(edit) {}

    void QueueKeyCommand(const CommandRecord* command, const char* argument) override
    {
        // A command that cannot be queued is lost without a message, like
        // any queueing failure.
        (void)edit_.Queue(command, argument);
    }
    bool BriefKeys() override { return edit_.BriefKeys(); }
    bool IsIdle() override { return !edit_.IsRunning() && edit_.PendingCount() == 0; }
    bool HasSelection() override { return edit_.GetSelection(nullptr) != SelectionMode::kNone; }
    bool IsStickySelectionPending() override { return edit_.StickySelectionPending(); }
    bool IsOverwriting() override { return edit_.GetView()->GetCaretShape() == kCaretOverwrite; }
    bool IsMenuBarShown() override { return edit_.GetView()->IsMenuBarShown(); }
    void SetStatusText(const char* text) override { edit_.GetView()->SetStatusText(text); }

private:
    EditView& edit_;
};

void AddSticky(const CommandContext& context)
{
    context.edit_view->Keys().AddSticky(StickyModifiersOf(CommandIdOf(context.command)));
    // The status line shows what is pending.
    context.view->Refresh();
}

}  // namespace

namespace commands {

void ToggleInsert(const CommandContext& context)
{
    context.view->SetCaretShape(context.view->GetCaretShape() == kCaretOverwrite ? kCaretInsert : kCaretOverwrite);
}
void StickyControl(const CommandContext& context) { AddSticky(context); }
void StickyControlAlt(const CommandContext& context) { AddSticky(context); }
void StickyControlShift(const CommandContext& context) { AddSticky(context); }
void StickyControlAltShift(const CommandContext& context) { AddSticky(context); }
void StickyAlt(const CommandContext& context) { AddSticky(context); }
void StickyAltShift(const CommandContext& context) { AddSticky(context); }
void StickyShift(const CommandContext& context) { AddSticky(context); }

}  // namespace commands

bool EditView::KeyEvent(const KeyStroke& stroke)
{
    EditViewKeys host(*this);
    const bool sticky = keys_.Sticky() != 0;
    const bool busy = running_ || pending_ > 0;
    const std::uint64_t size = queue_->Size();
    const std::uint64_t pending = pending_;
    const bool taken = keys_.KeyEvent(host, stroke);
    // Typed ahead of a running command: kept, should that command ask; so
    // are the releases after it, which a question's buttons wait for.
    const bool queued = queue_->Size() > size && pending_ > pending;
    const bool release = (stroke.state & kKeyReleased) && typed_count_ > 0 && queue_->Size() == size;
    if (busy && typed_count_ < kTypedAheadMax && (queued || release) &&
        (typed_count_ == 0 || typed_[typed_count_ - 1].end <= size))
        typed_[typed_count_++] = TypedAhead{stroke, size, queue_->Size(), pending_ - pending};
    // The key used the sticky modifiers up: the status line stops showing them.
    if (sticky && keys_.Sticky() == 0)
        view_->Refresh();
    return taken;
}

const MenuItem* EditView::MainMenu()
{
    // Without a default configuration file beside the program there is only
    // the user's file to open.
    Ref<Configuration> configuration = view_->GetConfiguration();
    auto* config = dynamic_cast<Config*>(configuration.Get());
    bool short_settings = !config || !config->DefaultPath()[0];
    return tsl::MainMenu(short_settings);
}

const MenuItem* EditView::ContextMenu() { return tsl::ContextMenu(); }

const char* EditView::KeyLabel(const char* label, const CommandRecord* command, bool all_keys, char* buffer,
                               std::size_t size)
{
    if (!buffer || size == 0)
        return "";
    return tsl::KeyLabel(label, command, all_keys, brief_keys_, buffer, size);
}

}  // namespace tsl
