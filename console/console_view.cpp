// The console view: construction and the window callbacks, layout,
// painting, the document ring, cursor and scrolling, and the status line.
// Input is in console_view_input.cpp, boxes and dialogs in
// console_view_dialogs.cpp.
#include "console/console_view.h"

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

constexpr char kDefaultGlyphs[] = "^~~";
constexpr std::uint8_t kPlain = LogicalAttribute(ColorRole::kPlainText);
constexpr std::uint8_t kScrollBarColor = LogicalAttribute(ColorRole::kScrollBar);
constexpr std::size_t kMaxCells = 500;
constexpr std::int64_t kMaxColumn = (std::int64_t{1} << 62) - 1;

// The EditView of the view whose window closed, until the loop has ended.
Ref<EditView> retired;

std::int64_t Clamp(std::int64_t v, std::int64_t low, std::int64_t high)
{
    if (high < low)
        high = low;
    return v < low ? low : (v > high ? high : v);
}

std::int64_t Signed(std::uint64_t v) { return v > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(v); }

// A position value of SetCursor: Max keeps what is stored.
std::int64_t Keep(std::uint64_t value, std::int64_t stored)
{
    return value == ~std::uint64_t{0} ? stored : Signed(value);
}

void AppendNumber64(char* buffer, std::size_t size, std::int64_t value)
{
    char digits[24];
    std::size_t n = 0;
    std::uint64_t v = value < 0 ? 0 : static_cast<std::uint64_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && n < sizeof digits);
    char text[24];
    for (std::size_t i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    text[n] = '\0';
    BoundedAppend(buffer, size, text);
}

// Selection spans for comparing what a cursor move changes on screen.
struct Look {
    std::uint32_t mode;  // 0 none, 1 stream, 4 block
    std::int64_t top_line;
    std::int64_t top_column;
    std::int64_t bottom_line;
    std::int64_t bottom_column;
};

Look LookOf(std::uint32_t mode, std::int64_t line, std::int64_t column, std::int64_t anchor_line,
            std::int64_t anchor_column)
{
    Look look{mode, line, column, anchor_line, anchor_column};
    if (mode == 3) {
        look.mode = 4;
        look.top_column = look.bottom_column = 0;
    } else if (mode == 2) {
        look.mode = 1;
    }
    if (look.mode == 1 && line == anchor_line && column == anchor_column)
        look.mode = 0;
    if (look.mode != 1 && look.mode != 4)
        look.mode = 0;
    if (look.top_line > look.bottom_line ||
        (look.top_line == look.bottom_line && look.top_column > look.bottom_column)) {
        std::swap(look.top_line, look.bottom_line);
        std::swap(look.top_column, look.bottom_column);
    }
    return look;
}

}  // namespace

// Typed views of the dialog slots.
ConsoleFindDialog* ConsoleView::FindBox() { return static_cast<ConsoleFindDialog*>(*Slot(DialogSlot::kFind)); }
ConsoleGotoDialog* ConsoleView::GotoBox() { return static_cast<ConsoleGotoDialog*>(*Slot(DialogSlot::kGoto)); }
ProgressDialog* ConsoleView::ProgressBox() { return static_cast<ProgressDialog*>(*Slot(DialogSlot::kProgress)); }
StatusPopup* ConsoleView::Popup() { return static_cast<StatusPopup*>(*Slot(DialogSlot::kPopup)); }

