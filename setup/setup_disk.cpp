// The installer's changes on disk: staging root, dry run, staged copies,
// removal with folders, and the pending-operations file.
#include "setup/setup_disk.h"

#include <cstdio>
#include <cstring>

#include "foundation/path.h"
#include "foundation/strings.h"
#include "setup/setup_names.h"

namespace tsl::setup {

namespace {

// The pending list is small by nature (files in use while installing); a
// longer file is treated as damaged and left alone.
constexpr std::size_t kMaxPending = 100;
// The longest "R" line has two paths of kPathSize - 1 bytes and four more for the letter, two tabs
// and newline, so it fits in 2 * kPathSize + 4. A hundred of them fill half the limit; the other
// half is room for folder lines.
constexpr std::size_t kPendingFileLimit = 2 * kMaxPending * (2 * kPathSize + 4);

// Joins two strings or fails without writing; a result is not cut short. It serves both to put the
// root before a path and to build staging names. The b + 1 copies the terminator too, so 3 + 4
// characters need a size of at least 8.
bool WithSuffix(const char* path, const char* suffix, char* output, std::size_t size)
{
    std::size_t a = std::strlen(path);
    std::size_t b = std::strlen(suffix);
    if (a + b >= size)
        return false;
    std::memcpy(output, path, a);
    std::memcpy(output + a, suffix, b + 1);
    return true;
}

// The folder part of an absolute path ("/" for a file in the root).
bool ParentOf(const char* path, char* output, std::size_t size)
{
    const char* slash = std::strrchr(path, '/');
    if (!slash)
        return false;
    // "/a/b" gives n = 2 and "/a"; "/a" has its only slash at the start, where n = 1 keeps "/".
    // The parent of "/" is "/" itself, so a caller that climbs must stop there.
    std::size_t n = slash == path ? 1 : static_cast<std::size_t>(slash - path);
    if (n >= size)
        return false;
    std::memcpy(output, path, n);
    output[n] = '\0';
    return true;
}

// Appends the names of the staging files directly in the folder `real` to
// `names`, each with its terminator; true when nothing failed (a folder
// that is gone holds nothing).
bool StagingNamesIn(const char* real, GrowBuffer* names)
{
    // Names are gathered first and the search closed before the callers remove anything, so the
    // folder does not change while it is being listed.
    SearchHandle search = file::BeginSearch(real);
    if (!search)
        return true;
    bool ok = true;
    FileEntry entry;
    std::size_t s = sizeof kNewSuffix - 1;
    while (file::NextEntry(search, &entry)) {
        std::size_t n = std::strlen(entry.name);
        // The n > s test leaves out a name that is nothing but the suffix, as no file of ours
        // would be staged under it.
        if (!entry.directory && n > s && std::strcmp(entry.name + n - s, kNewSuffix) == 0)
            ok = names->Append(entry.name, n + 1) && ok;
    }
    file::EndSearch(search);
    return ok;
}

}  // namespace

// Size and time as "size:time", for example "1024:77". The result must match byte for byte later,
// so a changed format would make stamps already recorded look like changed files. Fails when the
// buffer is too small.
bool FormatStamp(const FileIdentity& identity, char* output, std::size_t size)
{
    int n = std::snprintf(output, size, "%llu:%llu", static_cast<unsigned long long>(identity.size),
                          static_cast<unsigned long long>(identity.time));
    return n > 0 && static_cast<std::size_t>(n) < size;
}

bool MatchesStamp(const FileIdentity& identity, const char* text)
{
    // Two 64-bit numbers take at most 20 digits each, so 41 characters with the colon, and 64 is
    // enough. A missing or empty stamp matches nothing, and neither does a link or folder.
    char expected[64];
    return identity.regular && text && text[0] && FormatStamp(identity, expected, sizeof expected) &&
           std::strcmp(expected, text) == 0;
}

Disk::Disk(const Options& options)
{
    BoundedCopy(root_, sizeof root_, options.root ? options.root : "");
    std::size_t n = std::strlen(root_);
    // Paths joined to the root begin with a slash, so its own trailing ones go: "/tmp/x//" becomes
    // "/tmp/x". A root of "/" becomes empty, which leaves paths as they are.
    while (n > 0 && root_[n - 1] == '/')
        root_[--n] = '\0';
    dry_run_ = options.dry_run;
    machine_modes_ = options.machine_modes;
}

// Turns a path as the installed system will see it into the place it has on disk now: with root
// "/tmp/x", "/usr/bin" becomes "/tmp/x/usr/bin". Null and relative paths fail. Methods here take
// the first kind and hand the second to the file functions, apart from the pending list, which
// stores real paths.
bool Disk::OnDisk(const char* path, char* output, std::size_t size) const
{
    if (!path || path[0] != '/')
        return false;
    return WithSuffix(root_, path, output, size);
}

void Disk::Say(const char* verb, const char* path, const char* second) const
{
    char line[3 * kPathSize];
    BoundedCopy(line, sizeof line, verb);
    BoundedAppend(line, sizeof line, " ");
    BoundedAppend(line, sizeof line, path);
    if (second) {
        BoundedAppend(line, sizeof line, " <- ");
        BoundedAppend(line, sizeof line, second);
    }
    BoundedAppend(line, sizeof line, "\n");
    // The plan is only shown; a closed output changes nothing on disk.
    (void)WriteStdout(line);
}

// Looks at the entry itself and does not follow a link, so a link to nothing still exists.
// IsFolder and IsRegularFile do the same, and a link is neither for them.
bool Disk::Exists(const char* path) const
{
    char real[kPathSize];
    FileIdentity identity;
    return OnDisk(path, real, sizeof real) && file::PathIdentity(real, false, &identity);
}

bool Disk::IsFolder(const char* path) const
{
    char real[kPathSize];
    FileIdentity identity;
    return OnDisk(path, real, sizeof real) && file::PathIdentity(real, false, &identity) && identity.directory;
}

bool Disk::IsRegularFile(const char* path) const
{
    char real[kPathSize];
    FileIdentity identity;
    return OnDisk(path, real, sizeof real) && file::PathIdentity(real, false, &identity) && identity.regular;
}

// With staging_only a folder that holds nothing but staging files passes as empty too. A folder
// that cannot be listed does not, so doubt keeps it.
bool Disk::IsEmptyFolder(const char* path, bool staging_only) const
{
    char real[kPathSize];
    if (!IsFolder(path) || !OnDisk(path, real, sizeof real))
        return false;
    SearchHandle search = file::BeginSearch(real);
    if (!search)
        return false;
    FileEntry entry;
    bool other = false;
    std::size_t s = sizeof kNewSuffix - 1;
    while (!other && file::NextEntry(search, &entry)) {
        std::size_t n = std::strlen(entry.name);
        // The first entry that is not a plain staging file settles the answer and ends the loop.
        other = !staging_only || entry.directory || n <= s || std::strcmp(entry.name + n - s, kNewSuffix) != 0;
    }
    file::EndSearch(search);
    return !other;
}

bool Disk::ReadStart(const char* path, char* buffer, std::size_t size) const
{
    char real[kPathSize];
    if (size == 0 || !IsRegularFile(path) || !OnDisk(path, real, sizeof real))
        return false;
    FileHandle handle = file::OpenRead(real);
    if (!handle)
        return false;
    std::uint32_t read = 0;
    // One byte is kept back for the terminator, so a longer file is cut and still counts as
    // success. A failed read leaves an empty string; the refusals above do not touch the buffer.
    bool ok = file::Read(handle, buffer, static_cast<std::uint32_t>(size - 1), &read);
    file::Close(handle);
    buffer[ok ? read : 0] = '\0';
    return ok;
}

// Folders pass true as well, since a folder needs its execute bits to be entered. Without
// machine_modes_ the mode given at creation stands.
bool Disk::FixMode(const char* disk_path, bool executable)
{
    if (!machine_modes_)
        return true;
    return file::SetPathMode(disk_path, executable ? 0755 : 0644);
}

bool Disk::CopyStaged(FileHandle from, const char* staged)
{
    // Taken from the open handle and not from a path, so size, mode and time belong to the very
    // file whose contents are copied.
    FileIdentity identity;
    if (!file::IdentityOf(from, &identity) || !identity.regular)
        return false;
    // Any one execute bit makes the file executable: with machine modes 0744 becomes 0755 and 0640
    // becomes 0644. Otherwise the source's own bits are kept, without set-user-ID and the like, as
    // 04755 & 0777 is 0755.
    bool executable = (identity.mode & 0111) != 0;
    // The bits are given exactly, whatever the umask.
    std::uint32_t mode = machine_modes_ ? (executable ? 0755 : 0644) : (identity.mode & 0777);
    FileHandle to = file::CreateExclusive(staged, mode);
    if (!to && file::LastError() == FileError::kExists) {
        // A staging file is always ours: one left by a killed run goes.
        (void)file::Remove(staged);  // the create below says whether it went
        to = file::CreateExclusive(staged, mode);
    }
    if (!to)
        return false;
    // In the kernel where it can: the copy's memory does not grow with the
    // file.
    std::uint64_t copied = 0;
    // A source that ends before its stated size gives a short copy, which counts as failure. An
    // empty file has nothing to copy.
    bool ok = identity.size == 0 || (file::CopyContents(from, to, 0, identity.size, &copied) && copied == identity.size);
    ok = ok && file::Flush(to);
    // The close comes first in the expression so that the handle is released even after a failed
    // copy. The time is set after it, since writing would change it again; as size and time then
    // follow the source, a stamp can recognise the file later.
    ok = file::CloseChecked(to) && ok;
    return ok && file::SetPathLastWriteTime(staged, identity.time);
}

// Creates missing parents first by calling itself. For "/a/b/c" with only "/a" present it makes
// "/a/b", then "/a/b/c", and notes both in created_ in that order. Folders that were there already
// are not noted.
bool Disk::MakeFolders(const char* path)
{
    if (!IsCleanAbsolutePath(path))
        return false;
    // A link to a folder is a folder here (a linked HOME or ~/.local); what
    // may not be a link, the install folder itself, is checked by its caller.
    char real_path[kPathSize];
    FileIdentity identity;
    if (IsFolder(path) || (OnDisk(path, real_path, sizeof real_path) && file::PathIdentity(real_path, true, &identity) &&
                           identity.directory))
        return true;
    // Something other than a folder has the name, perhaps a link to nothing; it is not replaced.
    if (Exists(path))
        return false;
    // A dry run plans each folder once.
    for (const char* f = created_.Chars(); dry_run_ && f && f < created_.Chars() + created_.Size(); f += std::strlen(f) + 1)
        if (std::strcmp(f, path) == 0)
            return true;
    char parent[kPathSize];
    // The comparison stops the climb at "/", which is its own parent.
    if (ParentOf(path, parent, sizeof parent) && std::strcmp(parent, path) != 0 && !MakeFolders(parent))
        return false;
    if (dry_run_) {
        Say("create folder", path);
        (void)created_.Append(path, std::strlen(path) + 1);  // unnoted, it is planned again
        return true;
    }
    char real[kPathSize];
    if (!OnDisk(path, real, sizeof real))
        return false;
    // Another program may have made the folder since the check above. That is fine if it is a
    // folder, but it is not noted as ours.
    if (!file::MakeFolder(real))
        return file::LastError() == FileError::kExists && IsFolder(path) && FixMode(real, true);
    // Noted so that removal takes away only the folders setup made.
    (void)created_.Append(path, std::strlen(path) + 1);  // unnoted, the folder is kept
    return FixMode(real, true);
}

// Lists what MakeFolders would have to create, parents first: with only "/a" present, "/a/b/c"
// appends "/a/b" and then "/a/b/c", each with its terminator. Nothing is changed on disk. Links
// are followed, and the climb ends at the first path that exists.
bool Disk::MissingFolders(const char* path, GrowBuffer* missing) const
{
    if (!IsCleanAbsolutePath(path))
        return false;
    char real[kPathSize];
    FileIdentity identity;
    if (std::strcmp(path, "/") == 0 || (OnDisk(path, real, sizeof real) && file::PathIdentity(real, true, &identity)))
        return true;
    char parent[kPathSize];
    return ParentOf(path, parent, sizeof parent) && MissingFolders(parent, missing) &&
           missing->Append(path, std::strlen(path) + 1);
}

bool Disk::InstallFile(const char* source, const char* destination, bool* pending)
{
    *pending = false;
    // A dry run does not open the source; InstallFrom returns before it would use the empty
    // handle.
    FileHandle from = dry_run_ ? 0 : file::OpenRead(source);
    if (!dry_run_ && !from)
        return false;
    bool ok = InstallFrom(from, source, destination, pending);
    if (from)
        file::Close(from);
    return ok;
}

// Copies to a staging name beside the destination, then renames over it, so the old file stays
// whole until the new one is complete. Both names are in one folder, as a rename cannot cross file
// systems. The source handle remains the caller's to close.
bool Disk::InstallFrom(FileHandle source, const char* shown, const char* destination, bool* pending)
{
    *pending = false;
    if (!IsCleanAbsolutePath(destination))
        return false;
    char parent[kPathSize];
    if (!ParentOf(destination, parent, sizeof parent) || !MakeFolders(parent))
        return false;
    // Comes after MakeFolders, so that the plan shows the folders before the file that needs them.
    if (dry_run_) {
        Say("install", destination, shown);
        return true;
    }
    char real[kPathSize];
    char staged[kPathSize];
    if (!OnDisk(destination, real, sizeof real) || !WithSuffix(real, kNewSuffix, staged, sizeof staged))
        return false;
    // A replacement planned by an earlier run would undo this one.
    CancelPendingFor(destination);
    if (!CopyStaged(source, staged)) {
        (void)file::Remove(staged);  // the old file stays as it was
        return false;
    }
    if (file::RenameReplacing(staged, real))
        return true;
    // A busy target keeps its old contents, and the staged copy waits for CarryOutPending. The
    // result is then true with *pending set: accepted, but not yet in place. Under a staging root
    // nothing is postponed, and a busy file is a failure.
    if (file::LastError() == FileError::kBusy && !HasRoot() && AddPending(staged, real)) {
        *pending = true;
        return true;
    }
    (void)file::Remove(staged);  // the old file stays as it was
    return false;
}

// Staged and renamed like InstallFrom, but from memory and with no postponing: a failed rename is
// a failure. The text goes out in one write, so length must fit in 32 bits.
bool Disk::WriteFile(const char* path, const char* text, std::size_t length, bool executable)
{
    char parent[kPathSize];
    if (!IsCleanAbsolutePath(path) || !ParentOf(path, parent, sizeof parent) || !MakeFolders(parent))
        return false;
    if (dry_run_) {
        Say("write", path);
        return true;
    }
    char real[kPathSize];
    char staged[kPathSize];
    if (!OnDisk(path, real, sizeof real) || !WithSuffix(real, kNewSuffix, staged, sizeof staged))
        return false;
    (void)file::Remove(staged);  // a staging file is always ours
    FileHandle handle = file::CreateExclusive(staged, machine_modes_ ? (executable ? 0755 : 0644) : file::kDefaultMode);
    if (!handle)
        return false;
    bool ok = length == 0 || file::WriteAt(handle, 0, text, static_cast<std::uint32_t>(length));
    // Flushed before the rename: a crash leaves the old file or the new one.
    ok = ok && file::Flush(handle);
    ok = file::CloseChecked(handle) && ok;
    if (ok && executable && !machine_modes_) {
        // The umask decides, as for any file the user makes; execute bits
        // follow the read bits it leaves.
        std::uint32_t bits = 0;
        // Shifting the read bits by two puts them on the execute bits: 0644 gives 0444 >> 2 = 0111
        // and so 0755, while 0600 gives 0700.
        ok = file::raw::ModeOf(staged, &bits) && file::SetPathMode(staged, bits | ((bits & 0444) >> 2));
    }
    ok = ok && file::RenameReplacing(staged, real);
    if (!ok)
        (void)file::Remove(staged);  // the old file, if any, stays
    return ok;
}

// Rewrites a file that may belong to the user. If path is a link, the file it leads to is replaced
// and the link stays, and an existing file keeps its mode. Parent folders are not created.
bool Disk::ReplaceFile(const char* path, const char* text, std::size_t length, const char* verb)
{
    if (dry_run_) {
        Say(verb, path);
        return true;
    }
    char real[kPathSize];
    char target[kPathSize];
    char staged[kPathSize];
    if (!OnDisk(path, real, sizeof real))
        return false;
    FileIdentity identity;
    // The first look does not follow links, so that a link can be told from a file; the second, on
    // the resolved target, finds the type and mode to keep.
    bool exists = file::PathIdentity(real, false, &identity);
    if (exists && identity.symbolic_link && !file::ResolveLinks(real, target, sizeof target))
        return false;  // a link to nothing: not ours to make up
    if (!exists || !identity.symbolic_link)
        BoundedCopy(target, sizeof target, real);
    exists = file::PathIdentity(target, true, &identity);
    if (exists && !identity.regular)
        return false;
    if (!WithSuffix(target, kNewSuffix, staged, sizeof staged))
        return false;
    (void)file::Remove(staged);  // a staging file is always ours
    // Beside the resolved target and not beside the link, since the rename has to stay within one
    // folder.
    FileHandle handle = file::CreateExclusive(staged, exists ? identity.mode : file::kDefaultMode);
    if (!handle)
        return false;
    bool ok = length == 0 || file::WriteAt(handle, 0, text, static_cast<std::uint32_t>(length));
    ok = ok && file::Flush(handle);
    ok = file::CloseChecked(handle) && ok;
    ok = ok && file::RenameReplacing(staged, target);
    if (!ok) {
        (void)file::Remove(staged);  // the old file stays whole (and the error is kept)
        return false;
    }
    (void)file::FlushDirectoryOf(target);  // the new file is whole either way
    return true;
}

// Tells three results apart: gone, waiting in the pending list, or failed. A file that was already
// missing counts as gone, so a removal can be repeated.
Removal Disk::RemoveFile(const char* path)
{
    // A staging name of ours passes the validator without its suffix.
    char plain[kPathSize];
    BoundedCopy(plain, sizeof plain, path ? path : "");
    std::size_t n = std::strlen(plain);
    std::size_t s = sizeof kNewSuffix - 1;
    // Only the copy used for checking loses the suffix; the removal itself works on the full name.
    if (n > s && std::strcmp(plain + n - s, kNewSuffix) == 0)
        plain[n - s] = '\0';
    if (!IsCleanAbsolutePath(plain))
        return Removal::kFailed;
    if (dry_run_) {
        if (Exists(path))
            Say("remove", path);
        return Removal::kGone;
    }
    char real[kPathSize];
    if (!OnDisk(path, real, sizeof real))
        return Removal::kFailed;
    // First, because a replacement still waiting for this path would bring the file back later.
    CancelPendingFor(path);
    if (file::Remove(real) || file::LastError() == FileError::kMissing)
        return Removal::kGone;
    if (file::LastError() != FileError::kBusy || HasRoot())
        return Removal::kFailed;
    // In use: moved aside when it can be, else left for later.
    char aside[kPathSize];
    // Moving it aside frees the name at once, so the result is kGone although the old contents
    // wait under the other name. An entry with an empty staged name means delete.
    if (WithSuffix(real, kOldSuffix, aside, sizeof aside) && file::RenameReplacing(real, aside) &&
        AddPending("", aside))
        return Removal::kGone;
    return AddPending("", real) ? Removal::kPending : Removal::kFailed;
}

// Removes one installed file only if it still looks like setup's. A null stamp skips that
// comparison, an empty one means the origin is unknown and keeps the file, and another must match:
// a file recorded as "1024:77" that has grown to 1030 bytes stays. *why points to a literal, empty
// unless the result is kLeft, so the caller frees nothing.
Removal Disk::RemoveBelow(const char* base, const char* relative, const char* stamp, const char** why)
{
    *why = "";
    char real_base[kPathSize];
    char path[kPathSize];
    if (!IsCleanAbsolutePath(base) || !OnDisk(base, real_base, sizeof real_base) ||
        !JoinPath(base, relative, path, sizeof path))
        return Removal::kFailed;
    FileIdentity identity;
    // Resolved from the base downwards, so that a link among the folders on the way is reported as
    // denied and not followed.
    if (!file::IdentityBeneath(real_base, relative, &identity)) {
        if (file::LastError() == FileError::kMissing)
            return Removal::kGone;
        if (file::LastError() == FileError::kDenied) {
            *why = " (reached through a link; the link and what it points to are kept)";
            return Removal::kLeft;
        }
        return Removal::kFailed;
    }
    // Tested before the stamp, so that the reason names the link and not a changed file.
    if (identity.symbolic_link) {
        *why = " (a link put in place of an installed file; kept)";
        return Removal::kLeft;
    }
    if (stamp && !stamp[0]) {
        *why = " (not known to be setup's; kept)";
        return Removal::kLeft;
    }
    if (!identity.regular || (stamp && !MatchesStamp(identity, stamp))) {
        *why = " (changed since setup installed it; kept)";
        return Removal::kLeft;
    }
    if (dry_run_) {
        Say("remove", path);
        return Removal::kGone;
    }
    // Once the file is known to be ours, waiting operations for it are dropped; a kept file above
    // keeps them.
    CancelPendingFor(path);
    if (file::RemoveBeneath(real_base, relative, false) || file::LastError() == FileError::kMissing)
        return Removal::kGone;
    // In use: the ordinary removal moves it aside or leaves it for later.
    return file::LastError() == FileError::kBusy ? RemoveFile(path) : Removal::kFailed;
}

// Climbs from the given folder towards the base: "a/b/c" tries "a/b/c", "a/b" and "a", and ends at
// the first that cannot be removed. The base itself is not touched, as an empty relative path ends
// the loop.
void Disk::RemoveEmptyFoldersBelow(const char* base, const char* relative)
{
    char real_base[kPathSize];
    char current[kPathSize];
    if (!OnDisk(base, real_base, sizeof real_base))
        return;
    BoundedCopy(current, sizeof current, relative);
    while (current[0]) {
        FileIdentity identity;
        if (!file::IdentityBeneath(real_base, current, &identity) || !identity.directory)
            return;
        if (dry_run_) {
            char path[kPathSize];
            if (!JoinPath(base, current, path, sizeof path) || !IsEmptyFolder(path))
                return;
            Say("remove folder", path);
        } else if (!file::RemoveBeneath(real_base, current, true)) {
            return;
        }
        char* slash = std::strrchr(current, '/');
        if (!slash)
            return;
        *slash = '\0';
    }
}

// Clears staging files left directly in one folder, without going deeper. Removal goes by names
// relative to the base, as in RemoveBelow, so links on the way are not followed there. One failure
// does not stop the others but makes the result false.
bool Disk::RemoveStagingBelow(const char* base, const char* relative)
{
    char real_base[kPathSize];
    char folder[kPathSize];
    FileIdentity identity;
    // An empty `relative` is the base folder itself.
    bool top = !relative[0];
    if (top)
        BoundedCopy(folder, sizeof folder, base);
    if (!OnDisk(base, real_base, sizeof real_base) || (!top && !JoinPath(base, relative, folder, sizeof folder)))
        return false;
    if (!top && !file::IdentityBeneath(real_base, relative, &identity))
        return file::LastError() == FileError::kMissing;  // a folder that is gone holds nothing
    if (!top && !identity.directory)
        return true;  // not ours to look into
    char real[kPathSize];
    if (!OnDisk(folder, real, sizeof real))
        return false;
    GrowBuffer names;
    bool ok = StagingNamesIn(real, &names);
    const char* end = names.Chars() + names.Size();
    for (const char* name = names.Chars(); name && name < end; name += std::strlen(name) + 1) {
        char inner[kPathSize];
        if (top)
            BoundedCopy(inner, sizeof inner, name);
        if (!top && !JoinPath(relative, name, inner, sizeof inner)) {
            ok = false;
            continue;
        }
        if (dry_run_) {
            char path[kPathSize];
            if (JoinPath(folder, name, path, sizeof path))
                Say("remove", path);
            continue;
        }
        // The removal stands before && ok so that it is still tried after an earlier failure.
        ok = (file::RemoveBeneath(real_base, inner, false) || file::LastError() == FileError::kMissing) && ok;
    }
    return ok;
}

bool Disk::RemoveFolderIfEmpty(const char* path)
{
    // A dry run cannot let the system decide by trying, so it lists the folder instead.
    if (dry_run_) {
        if (!IsEmptyFolder(path))
            return false;
        Say("remove folder", path);
        return true;
    }
    // The system refuses a folder that is not empty; no listing needed.
    char real[kPathSize];
    return OnDisk(path, real, sizeof real) && file::RemoveFolder(real);
}

bool Disk::RemoveStagingIn(const char* folder)
{
    char real[kPathSize];
    if (!OnDisk(folder, real, sizeof real))
        return false;
    GrowBuffer names;
    bool ok = StagingNamesIn(real, &names);
    const char* end = names.Chars() + names.Size();
    for (const char* name = names.Chars(); name && name < end; name += std::strlen(name) + 1) {
        char path[kPathSize];
        // Goes through RemoveFile, so a staging file in use may be postponed and still counts as
        // handled. As ok stands last, later names are tried after a failure.
        ok = JoinPath(folder, name, path, sizeof path) && RemoveFile(path) != Removal::kFailed && ok;
    }
    return ok;
}

// Climbs from folder to stop, removing what is empty, and ends at the first folder that stays.
// From "/opt/app/a/b" with stop "/opt/app" it tries "b", then "a"; the stop itself goes only with
// remove_stop.
void Disk::RemoveEmptyFolders(const char* folder, const char* stop, bool remove_stop)
{
    char current[kPathSize];
    BoundedCopy(current, sizeof current, folder);
    std::size_t stop_length = std::strlen(stop);
    for (;;) {
        bool is_stop = std::strcmp(current, stop) == 0;
        // The slash test keeps out names that merely begin alike: "/opt/application" shares eight
        // characters with "/opt/app", but the next one is "l".
        bool below_stop = std::strncmp(current, stop, stop_length) == 0 && current[stop_length] == '/';
        if (!(below_stop || (is_stop && remove_stop)))
            return;
        if (!RemoveFolderIfEmpty(current) || is_stop)
            return;
        char parent[kPathSize];
        if (!ParentOf(current, parent, sizeof parent))
            return;
        BoundedCopy(current, sizeof current, parent);
    }
}

// The list is allocated on first use and holds kMaxPending entries; a full list refuses, and the
// caller must treat the operation as failed. An empty staged name asks for path to be deleted,
// another for staged to be renamed over it. Both are real disk paths.
bool Disk::AddPending(const char* staged, const char* path)
{
    if (!pending_ && !pending_.Allocate(kMaxPending))
        return false;
    if (pending_count_ >= kMaxPending)
        return false;
    PendingOperation& op = pending_[pending_count_++];
    BoundedCopy(op.staged, sizeof op.staged, staged);
    BoundedCopy(op.path, sizeof op.path, path);
    pending_changed_ = true;
    return true;
}

void Disk::NotePendingFolder(const char* folder)
{
    const char* end = pending_folders_.Chars() + pending_folders_.Size();
    for (const char* f = pending_folders_.Chars(); f && f < end; f += std::strlen(f) + 1)
        if (std::strcmp(f, folder) == 0)
            return;
    (void)pending_folders_.Append(folder, std::strlen(folder) + 1);  // unnoted, the folder is kept
    pending_changed_ = true;
}

// Takes an installed path and compares its real form with the entries. The list is closed up in
// place: if B goes from A, B, C, then C moves to B's place and the count becomes 2.
void Disk::CancelPendingFor(const char* path)
{
    char real[kPathSize];
    if (pending_count_ == 0 || !OnDisk(path, real, sizeof real))
        return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pending_count_; ++i) {
        PendingOperation& op = pending_[i];
        if (std::strcmp(op.path, real) == 0) {
            if (op.staged[0])
                (void)file::Remove(op.staged);  // our staged copy, no longer wanted
            pending_changed_ = true;
            continue;
        }
        if (kept != i)
            pending_[kept] = op;
        ++kept;
    }
    pending_count_ = kept;
}

