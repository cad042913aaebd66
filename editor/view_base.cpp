// The state half of the view interface on ViewState, and the hooks it calls.
#include "editor/view_base.h"

#include <cstring>
#include <utility>

#include "config/startup.h"
#include "editor/edit_view.h"
#include "foundation/path.h"
#include "foundation/strings.h"

namespace tsl {

// Drives one view over a ring of documents: moves between entries, watches the shown document for
// edits and turns changes of state into calls of the front end's hooks. The rules sit in state_;
// the methods here ask it for a target or a change, apply it, then choose the hooks to call.
// Showing, closing and stepping through documents go through SwitchTo, and repaints go through
// RepaintLines. watching_ records whether the shown document holds this view as its observer, so
// the observer is removed before the entry changes or is released.
ViewBase::~ViewBase() { ReleaseDocuments(); }

void ViewBase::ReadViewSettings(Configuration* config)
{
    show_line_feed_ = ReadBoolean(config, nullptr, "ShowLineFeed", false);
    ReadSpaceGlyphs(config, glyphs_);
}

// --- The ring -------------------------------------------------------------------

void ViewBase::SwitchTo(DocumentEntry* entry)
{
    if (entry == state_.Entry())
        return;
    // The observer has to go while Shown() still gives the old document; after state_.SwitchTo it
    // gives the new one.
    if (watching_ && state_.Shown())
        state_.Shown()->RemoveObserver(this);
    watching_ = false;
    (void)state_.SwitchTo(entry);
    if (state_.Shown())
        watching_ = state_.Shown()->AddObserver(this);
    // Hooks run only once the new entry is loaded, layout first, so that a front end can settle
    // its page before the caret is placed and lines are painted.
    OnDocumentShown();
    UpdateStatus();
    OnCaretMoved();
    RepaintAll();
}

bool ViewBase::ShowDocument(Document* document)
{
    if (closing_ || !document)
        return false;
    DocumentEntry* entry = state_.AddEntry(document);
    if (!entry)
        return false;
    SwitchTo(entry);
    return true;
}

void ViewBase::CloseDocument()
{
    DocumentEntry* old = state_.Entry();
    if (!old)
        return;
    // Switching away first lets SwitchTo store into, and stop watching, an entry that still
    // exists; only then is it released. For the last entry EntryAfterClose gives null and nothing
    // is shown.
    SwitchTo(state_.EntryAfterClose());
    (void)ring::Release(old);
}

void ViewBase::PreviousDocument()
{
    if (!closing_ && state_.Entry())
        SwitchTo(state_.PreviousEntry());
}

void ViewBase::NextDocument()
{
    if (!closing_ && state_.Entry())
        SwitchTo(state_.NextEntry());
}

bool ViewBase::SelectDocumentByName(const char* name)
{
    if (closing_ || !state_.Entry() || !name)
        return false;
    char path[kPathSize];
    if (!MakeAbsolutePath(nullptr, name, path, sizeof path))
        return false;
    DocumentEntry* found = state_.FindEntry(path);
    if (!found)
        return false;
    SwitchTo(found);
    return true;
}

Document* ViewBase::DocumentAfter(Document* document) { return state_.DocumentAfter(document); }

void ViewBase::DetachShown()
{
    if (watching_ && state_.Shown())
        state_.Shown()->RemoveObserver(this);
    // Clearing the flag keeps a later ReleaseDocuments or SwitchTo from removing the observer a
    // second time.
    watching_ = false;
    state_.StoreEntry();
}

// Calls none of the hooks, which the destructor depends on: by then the derived part that
// implements them is gone.
void ViewBase::ReleaseDocuments()
{
    if (watching_ && state_.Shown())
        state_.Shown()->RemoveObserver(this);
    watching_ = false;
    state_.ReleaseAll();
}

Interface* ViewBase::QueryShown(const char* name)
{
    Document* document = state_.Shown();
    if (!document || !name)
        return nullptr;
    if (Interface* answer = document->Query(name))
        return answer;
    if (std::strcmp(name, kSourceName) == 0)
        return Hand(static_cast<Interface*>(document));
    return nullptr;
}

void ViewBase::LinesChanged(Document* document, int, std::uint64_t, std::uint64_t, std::uint64_t line,
                            std::uint64_t line_feeds)
{
    if (closing_ || document != state_.Shown() || !document)
        return;
    // A change that added or removed line feeds moves every line below it.
    RepaintLines(Line{line}, line_feeds == 0 ? Line{line} : Line::Max());
    // The modified mark may change with the text even when the cursor stays
    // (an Undo of Replace All from the cursor). The undo history is settled
    // only once the command is done, so the status is redone then.
    status_stale_ = true;
}

// --- Painting and the status line --------------------------------------------------

void ViewBase::RepaintLines(Line a, Line b)
{
    if (closing_)
        return;
    if (a > b)
        std::swap(a, b);
    // A last line of Line::Max() passes the known count, so an edit that adds or removes line
    // feeds reads the count again here. The layout hook comes first because it may move the page
    // on which the lines are then repainted.
    if (b >= state_.LineCount() && state_.ReadLineCount())
        OnLayoutChanged();
    OnLinesChanged(a, b);
}

void ViewBase::Refresh()
{
    if (closing_)
        return;
    // Emptied so that the comparison in UpdateStatus finds a difference even when the new text
    // reads the same as before.
    status_[0] = '\0';
    UpdateStatus();
    RepaintAll();
}

void ViewBase::UpdateStatus()
{
    if (closing_)
        return;
    char text[kStatusTextSize];
    FormatStatusText(0, text, sizeof text);
    status_stale_ = false;
    if (std::strcmp(text, status_) == 0)
        return;
    BoundedCopy(status_, sizeof status_, text);
    OnStatusChanged(status_);
}

void ViewBase::FormatStatusText(std::size_t columns, char* buffer, std::size_t size)
{
    StatusFacts facts;
    facts.title = Title();
    facts.document = state_.Shown();
    facts.cursor = state_.Cursor();
    facts.show_line_feed = show_line_feed_;
    EditView* edit = Edit();
    facts.recording = edit && edit->IsRecordingMacro();
    facts.sticky = edit ? edit->Keys().Sticky() : 0;
    facts.columns = columns;
    FormatStatus(facts, buffer, size);
}

void ViewBase::UpdateStatusIfStale()
{
    if (status_stale_)
        UpdateStatus();
}

// --- Cursor and page ------------------------------------------------------------------

std::uint64_t ViewBase::PageLines() { return state_.PageLines().Get(); }

SelectionMode ViewBase::GetCursor(Position* cursor, Position* anchor)
{
    if (cursor)
        *cursor = state_.Cursor();
    if (anchor)
        *anchor = state_.Anchor();
    return state_.Mode();
}

Range ViewBase::GetVisibleRange() { return state_.VisibleRange(); }

void ViewBase::SetCursor(Position cursor, Position anchor, SelectionMode mode, bool follow)
{
    if (closing_)
        return;
    if (!state_.Entry()) {
        RepaintAll();
        return;
    }
    // Column::Max() means "keep the stored column", so it is resolved before WidenExtent, which
    // would otherwise stretch the extent to it.
    const Position at = state_.ResolveCursor(cursor);
    if (state_.WidenExtent(at.column))
        OnLayoutChanged();
    const CursorChange change = state_.MoveCursor(at, anchor, mode, follow);
    // A scroll moves the whole page, so everything is repainted; MoveCursor fills in spans only
    // when nothing scrolled.
    if (change.scrolled) {
        RepaintAll();
    } else {
        for (std::size_t i = 0; i < change.span_count; ++i)
            RepaintLines(change.spans[i].first, change.spans[i].last);
    }
    if (change.moved) {
        if (change.scrolled)
            OnLayoutChanged();
        OnCaretMoved();
    }
    UpdateStatus();
}

// --- Scrolling ---------------------------------------------------------------------------

void ViewBase::Scroll(std::int64_t lines, std::int64_t columns)
{
    if (closing_)
        return;
    const Position target = state_.ScrollTarget(lines, columns);
    if (target.line == state_.Top() && target.column == state_.Left())
        return;
    state_.SetScrollPosition(target.line, target.column);
    OnScrolled();
}

void ViewBase::SetTopLine(Line top)
{
    if (closing_)
        return;
    if (state_.SetTop(top))
        OnScrolled();
}

void ViewBase::ScrollCursorToTop() { SetTopLine(state_.TopForCursorAtTop()); }
void ViewBase::ScrollCursorToCenter() { SetTopLine(state_.TopForCursorAtCenter()); }
void ViewBase::ScrollCursorToBottom() { SetTopLine(state_.TopForCursorAtBottom()); }

}  // namespace tsl
