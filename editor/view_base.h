// ViewBase: the state half of the view interface, written once for every
// front end. It keeps a ViewState (editor/view_state.h), watches the shown
// document, and implements the ring operations (ShowDocument, CloseDocument,
// PreviousDocument, NextDocument, SelectDocumentByName, DocumentAfter), the
// cursor (SetCursor, GetCursor), scrolling (Scroll, ScrollCursorTo*), the
// page (PageLines, GetVisibleRange), Refresh and the status-line text.
//
// A front end derives from it and does only platform work. It tells the base
// what its page is (SetPage, SetMargins, SetScrollLock, and the positions its
// scroll bars settle on through Mutable()), implements the hooks below, and
// the rest of View (boxes, dialogs, menus, progress, Query, OpenFiles, Close,
// the caret shape), which stay pure virtual.
//
// The hooks, called synchronously under the run token from whichever thread
// called the view:
//   OnLinesChanged(first, last)  these lines look different; repaint them
//                                (they may lie off the page; a last line of
//                                Line::Max() runs to the end)
//   OnScrolled()                 the top line or left column changed through
//                                a scroll: redraw the page, move the scroll
//                                bars, place the caret
//   OnLayoutChanged()            the line count or the width extent changed
//                                (scroll ranges); the front end may call
//                                SetPage and settle the scroll position
//   OnDocumentShown()            another document (or none) is shown now;
//                                by default OnLayoutChanged()
//   OnCaretMoved()               place the caret (State().CaretCell)
//   OnStatusChanged(text)        the status-line text changed
//   Edit()                       the view's EditView, or none (the status
//                                line asks it whether a macro is recording)
//
// Closing: while `closing_` is set the operations do nothing, as the view
// interface asks of a view that is going away. It starts clear; a front end
// whose window does not exist yet sets it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/configuration.h"
#include "editor/document.h"
#include "editor/front_end.h"
#include "editor/view_state.h"
#include "foundation/units.h"

namespace tsl {

class EditView;

class ViewBase : public View, private DocumentObserver {
public:
    // --- View: the state half ---------------------------------------------
    bool ShowDocument(Document* document) override;
    void CloseDocument() override;
    void PreviousDocument() override;
    void NextDocument() override;
    // The name is made absolute first.
    bool SelectDocumentByName(const char* name) override;
    // Builds the status text afresh (OnStatusChanged even when it reads the
    // same) and repaints every line.
    void Refresh() override;
    Document* DocumentAfter(Document* document) override;
    std::uint64_t PageLines() override;
    void SetCursor(Position cursor, Position anchor, SelectionMode mode, bool follow) override;
    SelectionMode GetCursor(Position* cursor, Position* anchor) override;
    Range GetVisibleRange() override;
    // While the text fits the page only horizontal scrolling happens.
    void Scroll(std::int64_t lines, std::int64_t columns) override;
    void ScrollCursorToTop() override;
    void ScrollCursorToCenter() override;
    void ScrollCursorToBottom() override;

    // --- Reading the state --------------------------------------------------
    const ViewState& State() const { return state_; }
    // The status text as last handed to OnStatusChanged.
    const char* StatusText() const { return status_; }
    // "ShowSpaceChars" glyphs for RenderLine, and "ShowLineFeed".
    const char* SpaceGlyphs() const { return glyphs_; }
    bool ShowsLineFeed() const { return show_line_feed_; }
    bool IsClosing() const { return closing_; }

protected:
    ViewBase() = default;
    // Stops watching the shown document and releases the ring. A front end
    // whose EditView could still use the documents ends it first (and may
    // call ReleaseDocuments itself to choose the moment).
    ~ViewBase();

    // --- For the front end ---------------------------------------------------
    // The state for rules of the front end's own (its scroll bars' positions,
    // a resize that keeps the cursor on the page). Changes made here call no
    // hook.
    ViewState& Mutable() { return state_; }
    // Reads "ShowLineFeed" and "ShowSpaceChars".
    void ReadViewSettings(Configuration* config);
    // The page is `rows` text rows by `width` columns; margins are the rows a
    // dialog covers at its top and bottom.
    void SetPage(Line rows, Column width) { state_.SetPage(rows, width); }
    void SetMargins(Line top, Line bottom) { state_.SetMargins(top, bottom); }
    // Scroll Lock as the last key or mouse event had it.
    void SetScrollLock(bool on) { state_.SetScrollLock(on); }
    // Repaints lines a to b (either order): first reads the line count again
    // when b passes it (OnLayoutChanged if it changed), then OnLinesChanged.
    void RepaintLines(Line a, Line b);
    void RepaintAll() { RepaintLines(kAllLines.first, kAllLines.last); }
    // Builds the status text; OnStatusChanged only when it differs from the
    // last one.
    void UpdateStatus();
    // The status text of the state now, fitted to `columns` (0: whole).
    void FormatStatusText(std::size_t columns, char* buffer, std::size_t size);
    // The same, only when the shown text changed since the last update (the
    // modified mark may have changed without a cursor move).
    void UpdateStatusIfStale();
    // The front end's display went: stops watching the shown document and
    // stores its values into its entry (the ring stays).
    void DetachShown();
    // Stops watching and releases every entry; nothing is shown afterwards.
    void ReleaseDocuments();
    // The shown document's answer to `name`, else the document itself for
    // "SOURCE" (referenced); none without a shown document.
    Interface* QueryShown(const char* name);

    // --- Hooks (see the file comment) ----------------------------------------
    virtual EditView* Edit() const = 0;
    virtual void OnLinesChanged(Line first, Line last) = 0;
    virtual void OnScrolled() = 0;
    virtual void OnLayoutChanged() = 0;
    virtual void OnDocumentShown() { OnLayoutChanged(); }
    virtual void OnCaretMoved() = 0;
    virtual void OnStatusChanged(const char* text) = 0;

    // Set from construction until the display exists, and again once the
    // view is closing: every operation then does nothing.
    bool closing_ = false;

private:
    // Shows `entry` (null: none): stores the old entry, watches the new one's
    // document, then the layout, status, caret and paint hooks.
    void SwitchTo(DocumentEntry* entry);
    void LinesChanged(Document* document, int kind, std::uint64_t offset, std::uint64_t count,
                      std::uint64_t line, std::uint64_t line_feeds) override;
    void SetTopLine(Line top);

    ViewState state_;
    bool watching_ = false;  // registered as the shown document's observer
    char status_[kStatusTextSize] = {};
    bool status_stale_ = false;  // the text changed since the status was made
    bool show_line_feed_ = false;
    char glyphs_[4] = "^~~";
};

}  // namespace tsl
