// The Open File and Save As dialog and its lister thread.
#include "console/file_dialog.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "console/console_driver.h"
#include "console/dialog_host.h"
#include "editor/clipboard_kinds.h"
#include "foundation/heap.h"
#include "foundation/path.h"
#include "foundation/strings.h"
#include "foundation/wildcard_iterator.h"

namespace tsl {

// Copies of strings in an order of their own, kept in GrowBuffers: the text
// of every string one after the other, and a table of pointers into it in
// list order (rebuilt from the offsets when the text moves as it grows).
class StringList {
public:
    std::size_t Count() const { return pointers_.Size() / sizeof(char*); }
    char** Items() const { return reinterpret_cast<char**>(pointers_.Data()); }
    const char* At(std::size_t index) const { return Items()[index]; }

    [[nodiscard]] bool Insert(std::size_t index, const char* text)
    {
        const std::size_t offset = text_.Size();
        const std::uint8_t* old_base = text_.Data();
        if (!text_.Append(text, std::strlen(text) + 1))
            return false;
        char* const none = nullptr;
        if (!offsets_.Splice(index * sizeof offset, 0, &offset, sizeof offset) ||
            !pointers_.Splice(index * sizeof none, 0, &none, sizeof none)) {
            if (offsets_.Size() / sizeof offset > Count())
                (void)offsets_.Splice(index * sizeof offset, sizeof offset, nullptr, 0);
            text_.SetSize(offset);
            return false;
        }
        if (text_.Data() != old_base) {
            const std::size_t* offsets = reinterpret_cast<const std::size_t*>(offsets_.Data());
            for (std::size_t i = 0; i < Count(); ++i)
                Items()[i] = text_.Chars() + offsets[i];
        } else {
            Items()[index] = text_.Chars() + offset;
        }
        return true;
    }
    [[nodiscard]] bool Add(const char* text) { return Insert(Count(), text); }
    // Sorts the list order (the offsets follow the pointers).
    void Sort(int (*compare)(const void*, const void*))
    {
        if (Count() < 2)
            return;
        std::qsort(Items(), Count(), sizeof(char*), compare);
        std::size_t* offsets = reinterpret_cast<std::size_t*>(offsets_.Data());
        for (std::size_t i = 0; i < Count(); ++i)
            offsets[i] = static_cast<std::size_t>(Items()[i] - text_.Chars());
    }
    void Clear()
    {
        text_.Clear();
        offsets_.Clear();
        pointers_.Clear();
    }

private:
    GrowBuffer text_;
    GrowBuffer offsets_;  // std::size_t each, in list order
    GrowBuffer pointers_;  // char* each: text_ plus the offset at the same place
};

// What the dialog and its lister thread share. Both hold a reference; the
// fields (and the count) are touched only under the run token.
struct ListerState final : Object<Interface> {
    ~ListerState() override { list.Reset(); }

    std::atomic<int> stop{0};
    ThreadRecord* thread = nullptr;
    ThreadRecord* starter = nullptr;
    bool started = false;
    // The starter waits for `started`; woken only while it waits, so that no
    // stray wake is left on it for a later wait of its own.
    bool starter_waiting = false;
    bool relist = false;
    bool busy = false;
    // The lister's own selection of the first item after a listing, which
    // must not write the item into the name field.
    bool quiet_select = false;
    char pattern[kPathSize] = {};
    Ref<ListBox> list;
    // Copies of the list's items in list order, for type-to-select.
    StringList items;
    std::size_t directories = 0;

