// Saving a document so that no failure, cancel or crash damages the file.
#include <cerrno>
#include <cstring>
#include <new>

#include "editor/text_file.h"
#include "editor/text_file_support.h"
#include "foundation/progress.h"
#include "foundation/strings.h"

namespace tsl {

namespace {

// Unique names tried for temporary and backup files (name, name~1, ...).
constexpr unsigned kMaxSiblings = 1000;
// Bytes copied between two progress steps.
constexpr std::uint64_t kCopyChunk = 8u << 20;
// A file beside the document's that is still being written has no
// permissions at all; it gets its own when complete. So a leftover of a
// crash is never taken for a finished copy (FindSafetyCopy).
constexpr std::uint32_t kInProgressMode = 0;

bool SameNoCase(const char* a, const char* b) { return CompareNoCase(a, b) == 0; }

// A new file named after `base` with `extension` (n = 0 first, then "~n");
// its name goes to `name`. 0 when none can be made.
FileHandle CreateSibling(const char* base, const char* extension, std::uint32_t mode, char* name)
{
    for (unsigned n = 0; n < kMaxSiblings; ++n) {
        if (!SiblingName(base, extension, n, name, kPathSize))
            return 0;
        FileHandle handle = file::CreateExclusive(name, mode);
        if (handle != 0)
            return handle;
        if (file::LastError() != FileError::kExists)
            return 0;
    }
    return 0;
}

// Writes the whole text from offset 0 through the transfer buffer, a
// progress step per block. False on failure, and on cancel (`cancelled`).
bool WriteText(EditText* text, FileHandle handle, TransferBuffer& buffer, bool* cancelled)
{
    std::uint64_t size = text->Size();
    int level = progress::PushLevel(size);
    bool ok = true;
    for (std::uint64_t offset = 0; offset < size;) {
        if (progress::IsFailed()) {
            *cancelled = true;
            ok = false;
            break;
        }
        std::uint64_t left = size - offset;
        std::uint32_t count = left < buffer.Size() ? static_cast<std::uint32_t>(left) : buffer.Size();
        text->Read(offset, buffer.Data(), count);
        if (!file::WriteAt(handle, offset, buffer.Data(), count)) {
            ok = false;
            break;
        }
        offset += count;
        progress::SetLevelPosition(level, offset);
    }
    progress::PopLevel(level);
    return ok;
}

// Copies the first `count` bytes of `from` into `to`. With `cancellable`
// a cancel stops it (`cancelled`); restoring old bytes is never cancelled.
bool CopyBytes(FileHandle from, FileHandle to, std::uint64_t count, bool cancellable, bool* cancelled)
{
    int level = cancellable ? progress::PushLevel(count) : 0;
    bool ok = true;
    for (std::uint64_t offset = 0; offset < count;) {
        if (cancellable && progress::IsFailed()) {
            *cancelled = true;
            ok = false;
            break;
        }
        std::uint64_t chunk = count - offset < kCopyChunk ? count - offset : kCopyChunk;
        std::uint64_t copied = 0;
        if (!file::CopyContents(from, to, offset, chunk, &copied) || copied != chunk) {
            ok = false;
            break;
        }
        offset += chunk;
        progress::SetLevelPosition(level, offset);
    }
    progress::PopLevel(level);
    return ok;
}

// The old bytes of a file written in place, kept until the new ones are on
// disk: in a file beside it (the new backup, or a safety copy) or in memory.
struct OldBytes {
    std::uint64_t size = 0;
    std::uint64_t time = 0;
    FileHandle copy = 0;  // open safety copy, or 0
    char copy_name[kPathSize] = {};
    std::uint8_t* memory = nullptr;

