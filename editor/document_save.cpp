// Document::Save: the checks and messages around writing a document.
#include <cstring>

#include "editor/document.h"
#include "editor/file_messages.h"
#include "editor/text_file.h"
#include "foundation/file_system.h"
#include "foundation/progress.h"
#include "foundation/strings.h"

namespace tsl {

namespace {

// Whether `document` is the file `path`: the same name, or the same file on
// disk under another name.
bool HoldsFile(Document* document, const char* path)
{
    if (std::strcmp(document->GetName(), path) == 0)
        return true;
    FileIdentity identity;
    return document->disk_known && document->GetName()[0] && file::PathIdentity(path, true, &identity) &&
           identity.device == document->disk.device && identity.inode == document->disk.inode;
}

// What a failed Save As puts back.
struct Settings {
    char name[kPathSize];
    bool read_only, show_virtual_space, save_backups, preserve_links;
};

}  // namespace

bool Document::Save(View* view, const char* new_name)
{
    char target[kPathSize];
    bool renaming = new_name && new_name[0];
    if (renaming) {
        if (!AbsoluteFileName(new_name, target, sizeof target)) {
            progress::ReportError(new_name, kInvalidFileName);
            view->Refresh();
            return false;
        }
        for (Document* other = view->DocumentAfter(this); other && other != this; other = view->DocumentAfter(other)) {
            if (HoldsFile(other, target)) {
                progress::ReportError(target, kFileAlreadyOpen);
                view->Refresh();
                return false;
            }
        }
        renaming = std::strcmp(target, name_) != 0;
    } else {
        BoundedCopy(target, sizeof target, name_);
    }
    if (!target[0]) {
        progress::ReportError("", kSaveNoFileName);
        view->Refresh();
        return false;
    }
    if (!renaming && ChangedOnDisk(this)) {
        char question[kMessageSize];
        ChangedOnDiskQuestion(target, question, sizeof question);
        if (view->Ask(kChangedOnDiskTitle, question, Answer::kNo) != Answer::kYes) {
            progress::Fail();
            view->Refresh();
            return false;
        }
    }

    Settings old = {{}, read_only, show_virtual_space, save_backups, preserve_links};
    BoundedCopy(old.name, sizeof old.name, name_);
    if (renaming) {
        SetName(target);
        ApplyFileTypeSettings(this);
    }
    char kept[kPathSize];
    int error = 0;
    bool ok = WriteDocument(this, target, save_backups, kept, &error);
    if (!ok && kept[0]) {
        // Even a cancel must hear of this: the file is damaged.
        char message[kMessageSize];
        BoundedCopy(message, sizeof message, kSaveFailedKept);
        BoundedAppend(message, sizeof message, kept);
        progress::ClearFailure();
        progress::ReportError(target, message);
    } else if (!ok && !progress::IsFailed()) {
        // The advice alone does not tell a full disk from a missing folder:
        // the system's reason follows it when there is one.
        char message[kMessageSize];
        BoundedCopy(message, sizeof message, read_only ? kSaveReadOnly : kSaveFailed);
        const char* reason = read_only ? nullptr : file::ErrorText(error);
        if (reason) {
            BoundedAppend(message, sizeof message, "\n");
            BoundedAppend(message, sizeof message, reason);
            BoundedAppend(message, sizeof message, ".");
        }
        progress::ReportError(target, message);
    }
    if (!ok && renaming) {
        SetName(old.name);
        ApplyFileTypeSettings(this);
        read_only = old.read_only;
        show_virtual_space = old.show_virtual_space;
        save_backups = old.save_backups;
        preserve_links = old.preserve_links;
    }
    view->Refresh();
    return ok;
}

}  // namespace tsl
