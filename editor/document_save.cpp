// Document::Save: the checks and messages around writing a document.
#include <cerrno>
#include <cstring>

#include "editor/document.h"
#include "editor/file_messages.h"
#include "editor/save_lock.h"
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
            char message[kMessageSize];
            InvalidNameMessage(new_name, message, sizeof message);
            progress::ReportError(new_name, message);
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
    Settings old = {{}, read_only, show_virtual_space, save_backups, preserve_links};
    BoundedCopy(old.name, sizeof old.name, name_);
    if (renaming) {
        SetName(target);
        ApplyFileTypeSettings(this);
    }
    // Under the lock nobody else's save comes between the check and the
    // write. A change found there is asked about with the lock given up, and
    // checked again once it is taken back.
    SaveReport report{};
    bool ok = false;
    // Save As onto a name that exists was agreed to by the user already.
    FileIdentity there;
    bool overwrite_agreed = renaming && file::PathIdentity(target, true, &there);
    for (;;) {
        SaveLock lock;
        SaveLock::Result locked = lock.Take(target);
        if (locked == SaveLock::Result::kCancelled)
            break;
        if (locked == SaveLock::Result::kBusy) {
            report.error = EWOULDBLOCK;
            break;
        }
        if (!renaming && ChangedOnDisk(this)) {
            lock.Release();
            char question[kMessageSize];
            ChangedOnDiskQuestion(target, question, sizeof question);
            if (view->Ask(kChangedOnDiskTitle, question, Answer::kNo) != Answer::kYes) {
                progress::Fail();
                break;
            }
            // What is there now is what the user chose to write over.
            disk_known = file::PathIdentity(target, true, &disk);
            continue;
        }
        FileIdentity present;
        bool must_create = !overwrite_agreed && !file::PathIdentity(target, true, &present);
        ok = WriteDocument(this, target, save_backups, &report, must_create);
        if (ok || !report.appeared)
            break;
        if (renaming) {
            // A name that was free when the user chose it is taken now.
            lock.Release();
            char question[kMessageSize];
            OverwriteQuestion(target, question, sizeof question);
            if (view->Ask(kOverwriteTitle, question, Answer::kNo) != Answer::kYes) {
                progress::Fail();
                break;
            }
            overwrite_agreed = true;
        }
    }
    if (!ok && report.kept[0]) {
        // Even a cancel must hear of this: the file is damaged.
        char message[kMessageSize];
        BoundedCopy(message, sizeof message, kSaveFailedKept);
        BoundedAppend(message, sizeof message, report.kept);
        progress::ClearFailure();
        progress::ReportError(target, message);
    } else if (!ok && !progress::IsFailed()) {
        // The advice alone does not tell a full disk from a missing folder:
        // the system's reason follows it when there is one.
        char message[kMessageSize];
        if (report.missing_link_target[0]) {
            BoundedCopy(message, sizeof message, kSaveDanglingLink);
            BoundedAppend(message, sizeof message, report.missing_link_target);
        } else if (report.error == EWOULDBLOCK) {
            BoundedCopy(message, sizeof message, kSaveLocked);
        } else {
            BoundedCopy(message, sizeof message, read_only ? kSaveReadOnly : kSaveFailed);
            const char* reason = read_only ? nullptr : file::ErrorText(report.error);
            if (reason) {
                BoundedAppend(message, sizeof message, "\n");
                BoundedAppend(message, sizeof message, reason);
                BoundedAppend(message, sizeof message, ".");
            }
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