    void Clear()
    {
        items.Clear();
        directories = 0;
        if (list)
            list->Clear();
    }
    bool Insert(std::size_t index, const char* text)
    {
        if (!items.Insert(index, text))
            return false;
        if (list && !list->InsertItem(index, text)) {
            // The copy goes again, so that the two stay alike.
            StringList kept;
            for (std::size_t i = 0; i < items.Count(); ++i)
                if (i != index && !kept.Add(items.At(i)))
                    break;
            items = std::move(kept);
            return false;
        }
        return true;
    }
};

namespace {

bool HasWildcards(const char* text) { return std::strpbrk(text, "*?") != nullptr; }

bool IsDirectory(const char* path)
{
    std::uint32_t attributes = 0;
    return file::Attributes(path, &attributes) && (attributes & kAttrDirectory);
}

// Bare name of an item: a directory's " [" and "]" removed.
const char* BareName(const char* item, std::size_t* length, bool* directory)
{
    const std::size_t n = std::strlen(item);
    *directory = n >= 3 && item[0] == ' ' && item[1] == '[' && item[n - 1] == ']';
    if (*directory) {
        *length = n - 3;
        return item + 2;
    }
    *length = n;
    return item;
}


// Compares a bare name with the typed text (case ignored): <0, 0 or >0 as
// the name sorts before, at or after the text's place; `matched` gets the
// shared leading characters.
int CompareName(const char* name, std::size_t length, const char* text, std::size_t* matched)
{
    std::size_t i = 0;
    while (i < length && text[i] &&
           AsciiLower(static_cast<unsigned char>(name[i])) == AsciiLower(static_cast<unsigned char>(text[i])))
        ++i;
    *matched = i;
    if (!text[i])
        return 0;  // the text is a prefix of the name (or equal): not less
    if (i == length)
        return -1;
    return AsciiLower(static_cast<unsigned char>(name[i])) - AsciiLower(static_cast<unsigned char>(text[i]));
}

// Names read from a folder before they go into the list.
using NameList = StringList;

// Name order of the list: letters compared without regard to case, as the
// type-to-select search compares them; names that differ only in case
// (possible on Linux) keep a fixed order by their bytes.
int CompareNames(const void* a, const void* b)
{
    const unsigned char* x = *static_cast<const unsigned char* const*>(a);
    const unsigned char* y = *static_cast<const unsigned char* const*>(b);
    std::size_t i = 0;
    while (x[i] && AsciiLower(x[i]) == AsciiLower(y[i]))
        ++i;
    if (AsciiLower(x[i]) != AsciiLower(y[i]))
        return AsciiLower(x[i]) - AsciiLower(y[i]);
    return std::strcmp(reinterpret_cast<const char*>(x), reinterpret_cast<const char*>(y));
}

// Lists the folder of the state's pattern: " [..]" (except at the root),
// then the folders and then the matching files, each in name order. The
// folder is read first and sorted once, since a folder's own order
// (readdir) is no order at all and sorted insertion would cost a move of
// the list per entry.
void ListOnce(ListerState* state)
{
    char pattern[kPathSize];
    BoundedCopy(pattern, sizeof pattern, state->pattern);
    state->Clear();
    PathParts parts{};
    if (!SplitPath(pattern, &parts))
        return;
    char directory[kPathSize];
    std::size_t dir_length = parts.directory_end;
    if (dir_length > 1)
        --dir_length;  // without the trailing "/", except for the root
    std::memcpy(directory, pattern, dir_length);
    directory[dir_length] = '\0';
    const char* match = pattern + parts.directory_end;
    if (!match[0])
        match = "*";
    if (std::strcmp(directory, "/") != 0)
        state->Insert(0, " [..]"), state->directories = 1;
    Ref<DirectorySource> source = MakeFileSystemSource();
    if (!source)
        return;
    DirectoryEntry entry{};
    const std::uint32_t listing = source->FindFirst(directory, &entry);
    if (!listing)
        return;
    NameList directories;
    NameList files;
    bool more = true;
    while (more && !state->stop.load() && !state->relist) {
        const char* name = entry.name;
        const bool skip = std::strpbrk(name, "\r\n") != nullptr || std::strcmp(name, ".") == 0 ||
                          std::strcmp(name, "..") == 0;
        // A name that finds no memory is left out, as the list would leave
        // it out.
        if (!skip) {
            if (entry.directory)
                (void)directories.Add(name);
            else if (MatchName(match, name))
                (void)files.Add(name);
        }
        (void)Yield();
        more = !state->stop.load() && source->FindNext(listing, &entry);
    }
    source->EndListing(listing);
    if (state->stop.load() || state->relist)
        return;
    for (NameList* list : {&directories, &files})
        list->Sort(CompareNames);
    for (std::size_t i = 0; i < directories.Count() && !state->stop.load() && !state->relist; ++i) {
        char item[kPathSize + 4] = " [";
        BoundedAppend(item, sizeof item, directories.At(i));
        BoundedAppend(item, sizeof item, "]");
        if (state->Insert(state->directories, item))
            ++state->directories;
        (void)Yield();
    }
    for (std::size_t i = 0; i < files.Count() && !state->stop.load() && !state->relist; ++i) {
        state->Insert(state->items.Count(), files.At(i));
        (void)Yield();
    }
}

void ListerEntry(void* argument)
{
    // The thread's reference, taken for it by the dialog that started it.
    Ref<ListerState> hold = Ref<ListerState>::Adopt(static_cast<ListerState*>(argument));
    ListerState* state = hold.Get();
    state->thread = CurrentThreadRecord();
    state->started = true;
    if (state->starter && state->starter_waiting)
        Wake(state->starter);
    while (!state->stop.load()) {
        if (!state->relist) {
            (void)Wait(kInfinite);
            continue;
        }
        state->relist = false;
        state->busy = true;
        ListOnce(state);
        state->busy = false;
        if (state->list && !state->stop.load() && state->items.Count() && !state->relist) {
            state->quiet_select = true;
            state->list->Select(0);
            state->quiet_select = false;
        }
    }
    state->thread = nullptr;
}

// A leading "~" or "~/" stands for the home folder.
void ExpandHome(const char* name, char* output, std::size_t size)
{
    char home[kPathSize];
    if (name[0] == '~' && (name[1] == '\0' || name[1] == '/') && HomeDirectory(home, sizeof home)) {
        output[0] = '\0';
        BoundedAppend(output, size, home);
        BoundedAppend(output, size, name + 1);
        return;
    }
    BoundedCopy(output, size, name);
}

}  // namespace

void FileDialogSize(std::int32_t screen_width, std::int32_t screen_height, std::int32_t* width, std::int32_t* height)
{
    std::int32_t w = screen_width - 4;
    std::int32_t h = screen_height - 3;
    w = w < 20 ? 20 : (w > 60 ? 60 : w);
    h = h < 10 ? 10 : (h > 30 ? 30 : h);
    // On a terminal smaller than that the dialog takes the whole screen, so
    // that its title and buttons stay on it.
    *width = w > screen_width ? (screen_width > 1 ? screen_width : 1) : w;
    *height = h > screen_height ? (screen_height > 1 ? screen_height : 1) : h;
}

std::int64_t BestItem(const char* const* items, std::size_t count, const char* text)
{
    std::int64_t best_file = -1;
    std::int64_t best_dir = -1;
    std::size_t file_matched = 0;
    std::size_t dir_matched = 0;
    for (std::size_t i = 0; i < count; ++i) {
        bool directory = false;
        std::size_t length = 0;
        const char* name = BareName(items[i], &length, &directory);
        if (directory && length == 2 && name[0] == '.' && name[1] == '.')
            continue;
        std::size_t matched = 0;
        if (CompareName(name, length, text, &matched) < 0)
            continue;
        // The first not less than the text; a later one that matches more
        // characters is closer to it in an unsorted list.
        if (directory) {
            if (best_dir < 0 || matched > dir_matched) {
                best_dir = static_cast<std::int64_t>(i);
                dir_matched = matched;
            }
        } else if (best_file < 0 || matched > file_matched) {
            best_file = static_cast<std::int64_t>(i);
            file_matched = matched;
        }
    }
    if (best_dir >= 0 && (best_file < 0 || dir_matched >= file_matched))
        return best_dir;
    return best_file;
}

FileDialog::FileDialog(DialogHost* listener, std::uint32_t options)
    : listener_(Ref<DialogHost>::Share(listener)), options_(options)
{
}

FileDialog::~FileDialog()
{
    if (lister_) {
        lister_->stop = 1;
        if (lister_->thread)
            Wake(lister_->thread);
    }
}

Ref<FileDialog> FileDialog::Create(DialogHost* listener, const char* title, const char* folder,
                                   std::uint32_t options, const char* name)
{
    Ref<FileDialog> dialog = Ref<FileDialog>::Adopt(new (std::nothrow) FileDialog(listener, options));
    if (!dialog)
        return nullptr;
    if (name)
        BoundedCopy(dialog->proposed_, sizeof dialog->proposed_, name);
    std::int32_t sw = 80;
    std::int32_t sh = 25;
    ConGetSize(&sw, &sh);
    std::int32_t w = 0;
    std::int32_t h = 0;
    FileDialogSize(sw, sh, &w, &h);
    Ref<TextDialog> made =
        TextDialog::Create(dialog.Get(), title, -1000, -1000, w, h, options & (kFileDialogModal | kFileDialogTopmost));
    if (!made || dialog->closed_)
        return nullptr;
    char start[kPathSize] = {};
    if (folder && folder[0])
        BoundedCopy(start, sizeof start, folder);
    else if (!file::CurrentDirectory(start, sizeof start))
        BoundedCopy(start, sizeof start, "/");
    // A proposed full name brings its own folder.
    if (dialog->proposed_[0] && dialog->proposed_[0] == '/') {
        PathParts parts{};
        if (SplitPath(dialog->proposed_, &parts) && parts.directory_end > 0) {
            std::size_t n = parts.directory_end > 1 ? parts.directory_end - 1 : 1;
            std::memcpy(start, dialog->proposed_, n);
            start[n] = '\0';
            std::memmove(dialog->proposed_, dialog->proposed_ + parts.directory_end,
                         std::strlen(dialog->proposed_ + parts.directory_end) + 1);
        }
    }
    dialog->SetFolder(start);
    if (dialog->name_)
        dialog->name_->SetText(dialog->proposed_);
    char pattern[kPathSize];
    if (JoinPath(dialog->folder_, "*", pattern, sizeof pattern))
        dialog->Relist(pattern);
    if (dialog->window_) {
        dialog->window_->Centre();
        dialog->window_->Activate();
    }
    if (dialog->name_)
        dialog->name_->Activate();
    return dialog;
}

bool FileDialog::Build(TextDialog* dialog, TextWindow* window)
{
    const std::int32_t w = window->Width();
    const std::int32_t h = window->Height();
    // A negative size would reach the dialog's edge: a dialog squeezed onto
    // a tiny terminal keeps its controls at least one cell.
    auto at_least_one = [](std::int32_t n) { return n < 1 ? 1 : n; };
    const std::int32_t field = at_least_one(w - 15);
    if (!CreateStaticText(window, "&File Name", 2, 1, field, 1, kControlHotKey))
        return false;
    name_ = CreateEditLine(window, this, "", 2, 2, field, 1, 0, kClipStream);
    if (!name_ || !CreateStaticText(window, "Fol&der: ", 2, 3, 8, 1, kControlHotKey))
        return false;
    name_->SetCapacity(kPathSize - 1);
    folder_text_ = CreateStaticText(window, "", 10, 3, at_least_one(w - 23), 1, 0);
    list_ = CreateListBox(window, this, 2, 4, field, at_least_one(h - 5), kListTypingToEdit);
    if (!folder_text_ || !list_)
        return false;
    if (!CreatePushButton(window, this, "OK", 2, w - 12, 1, 10, kControlDefault) ||
        !CreatePushButton(window, this, "Cancel", 1, w - 12, 4, 10, kControlCancel))
        return false;
    Ref<ListerState> state = MakeRef<ListerState>();
    if (!state)
        return false;
    state->list = list_;
    state->starter = CurrentThreadRecord();
    state->AddRef();  // the thread's
    if (!CreateThread(ListerEntry, state.Get())) {
        state->Release();
        return false;
    }
    while (!state->started) {
        state->starter_waiting = true;
        (void)Wait(kInfinite);
        state->starter_waiting = false;
    }
    lister_ = state;
    dialog_ = Ref<TextDialog>::Share(dialog);
    window_ = Ref<TextWindow>::Share(window);
    AddRef();  // held while open
    closed_ = false;
    name_->Activate();
    return true;
}

void FileDialog::Closed(TextDialog*, std::uint32_t result)
{
    if (closed_)
        return;
    closed_ = true;
    if (!finished_)
        result_ = result == kFileDialogCancelled ? kFileDialogCancelled : kFileDialogClosed;
    if (lister_) {
        // Told to stop and left to end on its own: a listing hung on a
        // dead mount must not hold up the close.
        lister_->stop = 1;
        if (lister_->thread)
            Wake(lister_->thread);
        lister_.Reset();
    }
    if (waiter_)
        Wake(waiter_);
    name_.Reset();
    folder_text_.Reset();
    list_.Reset();
    window_.Reset();
    dialog_.Reset();
    if (listener_) {
        Ref<DialogHost> listener = std::move(listener_);
        listener->OpenFileFinished(this);
    }
    Release();
}

void FileDialog::Cancel(TextDialog*) { Finish(kFileDialogCancelled); }

void FileDialog::Close()
{
    if (!closed_ && dialog_) {
        Ref<TextDialog> dialog = dialog_;
        // Closed by the program rather than finished by the user: result 0.
        if (!finished_)
            dialog->SetResult(0);
        dialog->Close();
    }
}

void FileDialog::BringForward()
{
    if (!closed_ && window_)
        window_->Activate();
}

bool FileDialog::Listing() const { return lister_ && (lister_->busy || lister_->relist); }

int FileDialog::RunModal(char* buffer, std::size_t size)
{
    if (!closed_ && dialog_) {
        Ref<TextDialog> dialog = dialog_;
        waiter_ = CurrentThreadRecord();
        (void)dialog->RunModal();
        waiter_ = nullptr;
    }
    if (result_ == kFileDialogAccepted && buffer && size)
        FullName(buffer, size);
    return result_;
}

void FileDialog::FullName(char* buffer, std::size_t size)
{
    if (!buffer || !size)
        return;
    buffer[0] = '\0';
    char typed[kPathSize] = {};
    if (name_)
        name_->GetText(typed, sizeof typed);
    else
        BoundedCopy(typed, sizeof typed, proposed_);
    if (!typed[0])
        return;
    char expanded[kPathSize];
    ExpandHome(typed, expanded, sizeof expanded);
    // "..." is an ordinary name on disk, not two levels up.
    if (!MakeAbsolutePath(folder_, expanded, buffer, size, DotRuns::kNames))
        buffer[0] = '\0';
}

void FileDialog::SetFolder(const char* folder)
{
    BoundedCopy(folder_, sizeof folder_, folder);
    if (folder_text_)
        folder_text_->SetText(folder_);
}

void FileDialog::Relist(const char* pattern)
{
    if (!lister_)
        return;
    BoundedCopy(lister_->pattern, sizeof lister_->pattern, pattern);
    lister_->relist = true;
    if (lister_->thread)
        Wake(lister_->thread);
}

void FileDialog::ItemName(std::int64_t index, char* buffer, std::size_t size)
{
    buffer[0] = '\0';
    if (!lister_ || index < 0 || static_cast<std::size_t>(index) >= lister_->items.Count())
        return;
    bool directory = false;
    std::size_t length = 0;
    const char* name = BareName(lister_->items.At(static_cast<std::size_t>(index)), &length, &directory);
    if (length >= size)
        length = size - 1;
    std::memcpy(buffer, name, length);
    buffer[length] = '\0';
}

void FileDialog::Changed(EditLine* edit)
{
    if (typing_ || !lister_ || !list_ || !edit->IsActive())
        return;
    char text[kPathSize];
    edit->GetText(text, sizeof text);
    if (!text[0] || std::strchr(text, '/'))
        return;
    const std::int64_t best = BestItem(lister_->items.Items(), lister_->items.Count(), text);
    if (best < 0)
        return;
    typing_ = true;
    list_->Select(best);
    typing_ = false;
}

bool FileDialog::Up(EditLine*)
{
    if (!list_)
        return false;
    char ignored[4];
    const std::int64_t selected = list_->GetSelected(ignored, sizeof ignored);
    moving_by_keys_ = true;
    list_->Select(selected > 0 ? selected - 1 : 0);
    moving_by_keys_ = false;
    return true;
}

bool FileDialog::Down(EditLine*)
{
    if (!list_)
        return false;
    char ignored[4];
    const std::int64_t selected = list_->GetSelected(ignored, sizeof ignored);
    moving_by_keys_ = true;
    list_->Select(selected + 1);
    moving_by_keys_ = false;
    return true;
}

void FileDialog::SelectionChanged(ListBox* list)
{
    if (!name_ || typing_ || (lister_ && lister_->quiet_select))
        return;
    if (name_->IsActive() && !moving_by_keys_)
        return;
    char item[4];
    const std::int64_t index = list->GetSelected(item, sizeof item);
    char name[kPathSize];
    ItemName(index, name, sizeof name);
    if (name[0]) {
        typing_ = true;
        name_->SetText(name);
        typing_ = false;
    }
}

void FileDialog::Activated(ListBox* list)
{
    char item[4];
    const std::int64_t index = list->GetSelected(item, sizeof item);
    char name[kPathSize];
    ItemName(index, name, sizeof name);
    if (name_ && name[0]) {
        typing_ = true;
        name_->SetText(name);
        typing_ = false;
    }
    Ok();
}

void FileDialog::Clicked(PushButton*, std::uint32_t id)
{
    if (id == kFileDialogAccepted)
        Ok();
    else
        Finish(kFileDialogCancelled);
}

void FileDialog::Ok()
{
    if (closed_ || !name_)
        return;
    char typed[kPathSize];
    name_->GetText(typed, sizeof typed);
    if (!typed[0]) {
        if (options_ & kFileDialogEmptyName)
            Finish(kFileDialogAccepted);
        else
            name_->Activate();  // Enter went through OK: typing goes on in the field
        return;
    }
    char full[kPathSize];
    FullName(full, sizeof full);
    if (!full[0])
        return;
    if (HasWildcards(typed)) {
        // Opening every match is allowed once the pattern has been listed
        // and stands whole-selected in the field (Enter reaches OK through
        // the default button, which takes the focus, so the field's focus
        // cannot tell); a file cannot be saved under a pattern.
        const bool accept = (options_ & kFileDialogEmptyName) && name_->IsAllSelected() &&
                            std::strcmp(full, listed_pattern_) == 0;
        if (!accept) {
            BoundedCopy(listed_pattern_, sizeof listed_pattern_, full);
            PathParts parts{};
            if (SplitPath(full, &parts)) {
                char folder[kPathSize];
                std::size_t n = parts.directory_end > 1 ? parts.directory_end - 1 : 1;
                std::memcpy(folder, full, n);
                folder[n] = '\0';
                SetFolder(folder);
                name_->SetText(full + parts.directory_end);
            }
            Relist(full);
            name_->Activate();
            return;
        }
        Finish(kFileDialogAccepted);
        return;
    }
    if (IsDirectory(full)) {
        SetFolder(full);
        name_->SetText("");
        char pattern[kPathSize];
        if (JoinPath(full, "*", pattern, sizeof pattern))
            Relist(pattern);
        name_->Activate();
        return;
    }
    Finish(kFileDialogAccepted);
}

void FileDialog::Finish(int result)
{
    if (finished_ || closed_)
        return;
    // The name is read before the dialog closes.
    if (result == kFileDialogAccepted && name_) {
        char typed[kPathSize];
        name_->GetText(typed, sizeof typed);
        BoundedCopy(proposed_, sizeof proposed_, typed);
    }
    finished_ = true;
    result_ = result;
    if (waiter_)
        Wake(waiter_);
    Close();
}

}  // namespace tsl
