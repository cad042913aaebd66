// FileDialog: the console's Open File and Save As dialog. A file-name
// field, the folder, and a list of the folder's entries (directories as
// " [name]", a " [..]" first unless the folder is the root) filled by a
// lister thread of its own, so that a slow folder never blocks the screen.
// Typing in the name field selects the best matching entry; a name with
// wildcards is listed instead of accepted (Open File takes a listed pattern,
// still whole-selected, on a second OK; Save As never does), a folder is
// entered. A leading "~" or "~/" is the home folder; "..." is a name.
//
// The lister lists one level only, leaves out names holding a carriage
// return or line feed, yields the run token between entries, and is told to
// stop (never joined) when the dialog closes, so a hung mount cannot hold
// up the program.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "console/edit_line.h"
#include "console/list_box.h"
#include "console/push_button.h"
#include "console/static_text.h"
#include "console/text_dialog.h"
#include "foundation/file_system.h"
#include "foundation/object.h"
#include "foundation/run_token.h"

namespace tsl {

class DialogHost;
struct ListerState;

// Options of Create.
inline constexpr std::uint32_t kFileDialogModal = 0x02;
inline constexpr std::uint32_t kFileDialogTopmost = 0x04;
inline constexpr std::uint32_t kFileDialogEmptyName = 0x200;  // OK with no name finishes (Open File)

// How a file dialog ended (RunModal, Result).
inline constexpr int kFileDialogClosed = 0;  // closed otherwise (by the program)
inline constexpr int kFileDialogCancelled = 1;
inline constexpr int kFileDialogAccepted = 2;

// The dialog's size for a screen: width - 4 cut to 20 .. 60, height - 3
// cut to 10 .. 30.
void FileDialogSize(std::int32_t screen_width, std::int32_t screen_height, std::int32_t* width, std::int32_t* height);

// The item of the list that typing `text` selects: the first file not less
// than it and the first directory not less than it (bare names, letter case
// ignored); the directory when it matches at least as many characters.
// -1 when nothing fits.
std::int64_t BestItem(const char* const* items, std::size_t count, const char* text);

class FileDialog final : public Object<DialogContent>,
                         private EditLineListener,
                         private ListBoxListener,
                         private PushButtonListener {
public:
    // `listener` (none for Save As) hears when the dialog finishes
    // (OpenFileFinished). The dialog shows `folder` with the proposed `name`
    // (either may be none).
    static Ref<FileDialog> Create(DialogHost* listener, const char* title, const char* folder,
                                  std::uint32_t options, const char* name = nullptr);

    void Close();
    void BringForward();
    // Waits (the run token given up) until the dialog finishes or closes;
    // when accepted the full name goes to `buffer`. Returns
    // kFileDialogAccepted, kFileDialogCancelled or kFileDialogClosed.
    int RunModal(char* buffer, std::size_t size);
    int Result() const { return result_; }
    // The folder joined with the typed name; empty without a name.
    void FullName(char* buffer, std::size_t size);
    bool IsClosed() const { return closed_; }
    // For tests: the list's items and whether the lister is busy.
    ListBox* List() const { return list_.Get(); }
    EditLine* NameField() const { return name_.Get(); }
    bool Listing() const;

    bool Build(TextDialog* dialog, TextWindow* window) override;
    void Closed(TextDialog* dialog, std::uint32_t result) override;
    void Cancel(TextDialog* dialog) override;

private:
    FileDialog(DialogHost* listener, std::uint32_t options);
    ~FileDialog() override;

    void Changed(EditLine* edit) override;
    bool Up(EditLine* edit) override;
    bool Down(EditLine* edit) override;
    void SelectionChanged(ListBox* list) override;
    void Activated(ListBox* list) override;
    void Clicked(PushButton* button, std::uint32_t id) override;

    void SetFolder(const char* folder);
    // Lists the folder with the name field's pattern (or "*").
    void Relist(const char* pattern);
    void Ok();
    void Finish(int result);
    void ItemName(std::int64_t index, char* buffer, std::size_t size);

    Ref<DialogHost> listener_;
    std::uint32_t options_;
    Ref<TextDialog> dialog_;
    Ref<TextWindow> window_;
    Ref<EditLine> name_;
    Ref<StaticText> folder_text_;
    Ref<ListBox> list_;
    Ref<ListerState> lister_;  // shared with the lister thread
    char folder_[kPathSize] = {};
    char proposed_[kPathSize] = {};
    char listed_pattern_[kPathSize] = {};  // the last pattern OK listed
    ThreadRecord* waiter_ = nullptr;  // a thread in RunModal
    int result_ = 0;
    bool closed_ = true;
    bool finished_ = false;
    bool moving_by_keys_ = false;  // Up or Down in the name field moves the list
    bool typing_ = false;  // the name field is changing the list's selection
};

}  // namespace tsl