// Replaces the operations in memory with those of the file. A missing file is an empty list and
// succeeds. A line that fails validation is skipped, but more valid entries than the list can hold
// make the whole load fail.
bool Disk::LoadPending(const char* file)
{
    pending_count_ = 0;
    FileIdentity identity;
    if (!file::PathIdentity(file, false, &identity))
        return true;  // nothing pending
    // Only a private file of ours is trusted to name files to change.
    if (!identity.regular || identity.owner != process::EffectiveUser() || (identity.mode & 0022) != 0 ||
        identity.size > kPendingFileLimit)
        return false;
    FileHandle handle = file::OpenRead(file);
    if (!handle)
        return false;
    HeapArray<char> text;
    std::uint32_t read = 0;
    // One byte more than the file, for the terminator that the line search relies on.
    bool ok = text.Allocate(static_cast<std::size_t>(identity.size) + 1) &&
              file::Read(handle, text.Get(), static_cast<std::uint32_t>(identity.size), &read);
    file::Close(handle);
    if (!ok)
        return false;
    text[read] = '\0';
    char* line = text.Get();
    while (line && *line) {
        char* end = std::strchr(line, '\n');
        if (end)
            *end = '\0';
        char* staged = nullptr;
        char* path = nullptr;
        // "F" lines name folders, "D" lines a path to delete, and "R" lines a staged file and its
        // target, with tabs between. An "R" line without its second tab leaves path null and is
        // dropped below.
        if (line[0] == 'F' && line[1] == '\t') {
            if (IsCleanAbsolutePath(line + 2))
                NotePendingFolder(line + 2);
        } else if (line[0] == 'D' && line[1] == '\t') {
            path = line + 2;
        } else if (line[0] == 'R' && line[1] == '\t') {
            staged = line + 2;
            char* tab = std::strchr(staged, '\t');
            if (tab) {
                *tab = '\0';
                path = tab + 1;
            }
        }
        // The same validator as every configured name; a staged file must be
        // one of our staging names (checked without its suffix).
        bool valid = path && IsCleanAbsolutePath(path);
        if (valid && staged) {
            std::size_t n = std::strlen(staged);
            std::size_t s = sizeof kNewSuffix - 1;
            char plain[kPathSize];
            valid = n > s && n < sizeof plain && std::strcmp(staged + n - s, kNewSuffix) == 0;
            if (valid) {
                std::memcpy(plain, staged, n - s);
                plain[n - s] = '\0';
                valid = IsCleanAbsolutePath(plain);
            }
        }
        if (valid && !AddPending(staged ? staged : "", path))
            return false;
        line = end ? end + 1 : nullptr;
    }
    // AddPending and NotePendingFolder set the flag while loading, though nothing new needs saving
    // yet.
    pending_changed_ = false;
    return true;
}