    ~OldBytes()
    {
        if (copy != 0)
            file::Close(copy);
        delete[] memory;
    }
};

// Keeps the `size` old bytes of `handle` (the file `target`) in a flushed
// safety copy beside it, or in memory when no file can be made there. Once
// complete the copy gets the file's last-write time and its mode (readable
// by its owner at least): a copy like that, older than its file, is what an
// interrupted save leaves (FindSafetyCopy). `error` gets the system's
// reason when no copy file could be made.
bool KeepOldBytes(FileHandle handle, const char* target, const FileIdentity& identity, OldBytes* old,
                  bool* cancelled, int* error)
{
    if (old->size == 0)
        return true;  // restoring is cutting the file to 0
    old->copy = CreateSibling(target, ".sav", kInProgressMode, old->copy_name);
    if (old->copy == 0)
        *error = file::LastErrorCode();
    if (old->copy != 0) {
        if (CopyBytes(handle, old->copy, old->size, true, cancelled) &&
            file::SetLastWriteTime(old->copy, identity.time) &&
            file::SetMode(old->copy, (identity.mode & 0777) | 0400) && file::Flush(old->copy))
            return true;
        *error = file::LastErrorCode();
        file::Close(old->copy);
        old->copy = 0;
        file::Delete(old->copy_name);
        old->copy_name[0] = '\0';
        if (*cancelled)
            return false;
    }
    if (old->size > ~std::uint32_t{0})
        return false;
    old->memory = new (std::nothrow) std::uint8_t[old->size ? old->size : 1];
    if (!old->memory)
        return false;
    std::uint32_t got = 0;
    return file::ReadAt(handle, 0, old->memory, static_cast<std::uint32_t>(old->size), &got) && got == old->size;
}

// Puts the old bytes back into the same file (keeping its inode, links,
// owner and mode) and its old time.
bool RestoreOldBytes(const char* path, FileHandle handle, OldBytes* old)
{
    FileHandle target = handle != 0 ? handle : file::OpenReadWrite(path);
    if (target == 0)
        return false;
    bool cancelled = false;
    bool ok = old->copy != 0 ? CopyBytes(old->copy, target, old->size, false, &cancelled)
                             : file::WriteAt(target, 0, old->memory, static_cast<std::uint32_t>(old->size));
    ok = ok && file::Truncate(target, old->size) && file::Flush(target);
    if (ok)
        file::SetLastWriteTimeAndClose(target, old->time);
    else
        file::Close(target);
    return ok;
}

class Saver {
public:
    Saver(Document* document, const char* path, bool keep_backup, bool must_create)
        : document_(document), text_(document->Text()), path_(path), backup_(keep_backup),
          must_create_(must_create), buffer_(text_->Size())
    {
    }

    bool Run(bool* cancelled);
    void Report(SaveReport* report) const;

private:
    bool SaveNew(FileHandle handle, const char* created);
    bool SaveExisting(FileHandle handle);
    bool SaveThroughTemporary(FileHandle handle, FileHandle temporary, const char* temporary_name);
    bool SaveInPlace(FileHandle handle);
    // A complete backup of the old bytes under the backup name: a second
    // name for the safety copy `old` when it has one, else a fresh copy.
    bool MakeBackup(FileHandle handle, const OldBytes* old);
    bool MakeCopyBackup(FileHandle handle);
    // Moves `made` over the backup name; deletes it on failure.
    bool PlaceBackup(const char* made);
    // Keeps the error of the failure just met, before the clean-up calls
    // that follow it can replace it; the first one wins.
    void NoteError()
    {
        if (error_ == 0)
            error_ = file::LastErrorCode();
    }

