// ConsoleView ("CONVIEW"): the display object of tsl. It implements the view
// interface the editing core calls, owns the core's EditView, and shows one
// document of its ring at a time in a full-screen text window: the text
// area, a horizontal and a vertical scroll bar and the status line on the
// last row (mirrored into the terminal's title). It paints through the
// document's RenderLine, passes keys and mouse actions to the EditView, and
// opens the console menus and dialogs. The view's state (ring, cursor,
// selection, scrolling, status text) is the core's ViewBase; this class does
// the terminal's part.
//
// Threads: the toolkit's loop calls the window callbacks, the editor's
// threads call the view interface; both hold the run token.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/config.h"
#include "console/color_scheme.h"
#include "console/console_menu.h"
#include "console/dialog_host.h"
#include "console/scroll_bar.h"
#include "console/text_window.h"
#include "console/title_bar.h"
#include "editor/command_tracker.h"
#include "editor/document.h"
#include "editor/document_ring.h"
#include "editor/edit_view.h"
#include "editor/front_end.h"
#include "editor/pasted_text.h"
#include "editor/view_base.h"
#include "foundation/heap.h"
#include "foundation/object.h"
#include "foundation/path.h"

namespace tsl {

class FileDialog;
class ConsoleFindDialog;
class ConsoleGotoDialog;
class ModelessDialog;
class ProgressDialog;
class StatusPopup;

inline constexpr char kConsoleViewName[] = "CONVIEW";

class ConsoleView final : public Object<ViewBase, WindowClient, DialogHost>,
                          private TitleBarListener,
                          private ScrollBarListener {
public:
    // The view on a full-screen window; none when anything it needs could
    // not be made.
    static Ref<ConsoleView> Create(Config* config);
    // The EditView of the last view whose window closed; its release waits
    // for the worker, so the program does it after the loop has ended.
    static void ReleaseRetired();

    // --- View interface (the state half is ViewBase's) -------------------------
    Interface* Query(const char* name) override;
    void OpenFiles(const char* const* names, std::size_t count) override;
    void Close() override;
    void SetCaretShape(int shape) override;
    int GetCaretShape() override { return caret_; }
    // While the left button selects, the view does not scroll itself: the
    // core moves the cursor to where the pointer would be, which scrolls.
    void Scroll(std::int64_t lines, std::int64_t columns) override;
    void ShowMessage(const char* title, const char* text) override;
    void ShowError(const char* title, const char* text) override;
    Answer Ask(const char* title, const char* text, Answer default_answer) override;
    void OpenFileDialog() override;
    Answer SaveAsDialog(char* buffer, std::size_t size) override;
    void FindDialog(const char* search, const char* replace, std::uint32_t options) override;
    void GotoLineDialog(Line line) override;
    void SetStatusText(const char* text) override;
    void CancelCommands() override;
    void SetProgressLevel(std::uint64_t value) override;
    Ref<Configuration> GetConfiguration() override;
    void ShowMenu() override;
    bool IsMenuBarShown() override { return false; }
    void ShowAbout() override;

    // --- Window client -------------------------------------------------------
    bool Created(TextWindow* window) override;
    void Closed() override;
    void Key(const KeyStroke& stroke) override;
    void Mouse(const PointerEvent& pointer) override;
    void Resized(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    void Timer(std::uint32_t time) override;
    void Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    void Activated() override {}
    void Deactivated() override {}
    void Paste(const std::uint8_t* bytes, std::uint32_t size, std::uint16_t flags) override;

    // --- For the dialogs and menus ---------------------------------------------
    EditView* Edit() const override { return edit_view_.Get(); }
    TextWindow* Window() const { return window_.Get(); }
    CommandTracker* Tracker() { return &tracker_; }
    // --- Dialog host ------------------------------------------------------------
    ModelessDialog** Slot(DialogSlot slot) override { return &slots_[static_cast<int>(slot)]; }
    TextWindow* HostWindow() override { return window_.Get(); }
    View* HostView() override { return this; }
    EditView* HostEdit() override { return edit_view_.Get(); }
    std::uint64_t FirstShownLine() override { return State().Top().Get(); }
    CommandTracker* HostTracker() override { return &tracker_; }
    void LayOut() override;
    void ToFront() override;
    void OpenFileFinished(FileDialog* dialog) override;
    // Acts on a menu choice: About, Getting Started or a command.
    void MenuResult(const MenuChoice& choice);
    // The folder the file dialogs start in.
    const char* LastDirectory() const { return last_directory_; }
    // Takes the folder part of a chosen name (up to the last separator
    // before any wildcard); a name without one leaves it as it is.
    void UpdateLastDirectory(const char* name);

    // State for tests and benchmarks.
    std::int64_t TopLine() const { return static_cast<std::int64_t>(State().Top().Get()); }
    std::int64_t LeftColumn() const { return static_cast<std::int64_t>(State().Left().Get()); }
    std::int64_t TextRows() const { return static_cast<std::int64_t>(State().Rows().Get()); }
    std::int64_t TextWidth() const { return static_cast<std::int64_t>(State().Width().Get()); }
    // Text rows invalidated so far (each row of each repaint), for tests
    // and benchmarks of what a change repaints.
    std::uint64_t InvalidatedRows() const { return invalidated_rows_; }

private:
    explicit ConsoleView(Config* config);
    ~ConsoleView() override;

    // The view base's hooks.
    void OnLinesChanged(Line first, Line last) override;
    void OnScrolled() override;
    void OnLayoutChanged() override { LayOut(); }
    void OnDocumentShown() override;
    void OnCaretMoved() override { PlaceCaret(); }
    void OnStatusChanged(const char* text) override;
    // The status text fitted to the bar's width, into the bar.
    void ShowStatus();
    // Close box of the status line.
    void CloseBox(TitleBar* title) override;
    // Scroll bars.
    void ThumbMoved(ScrollBar* bar, std::uint64_t position) override;
    void LineBack(ScrollBar* bar) override;
    void LineForward(ScrollBar* bar) override;
    void PageBack(ScrollBar* bar) override;
    void PageForward(ScrollBar* bar) override;
    void ToStart(ScrollBar* bar) override;
    void ToEnd(ScrollBar* bar) override;
    void ScrollBy(ScrollBar* bar, std::int64_t amount);
    // A page of the bar: the text rows (vertical) or the text width.
    std::int64_t PageAmount(ScrollBar* bar) const;

    ConsoleFindDialog* FindBox();
    ConsoleGotoDialog* GotoBox();
    ProgressDialog* ProgressBox();
    StatusPopup* Popup();

    // The console attribute of a text-area colour.
    std::uint16_t TextColor(std::uint8_t logical);
    void PlaceCaret();
    // Writes the status text into the terminal's title once it is due;
    // true while it is still waiting.
    bool FlushTitle(std::uint32_t time);
    void AfterScroll();
    void EndTracking();
    void TrackPointer(std::int32_t column, std::int32_t row, std::uint32_t flags);
    void RunMenu(const MenuItem* menu, char hot_key, std::int32_t x, std::int32_t y);

    Ref<Config> config_;
    CommandTracker tracker_;
    ColorMapper colors_;
    bool system_colors_ = false;  // the "system" scheme: plain text in the terminal's colours
    Ref<TextWindow> window_;
    Ref<TitleBar> status_;
    Ref<ScrollBar> hbar_;
    Ref<ScrollBar> vbar_;
    Ref<EditView> edit_view_;
    ConsoleMenuProvider menus_;

    int caret_ = kCaretInsert;

    // The scroll a smaller terminal forced on the view, so that the size
    // coming back brings the view back: valid while the shown entry, the
    // cursor and the scroll position are still what the resize left.
    struct ResizeScroll {
        bool valid = false;
        DocumentEntry* entry = nullptr;  // borrowed, compared only
        Position cursor;
        Position before;  // top line and left column before the first forced scroll
        Position after;   // the same after the last one
    };
    ResizeScroll resize_scroll_;

    std::uint64_t invalidated_rows_ = 0;
    static constexpr std::uint32_t kTitleDelayMs = 500;
    bool title_pending_ = false;  // the terminal's title lags the status text
    std::uint32_t title_due_ = 0;  // tick at which it is written

    // Mouse tracking.
    enum class Tracking { kNone = 0, kSelect = 1, kAutoScroll = 4 };
    Tracking tracking_ = Tracking::kNone;
    std::int32_t press_column_ = 0;
    std::int32_t press_row_ = 0;
    bool pressed_without_moving_ = false;
    std::int64_t speed_x_ = 0;  // cells per second
    std::int64_t speed_y_ = 0;
    std::int64_t accumulator_x_ = 0;  // thousandths of a cell
    std::int64_t accumulator_y_ = 0;
    std::uint32_t last_tick_ = 0;

    // Pasted text gathered from its first to its last piece, so that one
    // paste is one insertion.
    PasteGatherer paste_;

    // Input that came before there was a document to paste into: a paste
    // and every key after it, in order, until the first document is shown
    // (the timer looks every kHeldInputPollMs). A record with paste_size
    // is a paste whose bytes are the next paste_size of held_text_.
    struct HeldInput {
        std::size_t paste_size;
        KeyStroke key;  // when paste_size is 0
    };
    static constexpr std::uint32_t kHeldInputPollMs = 20;
    [[nodiscard]] bool Hold(const HeldInput& input, const char* paste);
    void ReleaseHeld();
    bool holding_ = false;  // held_ is not empty
    GrowBuffer held_;  // HeldInput records
    GrowBuffer held_text_;

    ModelessDialog* slots_[static_cast<int>(DialogSlot::kCount)] = {};
    Ref<FileDialog> open_file_;
    Ref<FileDialog> save_as_;

    char last_directory_[kPathSize] = {};
};

}  // namespace tsl
