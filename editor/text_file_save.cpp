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
    FileHandle copy = 0;  // open safety copy or backup, or 0
    char copy_name[kPathSize] = {};
    bool copy_is_backup = false;
    std::uint8_t* memory = nullptr;

    ~OldBytes()
    {
        if (copy != 0)
            file::Close(copy);
        delete[] memory;
    }
};

// Keeps the `size` old bytes of `handle` (the file `target`) in a flushed
// safety copy beside it, or in memory when no file can be made there.
bool KeepOldBytes(FileHandle handle, const char* target, const FileIdentity& identity, OldBytes* old,
                  bool* cancelled)
{
    if (old->size == 0)
        return true;  // restoring is cutting the file to 0
    old->copy = CreateSibling(target, ".sav", identity.mode & 0777, old->copy_name);
    if (old->copy != 0) {
        if (CopyBytes(handle, old->copy, old->size, true, cancelled) && file::Flush(old->copy))
            return true;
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
    Saver(Document* document, const char* path, bool keep_backup)
        : document_(document), text_(document->Text()), path_(path), backup_(keep_backup), buffer_(text_->Size())
    {
    }

    bool Run(bool* cancelled);
    // The file that holds the old bytes when they could not be put back.
    const char* Kept() const { return kept_; }
    // The system's error number of the first failure; 0 when unknown.
    int Error() const { return error_; }

private:
    bool SaveNew(FileHandle handle);
    bool SaveThroughTemporary(FileHandle handle, FileHandle temporary, const char* temporary_name);
    bool SaveInPlace(FileHandle handle);
    bool MakeCopyBackup(FileHandle handle, OldBytes* old);
    // Moves `made` over the backup name unless it is that name; deletes it
    // on failure.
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
    bool cancelled_ = false;
    int outer_ = 0;
    char target_[kPathSize] = {};  // the file itself, symbolic links resolved
    char backup_name_[kPathSize] = {};
    char kept_[kPathSize] = {};
    int error_ = 0;
    FileIdentity old_{};
    TransferBuffer buffer_;
};

bool Saver::Run(bool* cancelled)
{
    file::IgnoreWriteSignals();
    FileIdentity link;
    bool is_link = file::PathIdentity(path_, false, &link) && link.symbolic_link;
    if (!is_link || !file::ResolveLinks(path_, target_, sizeof target_))
        BoundedCopy(target_, sizeof target_, path_);
    if (backup_ && (!SiblingName(target_, ".bak", 0, backup_name_, sizeof backup_name_) ||
                    SameNoCase(backup_name_, target_) || SameNoCase(backup_name_, path_)))
        backup_ = false;  // a ".bak" file is never backed up onto itself

    outer_ = progress::PushLevel(backup_ ? 2 : 1);
    bool ok;
    FileHandle created = file::CreateExclusive(path_, file::kDefaultMode);
    if (created != 0) {
        backup_ = false;
        ok = SaveNew(created);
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
                ok = SaveInPlace(handle);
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

bool Saver::SaveNew(FileHandle handle)
{
    bool ok = WriteText(text_, handle, buffer_, &cancelled_) && file::Flush(handle);
    ok = file::CloseChecked(handle) && ok;
    if (!ok) {
        NoteError();
        file::Delete(path_);  // this save made it: nothing else to restore
        return false;
    }
    file::FlushDirectoryOf(path_);
    return true;
}

bool Saver::PlaceBackup(const char* made)
{
    if (std::strcmp(made, backup_name_) == 0 || file::RenameReplacing(made, backup_name_))
        return true;
    NoteError();
    file::Delete(made);
    return false;
}

bool Saver::MakeCopyBackup(FileHandle handle, OldBytes* old)
{
    char made[kPathSize];
    FileHandle copy = CreateSibling(backup_name_, ".bak", old_.mode & 0777, made);
    if (copy == 0) {
        NoteError();
        return false;
    }
    bool ok = CopyBytes(handle, copy, old_.size, true, &cancelled_) && file::Flush(copy);
    if (ok) {
        file::SetLastWriteTimeAndClose(copy, old_.time);
        copy = 0;
        ok = PlaceBackup(made);
    } else {
        NoteError();
        file::Close(copy);
        file::Delete(made);
        return false;
    }
    if (!ok)
        return false;
    // The backup is a complete copy: it keeps the old bytes.
    old->copy = file::OpenRead(backup_name_);
    if (old->copy == 0) {
        NoteError();
        return false;
    }
    BoundedCopy(old->copy_name, sizeof old->copy_name, backup_name_);
    old->copy_is_backup = true;
    return true;
}

bool Saver::SaveThroughTemporary(FileHandle handle, FileHandle temporary, const char* temporary_name)
{
    bool ok = true;
    if (backup_) {
        // A copy, not a second link: the backup must not change with the
        // file's other names.
        OldBytes unused;
        ok = MakeCopyBackup(handle, &unused);
        if (ok)
            progress::SetLevelPosition(outer_, 1);
    }
    file::Close(handle);
    ok = ok && WriteText(text_, temporary, buffer_, &cancelled_) && file::Flush(temporary);
    ok = file::CloseChecked(temporary) && ok;
    ok = ok && file::RenameReplacing(temporary_name, target_);
    if (!ok) {
        NoteError();
        file::Delete(temporary_name);
        return false;
    }
    file::FlushDirectoryOf(target_);
    return true;
}

bool Saver::SaveInPlace(FileHandle handle)
{
    if (!document_->preserve_links) {
        // Through a temporary that gets the file's owner, group and mode;
        // where that cannot be had, in place after all.
        char temporary_name[kPathSize];
        FileHandle temporary = CreateSibling(target_, ".sav", old_.mode & 0777, temporary_name);
        if (temporary != 0 && file::SetOwnerAndMode(temporary, old_.owner, old_.group, old_.mode))
            return SaveThroughTemporary(handle, temporary, temporary_name);
        if (temporary != 0) {
            file::Close(temporary);
            file::Delete(temporary_name);
        }
    }

    std::uint64_t new_size = text_->Size();
    OldBytes old;
    old.size = old_.size;
    old.time = old_.time;
    bool ok = file::Preallocate(handle, new_size) != file::Reservation::kFailed;
    if (ok && backup_) {
        ok = MakeCopyBackup(handle, &old);
        if (ok)
            progress::SetLevelPosition(outer_, 1);
    }
    if (ok && !old.copy_is_backup)
        ok = KeepOldBytes(handle, target_, old_, &old, &cancelled_);
    if (!ok) {
        // Nothing of the file was written.
        NoteError();
        file::Close(handle);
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
        bool restored = RestoreOldBytes(path_, handle, &old);
        if (old.copy != 0) {
            file::Close(old.copy);
            old.copy = 0;
            if (restored && !old.copy_is_backup)
                file::Delete(old.copy_name);
        }
        // The copy stays where it is for the user.
        if (!restored)
            BoundedCopy(kept_, sizeof kept_, old.copy_name);
        return false;
    }
    if (old.copy != 0) {
        file::Close(old.copy);
        old.copy = 0;
        if (!old.copy_is_backup)
            file::Delete(old.copy_name);
    }
    return true;
}

}  // namespace

bool WriteDocument(Document* document, const char* path, bool keep_backup, char* kept, int* error)
{
    if (kept)
        kept[0] = '\0';
    if (error)
        *error = 0;
    if (!document || !document->Text() || !path || !path[0])
        return false;
    Saver saver(document, path, keep_backup);
    bool cancelled = false;
    if (!saver.Run(&cancelled)) {
        if (kept)
            BoundedCopy(kept, kPathSize, saver.Kept());
        if (error)
            *error = saver.Error();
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
