// The console view: construction and the window callbacks, layout,
// painting, the document ring, cursor and scrolling, and the status line.
// Input is in console_view_input.cpp, boxes and dialogs in
// console_view_dialogs.cpp.
#include "console/console_view.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "config/settings_table.h"
#include "config/startup.h"
#include "console/console_driver.h"
#include "console/file_dialog.h"
#include "console/find_dialog.h"
#include "console/goto_dialog.h"
#include "console/painter.h"
#include "console/progress_dialog.h"
#include "console/status_popup.h"
#include "console/text_screen.h"
#include "editor/text_file.h"
#include "foundation/file_system.h"
#include "foundation/strings.h"

namespace tsl {
namespace {

constexpr std::uint8_t kPlain = LogicalAttribute(ColorRole::kPlainText);
constexpr std::uint8_t kScrollBarColor = LogicalAttribute(ColorRole::kScrollBar);
constexpr std::size_t kMaxCells = 500;

// The row of a UTF-8 line as grid cells: the bytes and attributes of
// RenderLine (tabs, glyphs, selection), with the characters beyond ASCII
// put in from the text's cells. A wide character cut by the row's left
// edge shows as '<', one cut by its right edge as '>'.
void Utf8Row(EditText* text, Line line, Column first, const char* characters,
             const std::uint16_t* colors, std::size_t count, ConsoleCell* row)
{
    for (std::size_t i = 0; i < count; ++i)
        row[i] = ByteCell(static_cast<std::uint8_t>(characters[i]), colors[i]);
    EditText::Cell cells[kMaxCells];
    const std::uint64_t n = text->Cells(line, first, cells, count);
    for (std::uint64_t k = 0; k < n; ++k) {
        const EditText::Cell& cell = cells[k];
        if (cell.kind == EditText::CellKind::kTab || cell.kind == EditText::CellKind::kByte)
            continue;
        if (cell.kind == EditText::CellKind::kText && cell.length == 1)
            continue;  // ASCII: the byte cell is right
        const std::int64_t at = static_cast<std::int64_t>(cell.column) - static_cast<std::int64_t>(first.Get());
        if (cell.width == 2) {
            if (at < 0) {
                if (count > 0)
                    row[0] = ByteCell('<', row[0].attribute);
                continue;
            }
            const auto i = static_cast<std::size_t>(at);
            if (i >= count)
                break;
            if (i + 1 >= count) {
                row[i] = ByteCell('>', row[i].attribute);
                continue;
            }
            row[i].kind = kConCellWide;
            std::memcpy(row[i].text, cell.text, cell.length);
            row[i + 1].kind = kConCellWideRest;
            row[i + 1].attribute = row[i].attribute;
            continue;
        }
        if (at < 0)
            continue;
        const auto i = static_cast<std::size_t>(at);
        if (i >= count)
            break;
        row[i].kind = kConCellText;
        std::memcpy(row[i].text, cell.text, cell.length);
    }
}

// The EditView of the view whose window closed, until the loop has ended.
Ref<EditView> retired;

// Cell coordinates of the toolkit from the view's counts (which stay far
// below the toolkit's range on any terminal).
std::int32_t Cells(std::uint64_t v) { return v > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(v); }

}  // namespace

// Typed views of the dialog slots.
ConsoleFindDialog* ConsoleView::FindBox() { return static_cast<ConsoleFindDialog*>(*Slot(DialogSlot::kFind)); }
// The cast is unchecked, so each slot must hold only the dialog type its accessor names. An empty
// slot comes back as null, and callers test for that before using the dialog.
ConsoleGotoDialog* ConsoleView::GotoBox() { return static_cast<ConsoleGotoDialog*>(*Slot(DialogSlot::kGoto)); }
ProgressDialog* ConsoleView::ProgressBox() { return static_cast<ProgressDialog*>(*Slot(DialogSlot::kProgress)); }
StatusPopup* ConsoleView::Popup() { return static_cast<StatusPopup*>(*Slot(DialogSlot::kPopup)); }

ConsoleView::ConsoleView(Config* config) : config_(Ref<Config>::Share(config))
{
    closing_ = true;  // until the window exists
}

ConsoleView::~ConsoleView()
{
    // Documents still shown when the view ends (a close request) go with
    // it; the EditView, whose worker could use them, has gone before.
    ReleaseDocuments();
    tracker_.SetSink(nullptr);
}

Ref<ConsoleView> ConsoleView::Create(Config* config)
{
    Ref<ConsoleView> view = Ref<ConsoleView>::Adopt(new (std::nothrow) ConsoleView(config));
    if (!view)
        return nullptr;
    view->ReadViewSettings(config);
    if (!file::CurrentDirectory(view->last_directory_, sizeof view->last_directory_))
        view->last_directory_[0] = '\0';
    Ref<TextWindow> window = TextWindow::Create(nullptr, view.Get(), 0, 0, -1, -1, kWindowTakesKeys, config);
    window.Reset();
    if (view->closing_)
        return nullptr;
    return view;
}

void ConsoleView::ReleaseRetired() { retired.Reset(); }

// --- Window client ----------------------------------------------------------

bool ConsoleView::Created(TextWindow* window)
{
    closing_ = false;
    AddRef();  // held for the window
    window_ = Ref<TextWindow>::Share(window);
    colors_.SetScheme(CurrentColorScheme());
    system_colors_ = CurrentColorScheme() && std::strcmp(CurrentColorScheme()->name, "system") == 0;
    window->SetCursor(-1, -1, caret_);
    std::int32_t w = 0;
    std::int32_t h = 0;
    window->GetRect(nullptr, nullptr, &w, &h);
    // The view mirrors the text into the terminal's title itself, once it
    // has settled (see UpdateStatus).
    status_ = CreateTitleBar(window, this, Title(), 0, h - 1, w, 1, kTitleNoDrag);
    hbar_ = CreateScrollBar(window, this, 0, h - 2, w - 1, 1, 0);
    vbar_ = CreateScrollBar(window, this, w - 1, 0, 1, h - 1, 0);
    bool ok = status_ && hbar_ && vbar_;
    if (ok) {
        tracker_.SetSink(nullptr);
        edit_view_ = EditView::Create(this, &tracker_);
        ok = edit_view_ != nullptr;
    }
    if (ok) {
        menus_.SetEditView(edit_view_.Get());
        menus_.SetMainMenu(edit_view_->MainMenu());
        ok = ProgressDialog::Open(this) && StatusPopup::Open(this);
    }
    if (!ok) {
        Close();
        return true;
    }
    SetPage(Line{0}, Column{0});
    LayOut();
    UpdateStatus();
    window->Activate();
    return true;
}

void ConsoleView::Closed()
{
    if (closing_ && !window_)
        return;
    closing_ = true;
    if (open_file_) {
        Ref<FileDialog> dialog = std::move(open_file_);
        dialog->Close();
    }
    if (ProgressBox())
        ProgressBox()->Close();
    if (Popup())
        Popup()->Close();
    if (save_as_) {
        Ref<FileDialog> dialog = std::move(save_as_);
        dialog->Close();
    }
    if (FindBox())
        FindBox()->Close();
    if (GotoBox())
        GotoBox()->Close();
    DetachShown();
    status_.Reset();
    hbar_.Reset();
    vbar_.Reset();
    window_.Reset();
    // Its release waits for the worker, which may be waiting for the
    // toolkit lock held here: the program releases it after the loop.
    retired = std::move(edit_view_);
    menus_.SetEditView(nullptr);
    Release();  // the window's reference
}

void ConsoleView::Resized(std::int32_t, std::int32_t, std::int32_t w, std::int32_t h)
{
    if (closing_)
        return;
    if (status_)
        status_->Move(0, h - 1, w, 1);
    if (vbar_)
        vbar_->Move(w - 1, 0, 1, h - 1);
    const ViewState& state = State();
    const Position scroll{state.Top(), state.Left()};
    const ResizeScroll forced = resize_scroll_;
    const bool untouched = forced.valid && forced.entry == state.Entry() && forced.cursor == state.Cursor() &&
                           forced.after == scroll;
    resize_scroll_.valid = false;
    SetPage(Line{0}, Column{0});
    LayOut();
    // Nothing moved since a smaller size scrolled the view: it goes back
    // as far as the new page and the bars' clamps let it.
    if (untouched && Position{state.Top(), state.Left()} != forced.before) {
        Mutable().SetScrollPosition(forced.before.line, forced.before.column);
        LayOut();
        PlaceCaret();
    }
    // A terminal made smaller keeps the cursor on screen, moving the view
    // as little as it takes.
    if (Mutable().KeepCursorOnPage()) {
        AfterScroll();
        resize_scroll_ = {true, state.Entry(), state.Cursor(), untouched ? forced.before : scroll,
                          Position{state.Top(), state.Left()}};
    }
    RepaintAll();
    UpdateStatus();
    ShowStatus();  // the same text may fit the new width otherwise
}

void ConsoleView::LayOut()
{
    if (closing_ || !window_ || !hbar_ || !vbar_)
        return;
    std::int32_t w = 0;
    std::int32_t h = 0;
    window_->GetRect(nullptr, nullptr, &w, &h);
    const ViewState& state = State();
    const Line old_rows = state.Rows();
    const Column old_width = state.Width();
    Column width_now = old_width;
    bool hshown = hbar_->Get(nullptr, nullptr, nullptr);
    std::int64_t rows = 0;
    for (int pass = 0; pass < 2; ++pass) {
        rows = h - 1 - (hshown ? 1 : 0);
        if (rows < 0)
            rows = 0;
        std::int64_t top_margin = 0;
        std::int64_t bottom_margin = 0;
        if (TextWindow* find = FindBox() ? FindBox()->DialogWindow() : nullptr) {
            std::int32_t fy = 0;
            std::int32_t fh = 0;
            find->GetRect(nullptr, &fy, nullptr, &fh);
            const std::int64_t dt = fy;
            const std::int64_t db = static_cast<std::int64_t>(fy) + fh;
            if (dt < 1 && db >= 1 && db < rows)
                top_margin = db;
            else if (dt >= 1 && dt < rows && db >= rows)
                bottom_margin = rows - dt;
        }
        SetMargins(Line{static_cast<std::uint64_t>(top_margin)}, Line{static_cast<std::uint64_t>(bottom_margin)});
        const std::uint64_t margins = static_cast<std::uint64_t>(top_margin + bottom_margin);
        vbar_->Set(state.LineCount().Get() + margins, static_cast<std::uint64_t>(rows),
                   state.Top().Get() + static_cast<std::uint64_t>(top_margin));
        const bool vshown = vbar_->Get(nullptr, nullptr, nullptr);
        const Column width{static_cast<std::uint64_t>(w - (vshown ? 1 : 0) < 0 ? 0 : w - (vshown ? 1 : 0))};
        if (width != width_now) {
            hbar_->Move(0, h - 2, Cells(width.Get()), 1);
            width_now = width;
        }
        hbar_->Set(state.Extent().Get(), width.Get(), state.Left().Get());
        const bool now = hbar_->Get(nullptr, nullptr, nullptr);
        if (now == hshown)
            break;
        hshown = now;
    }
    SetPage(Line{static_cast<std::uint64_t>(rows)}, width_now);
    std::uint64_t vpos = 0;
    std::uint64_t hpos = 0;
    vbar_->Get(nullptr, nullptr, &vpos);
    hbar_->Get(nullptr, nullptr, &hpos);
    const std::uint64_t top_margin = state.TopMargin().Get();
    const Line top{vpos > top_margin ? vpos - top_margin : 0};
    const Column left{hpos};
    if (top != state.Top() || left != state.Left()) {
        Mutable().SetScrollPosition(top, left);
        PlaceCaret();
        RepaintAll();
        RequestScreenUpdate(window_.Get());
    } else if (state.Width() != old_width || state.Rows() != old_rows) {
        PlaceCaret();
    }
}

void ConsoleView::PlaceCaret()
{
    if (!window_)
        return;
    Line row;
    Column column;
    if (State().CaretCell(&row, &column)) {
        // A cursor inside a wide character is drawn on its first column.
        const ViewState& state = State();
        EditText* text = state.Entry() && state.Entry()->document ? state.Entry()->document->Text() : nullptr;
        if (text && text->IsUtf8()) {
            const Position at = state.Cursor();
            const Column back{at.column.Get() - text->CharStart(at).column.Get()};
            column = column.Get() >= back.Get() ? column - back.Get() : Column{0};
        }
        window_->SetCursor(Cells(column.Get()), Cells(row.Get()), caret_);
    }
    else
        window_->SetCursor(-1, -1, caret_);
}

void ConsoleView::OnLinesChanged(Line first, Line last)
{
    if (!window_)
        return;
    Line row;
    Line count;
    if (!State().RowsOf(first, last, &row, &count))
        return;
    invalidated_rows_ += count.Get();
    window_->Invalidate(0, Cells(row.Get()), Cells(State().Width().Get()), Cells(count.Get()));
}

void ConsoleView::OnDocumentShown()
{
    // The layout sees a new text area, as after a resize.
    SetPage(Line{0}, Column{0});
    LayOut();
}

std::uint16_t ConsoleView::TextColor(std::uint8_t logical)
{
    std::uint16_t attribute = colors_.Map(logical);
    // The "system" scheme's plain text is the terminal's own colours.
    if (system_colors_ && attribute == 0x07)
        attribute |= kConDefaultForeground | kConDefaultBackground;
    return attribute;
}

void ConsoleView::Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
{
    if (w <= 0 || h <= 0)
        return;
    const ViewState& state = State();
    const std::int32_t rows = Cells(state.Rows().Get());
    const std::int32_t width = Cells(state.Width().Get());
    // Cells outside the text area (the corner between the bars).
    auto outside = [&](std::int32_t row) {
        if (row >= rows) {
            painter->Fill(x, row, w, 1, ' ', colors_.Map(kScrollBarColor));
            return true;
        }
        if (x + w > width)
            painter->Fill(width, row, x + w - width, 1, ' ', colors_.Map(kScrollBarColor));
        return false;
    };
    if (!state.Entry()) {
        for (std::int32_t row = y; row < y + h; ++row)
            if (!outside(row))
                painter->Fill(x, row, w, 1, ' ', TextColor(kPlain));
        return;
    }
    Ref<Document> document = state.Entry()->document;
    Range selection{};
    const SelectionMode mode = edit_view_ ? edit_view_->GetSelection(&selection) : SelectionMode::kNone;
    char characters[kMaxCells];
    std::uint8_t attributes[kMaxCells];
    bool grew = false;
    // A UTF-8 row is drawn whole: a part of it could cut a wide character
    // that the screen shows whole.
    EditText* utf8_text = document->Text() && document->Text()->IsUtf8() ? document->Text() : nullptr;
    const std::int32_t part_x = x, part_w = w;
    for (std::int32_t row = y; row < y + h; ++row) {
        x = part_x;
        w = part_w;
        if (outside(row) || row < 0)
            continue;
        if (utf8_text) {
            x = 0;
            w = width;
        }
        const std::int32_t right = x + w > width ? width : x + w;
        if (right <= x)
            continue;
        const Line line = state.Top() + static_cast<std::uint64_t>(row);
        std::uint8_t rest = kPlain;
        std::size_t produced = 0;
        const std::size_t want = std::min(static_cast<std::size_t>(right - x), kMaxCells);
        if (line < state.LineCount()) {
            produced = static_cast<std::size_t>(document->RenderLine(
                SpaceGlyphs(), line, state.Left() + static_cast<std::uint64_t>(x), characters, attributes, want,
                selection.begin, selection.end, static_cast<int>(ModeNumber(mode)), &rest));
            produced = std::min(produced, want);
            if (produced == want && Mutable().SeeLineLength(document->LineLength(line)))
                grew = true;
        }
        EditText* text = utf8_text;
        if (text && produced > 0) {
            ConsoleCell cells[kMaxCells];
            std::uint16_t colors[kMaxCells];
            for (std::size_t i = 0; i < produced; ++i)
                colors[i] = TextColor(attributes[i]);
            Utf8Row(text, line, state.Left() + static_cast<std::uint64_t>(x), characters, colors, produced, cells);
            painter->Cells(x, row, cells, static_cast<std::int32_t>(produced));
        }
        std::size_t start = 0;
        while (start < produced && !text) {
            std::size_t end = start + 1;
            while (end < produced && attributes[end] == attributes[start])
                ++end;
            painter->Text(x + static_cast<std::int32_t>(start), row, characters + start,
                          static_cast<std::int32_t>(end - start), TextColor(attributes[start]));
            start = end;
        }
        const std::int32_t filled = static_cast<std::int32_t>(produced);
        if (x + filled < right)
            painter->Fill(x + filled, row, right - x - filled, 1, ' ', TextColor(rest));
    }
    if (tracking_ == Tracking::kAutoScroll)
        painter->Fill(press_column_, press_row_, 1, 1, kConMediumShade, 0x0F);
    document.Reset();
    if (grew)
        LayOut();
}

// --- View interface ------------------------------------------------------------

Interface* ConsoleView::Query(const char* name)
{
    if (!name)
        return nullptr;
    if (Interface* answer = QueryShown(name))
        return answer;
    if (std::strcmp(name, kConsoleViewName) == 0)
        return Hand(static_cast<View*>(this));
    if (std::strcmp(name, "TWIN") == 0 && window_)
        return Hand(static_cast<Interface*>(window_.Get()));
    return nullptr;
}

void ConsoleView::OpenFiles(const char* const* names, std::size_t count)
{
    if (closing_ || !edit_view_)
        return;
    // The way to the menu and out, once per start; what the opening has to
    // say comes after it and takes its place.
    // A bad setting first; else the way to the menu and out, and where the
    // terminal cannot report Ctrl+Shift+letter the sticky way to Redo.
    char said[300];
    if (!FirstBadSetting(config_.Get(), said, sizeof said)) {
        if (ReadBoolean(config_.Get(), nullptr, "StartHint", true))
            BoundedCopy(said, sizeof said, "F1 or Ctrl+]: menu   Alt+X: quit");
        if (!ConReportsModifiedKeys()) {
            if (said[0])
                BoundedAppend(said, sizeof said, "\n");
            BoundedAppend(said, sizeof said, "Ctrl+J then Ctrl+Z: redo; see README 'What the terminal needs'");
        }
    }
    if (said[0])
        SetStatusText(said);
    // A folder alone on the command line: the user looks for a file in it.
    FileIdentity identity;
    char folder[kPathSize];
    if (count == 1 && names[0] && names[0][0] && file::PathIdentity(names[0], true, &identity) &&
        identity.directory && AbsoluteFileName(names[0], folder, sizeof folder)) {
        const char* unnamed[] = {""};
        edit_view_->OpenFiles(unnamed, 1);
        BoundedCopy(last_directory_, sizeof last_directory_, folder);
        OpenFileDialog();
        char text[kPathSize + 20];
        BoundedCopy(text, sizeof text, names[0]);
        BoundedAppend(text, sizeof text, " is a folder");
        SetStatusText(text);
        return;
    }
    edit_view_->OpenFiles(names, count);
}

void ConsoleView::Close()
{
    if (closing_)
        return;
    if (window_)
        window_->Close();
    else
        Closed();
}

void ConsoleView::SetCaretShape(int shape)
{
    caret_ = shape;
    PlaceCaret();
}

// Follows a change of top_ or left_. The caret comes after LayOut, which may still correct the
// position.
void ConsoleView::AfterScroll()
{
    RepaintAll();
    LayOut();
    PlaceCaret();
    RequestScreenUpdate(window_.Get());
}

void ConsoleView::OnScrolled() { AfterScroll(); }

void ConsoleView::Scroll(std::int64_t lines, std::int64_t columns)
{
    if (closing_)
        return;
    if (tracking_ != Tracking::kSelect) {
        ViewBase::Scroll(lines, columns);
        return;
    }
    const Position target = State().ScrollTarget(lines, columns);
    if (target.line == State().Top() && target.column == State().Left())
        return;
    // The core moves the cursor, which scrolls through SetCursor.
    if (State().Entry() && edit_view_)
        edit_view_->MouseEvent(TextPointer{Position{target.line + static_cast<std::uint64_t>(press_row_),
                                                    target.column + static_cast<std::uint64_t>(press_column_)},
                                           kMouseDrag});
}

void ConsoleView::ShowStatus()
{
    if (!status_ || !window_)
        return;
    // The bar shows the text after "[] "; the terminal's title gets it whole.
    std::int32_t width = 0;
    window_->GetRect(nullptr, nullptr, &width, nullptr);
    char shown[kStatusTextSize];
    FormatStatusText(width > 3 ? static_cast<std::size_t>(width - 3) : 1, shown, sizeof shown);
    status_->SetText(shown);
}

void ConsoleView::OnStatusChanged(const char*)
{
    if (!status_)
        return;
    ShowStatus();
    // The terminal's title takes the text once it has stayed the same for
    // a moment: writing it on every cursor move would cost more bytes than
    // the move itself.
    title_pending_ = true;
    title_due_ = ConTickCount() + kTitleDelayMs;
    if (tracking_ == Tracking::kNone && window_)
        window_->SetTimer(kTitleDelayMs);
}

bool ConsoleView::FlushTitle(std::uint32_t time)
{
    if (!title_pending_)
        return false;
    if (static_cast<std::int32_t>(time - title_due_) < 0)
        return true;
    title_pending_ = false;
    ConSetTitle(StatusText());
    return false;
}

Ref<Configuration> ConsoleView::GetConfiguration() { return Ref<Configuration>(config_); }

}  // namespace tsl