    Document* document_;
    EditText* text_;
    const char* path_;
    bool backup_;
    bool must_create_;
    bool cancelled_ = false;
    bool appeared_ = false;
    int outer_ = 0;
    char target_[kPathSize] = {};  // the file itself, symbolic links resolved
    char backup_name_[kPathSize] = {};
    char kept_[kPathSize] = {};
    char missing_target_[kPathSize] = {};
    int error_ = 0;
    FileIdentity old_{};
    TransferBuffer buffer_;
};

void Saver::Report(SaveReport* report) const
{
    BoundedCopy(report->kept, sizeof report->kept, kept_);
    BoundedCopy(report->missing_link_target, sizeof report->missing_link_target, missing_target_);
    report->error = error_;
    report->appeared = appeared_;
}

// Whether the folder that would hold `path` exists.
bool FolderExists(const char* path)
{
    char folder[kPathSize];
    BoundedCopy(folder, sizeof folder, path);
    char* slash = std::strrchr(folder, '/');
    if (!slash)
        return true;
    if (slash == folder)
        slash[1] = '\0';
    else
        *slash = '\0';
    FileIdentity identity;
    return file::PathIdentity(folder, true, &identity) && identity.directory;
}

bool Saver::Run(bool* cancelled)
{
    file::IgnoreWriteSignals();
    FileIdentity link;
    bool is_link = file::PathIdentity(path_, false, &link) && link.symbolic_link;
    // A link to a file that does not exist yet makes that file, as the
    // shell's redirection does, when the folder it names is there.
    const char* create_path = path_;
    char final_target[kPathSize];
    if (is_link && !file::ResolveLinks(path_, target_, sizeof target_)) {
        if (!file::FinalLinkTarget(path_, final_target, sizeof final_target)) {
            error_ = file::LastErrorCode();
            return false;
        }
        if (!FolderExists(final_target)) {
            BoundedCopy(missing_target_, sizeof missing_target_, final_target);
            error_ = ENOENT;
            return false;
        }
        create_path = final_target;
        BoundedCopy(target_, sizeof target_, final_target);
    } else if (!is_link) {
        BoundedCopy(target_, sizeof target_, path_);
    }
    if (backup_ && (!SiblingName(target_, ".bak", 0, backup_name_, sizeof backup_name_) ||
                    SameNoCase(backup_name_, target_) || SameNoCase(backup_name_, path_)))
        backup_ = false;  // a ".bak" file is never backed up onto itself

    outer_ = progress::PushLevel(backup_ ? 2 : 1);
    bool ok;
    FileHandle created = file::CreateExclusive(create_path, file::kDefaultMode);
    if (created != 0) {
        backup_ = false;
        ok = SaveNew(created, create_path);
    } else if (must_create_ && file::LastError() == FileError::kExists) {
        // Someone made the file since this save looked: it is theirs.
        appeared_ = true;
        error_ = EEXIST;
        ok = false;
    } else {
        // Why the file could not be made, unless it was there already.
        const int create_error = file::LastError() == FileError::kExists ? 0 : file::LastErrorCode();
        FileIdentity identity;
        FileHandle handle = 0;
        if (!file::PathIdentity(path_, true, &identity))
            error_ = create_error ? create_error : file::LastErrorCode();
        else if (identity.directory)
            error_ = EISDIR;
        else if (identity.regular && (handle = file::OpenReadWrite(path_)) == 0)
            NoteError();
        if (handle == 0) {
            if (!file::CanWrite(path_)) {
                FileHandle reader = file::OpenRead(path_);
                if (reader != 0) {
                    document_->read_only = true;
                    file::Close(reader);
                }
            }
            ok = false;
        } else {
            document_->read_only = false;
            ok = file::IdentityOf(handle, &old_) && old_.regular;
            if (ok) {
                ok = SaveExisting(handle);
            } else {
                NoteError();
                file::Close(handle);
            }
        }
    }
    progress::PopLevel(outer_);
    *cancelled = cancelled_;
    return ok;
}

bool Saver::SaveNew(FileHandle handle, const char* created)
{
    bool ok = WriteText(text_, handle, buffer_, &cancelled_) && file::Flush(handle);
    ok = file::CloseChecked(handle) && ok;
    if (!ok) {
        NoteError();
        file::Delete(created);  // this save made it: nothing else to restore
        return false;
    }
    file::FlushDirectoryOf(created);
    return true;
}

bool Saver::PlaceBackup(const char* made)
{
    if (file::RenameReplacing(made, backup_name_))
        return true;
    NoteError();
    file::Delete(made);
    return false;
}

bool Saver::MakeCopyBackup(FileHandle handle)
{
    // Under a temporary name until it is whole: a backup that is there is
    // a complete one.
    char made[kPathSize];
    FileHandle copy = CreateSibling(target_, ".sav", kInProgressMode, made);
    if (copy == 0) {
        NoteError();
        return false;
    }
    if (!CopyBytes(handle, copy, old_.size, true, &cancelled_) || !file::SetMode(copy, old_.mode & 0777) ||
        !file::Flush(copy)) {
        NoteError();
        file::Close(copy);
        file::Delete(made);
        return false;
    }
    file::SetLastWriteTimeAndClose(copy, old_.time);
    return PlaceBackup(made);
}

bool Saver::MakeBackup(FileHandle handle, const OldBytes* old)
{
    if (old->copy != 0) {
        char made[kPathSize];
        for (unsigned n = 1; n < kMaxSiblings; ++n) {
            if (!SiblingName(target_, ".sav", n, made, sizeof made))
                break;
            if (file::HardLink(old->copy_name, made))
                return PlaceBackup(made);
            if (file::LastError() != FileError::kExists)
                break;  // no links here: a copy of its own
        }
    }
    return MakeCopyBackup(handle);
}

bool Saver::SaveThroughTemporary(FileHandle handle, FileHandle temporary, const char* temporary_name)
{
    bool ok = true;
    if (backup_) {
        // A copy, not a second link: the backup must not change with the
        // file's other names.
        ok = MakeCopyBackup(handle);
        if (ok)
            progress::SetLevelPosition(outer_, 1);
    }
    file::Close(handle);
    // The file's own mode (an access list's mask with it) once the text is
    // all there.
    ok = ok && WriteText(text_, temporary, buffer_, &cancelled_) && file::SetMode(temporary, old_.mode) &&
         file::Flush(temporary);
    ok = file::CloseChecked(temporary) && ok;
    if (ok && !file::RenameReplacing(temporary_name, target_)) {
        NoteError();
        file::Delete(temporary_name);
        // The name cannot be replaced (a file mounted on its own, a folder
        // that refuses renames): where links need not go, in place after
        // all, with the safety measures of that road.
        FileHandle again = document_->preserve_links ? file::OpenReadWrite(target_) : 0;
        FileIdentity now;
        if (again != 0 && file::IdentityOf(again, &now) && now.device == old_.device && now.inode == old_.inode) {
            error_ = 0;
            backup_ = false;  // already made
            return SaveInPlace(again);
        }
        if (again != 0)
            file::Close(again);
        return false;
    }
    if (!ok) {
        NoteError();
        file::Delete(temporary_name);
        return false;
    }
    file::FlushDirectoryOf(target_);
    return true;
}

bool Saver::SaveExisting(FileHandle handle)
{
    // Replacing the file by a finished one is the safe road; it keeps what
    // the user has unless the file has other names (which would keep the
    // old text), or its owner, group, mode or extended attributes cannot be
    // given to a new file. Then in place.
    if (!document_->preserve_links || old_.links == 1) {
        char temporary_name[kPathSize];
        FileHandle temporary = CreateSibling(target_, ".sav", kInProgressMode, temporary_name);
        if (temporary != 0 && file::SetOwnerAndMode(temporary, old_.owner, old_.group, kInProgressMode) &&
            file::CopyExtendedAttributes(handle, temporary) && file::SetMode(temporary, kInProgressMode))
            return SaveThroughTemporary(handle, temporary, temporary_name);
        if (temporary != 0) {
            file::Close(temporary);
            file::Delete(temporary_name);
        }
    }
    return SaveInPlace(handle);
}

bool Saver::SaveInPlace(FileHandle handle)
{
    std::uint64_t new_size = text_->Size();
    OldBytes old;
    old.size = old_.size;
    old.time = old_.time;
    int keep_error = 0;
    bool ok = file::Preallocate(handle, new_size) != file::Reservation::kFailed;
    if (!ok)
        NoteError();
    if (ok) {
        ok = KeepOldBytes(handle, target_, old_, &old, &cancelled_, &keep_error);
        if (!ok && error_ == 0)
            error_ = keep_error ? keep_error : file::LastErrorCode();
    }
    if (ok && backup_) {
        // A backup needs a file beside this one.
        ok = (old.copy != 0 || old.size == 0) && MakeBackup(handle, &old);
        if (!ok && error_ == 0)
            error_ = keep_error ? keep_error : file::LastErrorCode();
        if (ok)
            progress::SetLevelPosition(outer_, 1);
    }
    if (!ok) {
        // Nothing of the file was written.
        file::Close(handle);
        if (old.copy != 0) {
            file::Close(old.copy);
            old.copy = 0;
            file::Delete(old.copy_name);
        }
        return false;
    }

    ok = WriteText(text_, handle, buffer_, &cancelled_) && file::Truncate(handle, new_size) &&
         file::Flush(handle);
    if (ok) {
        ok = file::CloseChecked(handle);
        handle = 0;
    }
    if (!ok) {
        NoteError();
        bool restored = RestoreOldBytes(target_, handle, &old);
        if (old.copy != 0) {
            file::Close(old.copy);
            old.copy = 0;
            if (restored)
                file::Delete(old.copy_name);
        }
        // The copy stays where it is for the user.
        if (!restored)
            BoundedCopy(kept_, sizeof kept_, old.copy_name);
        return false;
    }
    // The new bytes are on disk: the safety copy has done its work.
    if (old.copy != 0) {
        file::Close(old.copy);
        old.copy = 0;
        file::Delete(old.copy_name);
    }
    return true;
}

}  // namespace

bool WriteDocument(Document* document, const char* path, bool keep_backup, SaveReport* report, bool must_create)
{
    if (report)
        *report = SaveReport{};
    if (!document || !document->Text() || !path || !path[0])
        return false;
    Saver saver(document, path, keep_backup, must_create);
    bool cancelled = false;
    if (!saver.Run(&cancelled)) {
        if (report)
            saver.Report(report);
        return false;
    }
    // Undo stops at a save, unless the user keeps the history over it.
    if (document->keep_undo_after_save)
        document->Text()->MarkSaved();
    else
        document->Text()->ClearHistory();
    FileIdentity identity;
    document->disk_known = file::PathIdentity(path, true, &identity);
    if (document->disk_known)
        document->disk = identity;
    return true;
}

}  // namespace tsl