void ReadSpaceGlyphs(Configuration* config, char glyphs[4])
{
    std::memcpy(glyphs, kDefaultGlyphs, 4);
    char text[20] = {};
    if (!config || !config->GetString(nullptr, "ShowSpaceChars", nullptr, text, sizeof text))
        return;
    for (std::size_t i = 0; i < 3 && text[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A control character would reach the terminal as a control.
        if (c >= 0x20 && c != 0x7F)
            glyphs[i] = text[i];
    }
}

ConsoleView::ConsoleView(Config* config) : config_(Ref<Config>::Share(config)) {}

ConsoleView::~ConsoleView()
{
    // Documents still shown when the view ends (a close request) go with
    // it; the EditView, whose worker could use them, has gone before.
    DocumentEntry* entry = entry_;
    entry_ = nullptr;
    while (entry)
        entry = ring::Release(entry);
    std::free(paste_);
    tracker_.SetSink(nullptr);
}

Ref<ConsoleView> ConsoleView::Create(Config* config)
{
    Ref<ConsoleView> view = Ref<ConsoleView>::Adopt(new (std::nothrow) ConsoleView(config));
    if (!view)
        return nullptr;
    view->show_line_feed_ = ReadBoolean(config, nullptr, "ShowLineFeed", false);
    ReadSpaceGlyphs(config, view->glyphs_);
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
    width_ = rows_ = 0;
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
    if (entry_) {
        entry_->document->RemoveObserver(this);
        StoreEntry();
    }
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
    width_ = rows_ = 0;
    LayOut();
    // A terminal made smaller keeps the cursor on screen, moving the view
    // as little as it takes.
    if (entry_ && rows_ > 0 && width_ > 0) {
        std::int64_t top = top_;
        std::int64_t left = left_;
        if (cursor_line_ >= top + rows_)
            top = cursor_line_ - rows_ + 1;
        if (cursor_column_ >= left + width_)
            left = cursor_column_ - width_ + 1;
        if (top != top_ || left != left_) {
            top_ = Clamp(top, 0, MaxTop());
            left_ = left;
            AfterScroll();
        }
    }
    RepaintAll();
    UpdateStatus();
}

void ConsoleView::LayOut()
{
    if (closing_ || !window_ || !hbar_ || !vbar_)
        return;
    std::int32_t w = 0;
    std::int32_t h = 0;
    window_->GetRect(nullptr, nullptr, &w, &h);
    const std::int64_t old_width = width_;
    const std::int64_t old_rows = rows_;
    bool hshown = hbar_->Get(nullptr, nullptr, nullptr);
    std::int64_t rows = 0;
    std::int64_t width = 0;
    for (int pass = 0; pass < 2; ++pass) {
        rows = h - 1 - (hshown ? 1 : 0);
        if (rows < 0)
            rows = 0;
        top_margin_ = bottom_margin_ = 0;
        if (TextWindow* find = FindBox() ? FindBox()->DialogWindow() : nullptr) {
            std::int32_t fy = 0;
            std::int32_t fh = 0;
            find->GetRect(nullptr, &fy, nullptr, &fh);
            const std::int64_t dt = fy;
            const std::int64_t db = static_cast<std::int64_t>(fy) + fh;
            if (dt < 1 && db >= 1 && db < rows)
                top_margin_ = db;
            else if (dt >= 1 && dt < rows && db >= rows)
                bottom_margin_ = rows - dt;
        }
        const std::int64_t margins = top_margin_ + bottom_margin_;
        vbar_->Set(static_cast<std::uint64_t>(line_count_ + margins), static_cast<std::uint64_t>(rows),
                   static_cast<std::uint64_t>(top_ + top_margin_));
        const bool vshown = vbar_->Get(nullptr, nullptr, nullptr);
        width = w - (vshown ? 1 : 0);
        if (width < 0)
            width = 0;
        if (width != width_) {
            hbar_->Move(0, h - 2, static_cast<std::int32_t>(width), 1);
            width_ = width;
        }
        hbar_->Set(static_cast<std::uint64_t>(extent_), static_cast<std::uint64_t>(width),
                   static_cast<std::uint64_t>(left_));
        const bool now = hbar_->Get(nullptr, nullptr, nullptr);
        if (now == hshown)
            break;
        hshown = now;
    }
    rows_ = rows;
    std::uint64_t vpos = 0;
    std::uint64_t hpos = 0;
    vbar_->Get(nullptr, nullptr, &vpos);
    hbar_->Get(nullptr, nullptr, &hpos);
    std::int64_t top = Signed(vpos) - top_margin_;
    if (top < 0)
        top = 0;
    const std::int64_t left = Signed(hpos);
    if (top != top_ || left != left_) {
        top_ = top;
        left_ = left;
        PlaceCaret();
        RepaintAll();
        RequestScreenUpdate(window_.Get());
    } else if (width_ != old_width || rows_ != old_rows) {
        PlaceCaret();
    }
}

void ConsoleView::PlaceCaret()
{
    if (!window_)
        return;
    if (entry_ && cursor_line_ >= top_ && cursor_line_ < top_ + rows_ && cursor_column_ >= left_ &&
        cursor_column_ < left_ + width_)
        window_->SetCursor(static_cast<std::int32_t>(cursor_column_ - left_),
                           static_cast<std::int32_t>(cursor_line_ - top_), caret_);
    else
        window_->SetCursor(-1, -1, caret_);
}

void ConsoleView::RepaintLines(std::int64_t a, std::int64_t b)
{
    if (closing_ || !window_)
        return;
    if (a > b)
        std::swap(a, b);
    if (entry_ && b >= line_count_) {
        const std::int64_t count = Signed(entry_->document->LineCount().Get());
        const std::int64_t lines = count < 1 ? 1 : count;
        if (lines != line_count_) {
            line_count_ = lines;
            LayOut();
        }
    }
    const std::int64_t first = Clamp(a - top_, 0, rows_);
    const std::int64_t last = b - top_ >= rows_ ? rows_ - 1 : b - top_;
    if (last < 0 || first > last || first >= rows_)
        return;
    invalidated_rows_ += static_cast<std::uint64_t>(last - first + 1);
    window_->Invalidate(0, static_cast<std::int32_t>(first), static_cast<std::int32_t>(width_),
                        static_cast<std::int32_t>(last - first + 1));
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
    // Cells outside the text area (the corner between the bars).
    auto outside = [&](std::int32_t row) {
        if (row >= rows_) {
            painter->Fill(x, row, w, 1, ' ', colors_.Map(kScrollBarColor));
            return true;
        }
        if (x + w > width_)
            painter->Fill(static_cast<std::int32_t>(width_), row, x + w - static_cast<std::int32_t>(width_), 1,
                          ' ', colors_.Map(kScrollBarColor));
        return false;
    };
    if (!entry_) {
        for (std::int32_t row = y; row < y + h; ++row)
            if (!outside(row))
                painter->Fill(x, row, w, 1, ' ', TextColor(kPlain));
        return;
    }
    Ref<Document> document = entry_->document;
    Range selection{};
    const SelectionMode mode = edit_view_ ? edit_view_->GetSelection(&selection) : SelectionMode::kNone;
    char characters[kMaxCells];
    std::uint8_t attributes[kMaxCells];
    bool grew = false;
    for (std::int32_t row = y; row < y + h; ++row) {
        if (outside(row))
            continue;
        std::int32_t right = x + w > width_ ? static_cast<std::int32_t>(width_) : x + w;
        if (right <= x)
            continue;
        const std::int64_t line = row + top_;
        std::uint8_t rest = kPlain;
        std::int64_t produced = 0;
        const std::size_t want = static_cast<std::size_t>(right - x) < kMaxCells ? static_cast<std::size_t>(right - x)
                                                                                  : kMaxCells;
        if (line >= 0 && line < line_count_) {
            produced = Signed(document->RenderLine(glyphs_, Line{static_cast<std::uint64_t>(line)},
                                                   Column{static_cast<std::uint64_t>(x + left_)}, characters,
                                                   attributes, want, selection.begin, selection.end,
                                                   static_cast<int>(ModeNumber(mode)), &rest));
            if (produced > static_cast<std::int64_t>(want))
                produced = static_cast<std::int64_t>(want);
            if (produced == static_cast<std::int64_t>(want)) {
                const std::int64_t length = Signed(document->LineLength(Line{static_cast<std::uint64_t>(line)}).Get());
                if (length > extent_) {
                    extent_ = length;
                    grew = true;
                }
            }
        }
        std::int64_t start = 0;
        while (start < produced) {
            std::int64_t end = start + 1;
            while (end < produced && attributes[end] == attributes[start])
                ++end;
            painter->Text(x + static_cast<std::int32_t>(start), row, characters + start,
                          static_cast<std::int32_t>(end - start), TextColor(attributes[start]));
            start = end;
        }
        if (x + produced < right)
            painter->Fill(x + static_cast<std::int32_t>(produced), row, right - x - static_cast<std::int32_t>(produced),
                          1, ' ', TextColor(rest));
    }
    if (tracking_ == Tracking::kAutoScroll)
        painter->Fill(press_column_, press_row_, 1, 1, kConMediumShade, 0x0F);
    document.Reset();
    if (grew)
        LayOut();
}

// --- Documents ---------------------------------------------------------------

void ConsoleView::StoreEntry()
{
    if (!entry_)
        return;
    entry_->cursor = Position{Line{static_cast<std::uint64_t>(cursor_line_)}, Column{static_cast<std::uint64_t>(cursor_column_)}};
    entry_->anchor = Position{Line{static_cast<std::uint64_t>(anchor_line_)}, Column{static_cast<std::uint64_t>(anchor_column_)}};
    entry_->scroll_line = Line{static_cast<std::uint64_t>(top_)};
    entry_->scroll_column = Column{static_cast<std::uint64_t>(left_)};
    entry_->width_extent = static_cast<std::uint64_t>(extent_);
    entry_->mode = mode_;
}

void ConsoleView::SwitchTo(DocumentEntry* entry)
{
    if (entry == entry_)
        return;
    if (entry_) {
        StoreEntry();
        entry_->document->RemoveObserver(this);
    }
    entry_ = entry;
    if (entry_) {
        (void)entry_->document->AddObserver(this);
        cursor_line_ = Signed(entry_->cursor.line.Get());
        cursor_column_ = Signed(entry_->cursor.column.Get());
        anchor_line_ = Signed(entry_->anchor.line.Get());
        anchor_column_ = Signed(entry_->anchor.column.Get());
        top_ = Signed(entry_->scroll_line.Get());
        left_ = Signed(entry_->scroll_column.Get());
        extent_ = entry_->width_extent ? Signed(entry_->width_extent) : 1;
        mode_ = entry_->mode;
        const std::int64_t count = Signed(entry_->document->LineCount().Get());
        line_count_ = count < 1 ? 1 : count;
    } else {
        cursor_line_ = cursor_column_ = anchor_line_ = anchor_column_ = top_ = left_ = 0;
        extent_ = 1;
        mode_ = 0;
        line_count_ = 1;
    }
    width_ = rows_ = 0;
    LayOut();
    UpdateStatus();
    PlaceCaret();
    RepaintAll();
}

bool ConsoleView::ShowDocument(Document* document)
{
    if (closing_ || !document)
        return false;
    DocumentEntry* entry = ring::Create(entry_, document);
    if (!entry)
        return false;
    SwitchTo(entry);
    return true;
}

void ConsoleView::CloseDocument()
{
    if (!entry_)
        return;
    DocumentEntry* old = entry_;
    DocumentEntry* next = old->next == old ? nullptr : old->next;
    SwitchTo(next);
    (void)ring::Release(old);
}

void ConsoleView::PreviousDocument()
{
    if (!closing_ && entry_)
        SwitchTo(ring::Previous(entry_));
}

void ConsoleView::NextDocument()
{
    if (!closing_ && entry_)
        SwitchTo(ring::Next(entry_));
}

bool ConsoleView::SelectDocumentByName(const char* name)
{
    if (closing_ || !entry_ || !name)
        return false;
    char path[kPathSize];
    if (!MakeAbsolutePath(nullptr, name, path, sizeof path))
        return false;
    DocumentEntry* found = ring::FindByName(entry_, path);
    if (!found)
        return false;
    SwitchTo(found);
    return true;
}

Document* ConsoleView::DocumentAfter(Document* document)
{
    if (!entry_ || !document)
        return nullptr;
    DocumentEntry* e = entry_;
    do {
        if (e->document.Get() == document)
            return e->next->document.Get();
        e = e->next;
    } while (e != entry_);
    return nullptr;
}

void ConsoleView::LinesChanged(Document* document, int, std::uint64_t, std::uint64_t, std::uint64_t line,
                               std::uint64_t line_feeds)
{
    if (closing_ || !entry_ || document != entry_->document.Get())
        return;
    const std::int64_t a = Signed(line);
    // A change that added or removed line feeds moves every line below it.
    RepaintLines(a, line_feeds == 0 ? a : kLastLine);
    // The modified mark may change with the text even when the cursor stays
    // (an Undo of Replace All from the cursor). The undo history is settled
    // only once the command is done, so the status is redone then.
    status_stale_ = true;
}

// --- View interface ------------------------------------------------------------

Interface* ConsoleView::Query(const char* name)
{
    if (!name)
        return nullptr;
    if (entry_) {
        if (Interface* answer = entry_->document->Query(name))
            return answer;
        if (std::strcmp(name, kSourceName) == 0)
            return Hand(static_cast<Interface*>(entry_->document.Get()));
    }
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
    char said[200];
    if (FirstBadSetting(config_.Get(), said, sizeof said))
        SetStatusText(said);
    else if (ReadBoolean(config_.Get(), nullptr, "StartHint", true))
        SetStatusText("F1 or Ctrl+]: menu   Alt+X: quit");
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

void ConsoleView::Refresh()
{
    if (closing_)
        return;
    status_cache_[0] = '\0';
    UpdateStatus();
    RepaintAll();
}

std::uint64_t ConsoleView::PageLines() { return rows_ > 1 ? static_cast<std::uint64_t>(rows_ - 1) : 0; }

void ConsoleView::SetCaretShape(int shape)
{
    caret_ = shape;
    PlaceCaret();
}

SelectionMode ConsoleView::GetCursor(Position* cursor, Position* anchor)
{
    if (cursor)
        *cursor = Position{Line{static_cast<std::uint64_t>(cursor_line_)}, Column{static_cast<std::uint64_t>(cursor_column_)}};
    if (anchor)
        *anchor = Position{Line{static_cast<std::uint64_t>(anchor_line_)}, Column{static_cast<std::uint64_t>(anchor_column_)}};
    return ModeOfNumber(mode_);
}

Range ConsoleView::GetVisibleRange()
{
    const std::int64_t first = top_ + top_margin_;
    std::int64_t last = top_ + rows_ - bottom_margin_ - 1;
    if (last < first)
        last = first;
    const std::int64_t right = width_ > 0 ? left_ + width_ - 1 : left_;
    return Range{Position{Line{static_cast<std::uint64_t>(first)}, Column{static_cast<std::uint64_t>(left_)}},
                 Position{Line{static_cast<std::uint64_t>(last)}, Column{static_cast<std::uint64_t>(right)}}};
}

std::int64_t ConsoleView::MaxTop() const { return line_count_ > rows_ ? line_count_ - rows_ : 0; }

void ConsoleView::SetCursor(Position cursor, Position anchor, SelectionMode mode, bool follow)
{
    if (closing_)
        return;
    if (!entry_) {
        RepaintAll();
        return;
    }
    const std::int64_t line = Keep(cursor.line.Get(), cursor_line_);
    const std::int64_t column = Keep(cursor.column.Get(), cursor_column_);
    if (column >= extent_) {
        extent_ = column < INT64_MAX ? column + 1 : column;
        LayOut();
    }
    const std::int64_t old_line = cursor_line_;
    const std::int64_t old_column = cursor_column_;
    const std::int64_t old_anchor_line = anchor_line_;
    const std::int64_t old_anchor_column = anchor_column_;
    const std::uint32_t old_mode = mode_;
    cursor_line_ = line;
    cursor_column_ = column;
    anchor_line_ = Keep(anchor.line.Get(), anchor_line_);
    anchor_column_ = Keep(anchor.column.Get(), anchor_column_);
    if (mode != kKeepMode)
        mode_ = ModeNumber(mode);
    const bool moved = line != old_line || column != old_column;
    const std::int64_t old_top = top_;
    const std::int64_t old_left = left_;
    if (moved) {
        if (line >= line_count_) {
            const std::int64_t count = Signed(entry_->document->LineCount().Get());
            line_count_ = count < 1 ? 1 : count;
        }
        if (scroll_lock_ || follow)
            top_ = Clamp(top_ + (line - old_line), 0, MaxTop());
        const std::int64_t low = top_ + top_margin_;
        const std::int64_t high = top_ + rows_ - bottom_margin_ - 1;
        if (line < low)
            top_ = line - top_margin_;
        else if (high >= low && line > high)
            top_ = line - (rows_ - bottom_margin_ - 1);
        if (top_ < 0)
            top_ = 0;
        if (column < left_)
            left_ = column;
        else if (width_ > 0 && column > left_ + width_ - 1)
            left_ = column - width_ + 1;
    }
    const bool scrolled = top_ != old_top || left_ != old_left;
    if (scrolled)
        RepaintAll();
    else
        RepaintSelectionChange(old_line, old_column, old_anchor_line, old_anchor_column, old_mode);
    if (moved) {
        if (scrolled)
            LayOut();
        PlaceCaret();
    }
    UpdateStatus();
}

void ConsoleView::RepaintSelectionChange(std::int64_t old_line, std::int64_t old_column, std::int64_t old_anchor_line,
                                         std::int64_t old_anchor_column, std::uint32_t old_mode)
{
    const Look before = LookOf(old_mode, old_line, old_column, old_anchor_line, old_anchor_column);
    const Look after = LookOf(mode_, cursor_line_, cursor_column_, anchor_line_, anchor_column_);
    if (before.mode != after.mode) {
        if (before.mode)
            RepaintLines(before.top_line, before.bottom_line);
        if (after.mode)
            RepaintLines(after.top_line, after.bottom_line);
        return;
    }
    if (after.mode == 0)
        return;
    if (before.top_line == after.top_line && before.top_column == after.top_column &&
        before.bottom_line == after.bottom_line && before.bottom_column == after.bottom_column)
        return;
    const bool overlap = !(before.bottom_line < after.top_line || after.bottom_line < before.top_line);
    if (!overlap) {
        RepaintLines(before.top_line, before.bottom_line);
        RepaintLines(after.top_line, after.bottom_line);
        return;
    }
    if (after.mode == 4) {
        const bool same_columns = std::min(before.top_column, before.bottom_column) ==
                                      std::min(after.top_column, after.bottom_column) &&
                                  std::max(before.top_column, before.bottom_column) ==
                                      std::max(after.top_column, after.bottom_column);
        if (!same_columns) {
            RepaintLines(std::min(before.top_line, after.top_line), std::max(before.bottom_line, after.bottom_line));
            return;
        }
        if (before.top_line != after.top_line)
            RepaintLines(std::min(before.top_line, after.top_line), std::max(before.top_line, after.top_line) - 1);
        if (before.bottom_line != after.bottom_line)
            RepaintLines(std::min(before.bottom_line, after.bottom_line) + 1,
                         std::max(before.bottom_line, after.bottom_line));
        return;
    }
    if (before.top_line != after.top_line || before.top_column != after.top_column)
        RepaintLines(before.top_line, after.top_line);
    if (before.bottom_line != after.bottom_line || before.bottom_column != after.bottom_column)
        RepaintLines(before.bottom_line, after.bottom_line);
}

void ConsoleView::AfterScroll()
{
    RepaintAll();
    LayOut();
    PlaceCaret();
    RequestScreenUpdate(window_.Get());
}

void ConsoleView::Scroll(std::int64_t lines, std::int64_t columns)
{
    if (closing_)
        return;
    std::int64_t top = top_;
    std::int64_t left = left_;
    if (lines && rows_ < line_count_) {
        if (lines == INT64_MAX)
            top = line_count_ - rows_;
        else if (lines == INT64_MIN)
            top = 0;
        else
            top = Clamp(top_ + lines, 0, line_count_ - rows_);
    }
    if (columns) {
        if (columns == INT64_MAX)
            left = extent_ - width_;
        else if (columns == INT64_MIN)
            left = 0;
        else
            left = left_ + columns;
        left = Clamp(left, 0, kMaxColumn);
    }
    if (top == top_ && left == left_)
        return;
    if (tracking_ == Tracking::kSelect) {
        // The core moves the cursor, which scrolls through SetCursor.
        if (entry_ && edit_view_)
            edit_view_->MouseEvent(Position{Line{static_cast<std::uint64_t>(top + press_row_)},
                                            Column{static_cast<std::uint64_t>(left + press_column_)}},
                                   0x200);
        return;
    }
    top_ = top;
    left_ = left;
    AfterScroll();
}

void ConsoleView::SetTop(std::int64_t top)
{
    if (closing_)
        return;
    top = Clamp(top, 0, MaxTop());
    if (top == top_)
        return;
    top_ = top;
    AfterScroll();
}

void ConsoleView::ScrollCursorToTop() { SetTop(cursor_line_); }
void ConsoleView::ScrollCursorToCenter() { SetTop(cursor_line_ - rows_ / 2); }
void ConsoleView::ScrollCursorToBottom() { SetTop(cursor_line_ - rows_ + 1); }

void ConsoleView::UpdateStatus()
{
    if (closing_ || !status_)
        return;
    char text[sizeof status_cache_];
    text[0] = '\0';
    BoundedAppend(text, sizeof text, Title());
    if (entry_) {
        Document* document = entry_->document.Get();
        BoundedAppend(text, sizeof text, "  ");
        AppendNumber64(text, sizeof text, cursor_line_ + 1);
        BoundedAppend(text, sizeof text, ",");
        AppendNumber64(text, sizeof text, cursor_column_ + 1);
        if (show_line_feed_) {
            const char* name = document->LineFeedName(Line{static_cast<std::uint64_t>(cursor_line_)});
            if (name && name[0]) {
                BoundedAppend(text, sizeof text, " ");
                BoundedAppend(text, sizeof text, name);
            }
        }
        if (edit_view_ && edit_view_->IsRecordingMacro())
            BoundedAppend(text, sizeof text, " REC");
        const char* name = document->GetName();
        if (name[0]) {
            BoundedAppend(text, sizeof text, " \"");
            BoundedAppend(text, sizeof text, name);
            BoundedAppend(text, sizeof text, "\"");
            bool modified = false;
            bool read_only = false;
            document->GetFlags(&modified, &read_only);
            if (modified)
                BoundedAppend(text, sizeof text, "*");
            if (read_only)
                BoundedAppend(text, sizeof text, " (ro)");
        } else {
            BoundedAppend(text, sizeof text, " (unnamed)");
        }
    }
    status_stale_ = false;
    if (std::strcmp(text, status_cache_) == 0)
        return;
    BoundedCopy(status_cache_, sizeof status_cache_, text);
    status_->SetText(text);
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
    ConSetTitle(status_cache_);
    return false;
}

Ref<Configuration> ConsoleView::GetConfiguration() { return Ref<Configuration>(config_); }

}  // namespace tsl