// Writes the list that LoadPending reads back, but only if it changed. Dry runs and staging roots
// leave the file alone. The new list is staged and renamed, so an interrupted save keeps the old
// one.
bool Disk::SavePending(const char* file)
{
    if (!pending_changed_ || dry_run_ || HasRoot())
        return true;
    // Without operations the file itself is removed; one that is already missing is just as good.
    if (pending_count_ == 0) {
        pending_changed_ = false;
        return file::Remove(file) || file::LastError() == FileError::kMissing;
    }
    char staged[kPathSize];
    char parent[kPathSize];
    if (!WithSuffix(file, kNewSuffix, staged, sizeof staged) || !ParentOf(file, parent, sizeof parent) ||
        !MakeFolders(parent))
        return false;
    (void)file::Remove(staged);  // a staging file is always ours
    // 0600 because LoadPending refuses a list that group or others may write.
    FileHandle handle = file::CreateExclusive(staged, 0600);
    if (!handle)
        return false;
    bool ok = true;
    std::uint64_t at = 0;
    for (std::size_t i = 0; ok && i < pending_count_; ++i) {
        const PendingOperation& op = pending_[i];
        // Two paths of kPathSize - 1 bytes, four characters of layout and the terminator make 2 *
        // kPathSize + 3, so a line fits.
        char line[2 * kPathSize + 8];
        int n = op.staged[0] ? std::snprintf(line, sizeof line, "R\t%s\t%s\n", op.staged, op.path)
                             : std::snprintf(line, sizeof line, "D\t%s\n", op.path);
        ok = n > 0 && static_cast<std::size_t>(n) < sizeof line &&
             file::WriteAt(handle, at, line, static_cast<std::uint32_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
    const char* folders_end = pending_folders_.Chars() + pending_folders_.Size();
    for (const char* f = pending_folders_.Chars(); ok && f && f < folders_end; f += std::strlen(f) + 1) {
        char line[kPathSize + 4];
        int n = std::snprintf(line, sizeof line, "F\t%s\n", f);
        ok = n > 0 && static_cast<std::size_t>(n) < sizeof line &&
             file::WriteAt(handle, at, line, static_cast<std::uint32_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
    ok = file::Flush(handle) && ok;
    ok = file::CloseChecked(handle) && ok;
    ok = ok && file::RenameReplacing(staged, file);
    if (!ok)
        (void)file::Remove(staged);  // the old list stays
    // After a failure the flag stays set, so that a later call tries again.
    pending_changed_ = !ok;
    return ok;
}

// Tries the operations in order and keeps only those that are still busy, for a later run. Others
// leave the list whether done or failed, and a failure makes the result false. The file on disk
// changes only with the next SavePending.
bool Disk::CarryOutPending()
{
    bool all_ok = true;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pending_count_; ++i) {
        // A copy, because kept entries are written back into the front of the same array.
        PendingOperation op = pending_[i];
        bool done;
        if (op.staged[0])
            done = file::RenameReplacing(op.staged, op.path);
        else
            done = file::Remove(op.path) || file::LastError() == FileError::kMissing;
        if (!done && op.staged[0] && file::LastError() == FileError::kMissing) {
            // The staged copy is gone: nothing left to do for this entry.
            done = true;
        }
        // Marks the list for saving when an entry is done; an entry that stays busy alone gives no
        // reason to rewrite the file.
        pending_changed_ = pending_changed_ || done;
        if (!done && file::LastError() == FileError::kBusy) {
            pending_[kept++] = op;
            continue;
        }
        if (!done) {
            all_ok = false;
            pending_changed_ = true;
        }
    }
    pending_count_ = kept;
    return all_ok;
}

}  // namespace tsl::setup
