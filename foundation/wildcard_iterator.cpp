// Wildcard iteration over a directory source, and the file system's source.
//
// Pending entries sit on a stack; each directory's entries are sorted so that
// popping from the end gives its files in name order, then its
// subdirectories in name order. A subdirectory that can hold matches is
// listed when the entry after it is asked for, so its contents follow it.
#include "foundation/wildcard_iterator.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/path.h"
#include "foundation/progress.h"
#include "foundation/run_token.h"
#include "foundation/strings.h"

namespace tsl {

namespace {

// Directories this deep are not descended.
constexpr int kMaxDepth = 254;

constexpr const char kNameLowMemory[] = "editor\\iterate 156";
constexpr const char kRecordLowMemory[] = "editor\\iterate 151";

bool HasWildcard(const char* text) { return std::strpbrk(text, "*?") != nullptr; }

// The attributes are read through the full path. If that path does not fit or cannot be read, they
// are put together from what the listing gave: the directory flag, and a leading dot for hidden.
void ToDirectoryEntry(const FileEntry& from, const char* directory, DirectoryEntry* to)
{
    BoundedCopy(to->name, sizeof to->name, from.name);
    to->directory = from.directory;
    to->size = from.size;
    to->time = from.time;
    std::uint32_t attributes = 0;
    char full[kPathSize];
    if (JoinPath(directory, from.name, full, sizeof full) && file::Attributes(full, &attributes)) {
        to->attributes = attributes;
        return;
    }
    to->attributes = (from.directory ? std::uint32_t{kAttrDirectory} : 0u) |
                     (from.name[0] == '.' ? std::uint32_t{kAttrHidden} : 0u);
}

// A listing's handle is its slot index plus 1, which leaves 0 free to mean "no listing". A slot is
// in use exactly while its `search` is not 0.
class FileSystemSource final : public Object<DirectorySource> {
public:
    // Closes the searches of listings that were started but never ended.
    ~FileSystemSource() override
    {
        for (Listing& listing : listings_)
            if (listing.search != 0)
                file::EndSearch(listing.search);
    }

    bool MakeAbsolute(const char* path, char* output, std::size_t size) override
    {
        return MakeAbsolutePath(nullptr, path, output, size, DotRuns::kNames);
    }

    std::uint32_t FindFirst(const char* directory, DirectoryEntry* entry) override
    {
        std::uint32_t slot = 0;
        while (slot < kListings && listings_[slot].search != 0)
            ++slot;
        if (slot == kListings)
            return 0;
        Listing& listing = listings_[slot];
        // Checked before the search is opened, so there is nothing to close on this way out, and
        // the strcpy below is sure to fit.
        if (std::strlen(directory) >= sizeof listing.directory)
            return 0;
        listing.search = file::BeginSearch(directory);
        if (listing.search == 0)
            return 0;
        std::strcpy(listing.directory, directory);
        // The first entry is read the same way as the later ones. If there is none, the listing is
        // ended at once, which frees the slot, and the caller gets 0 with nothing to end.
        if (!FindNext(slot + 1, entry)) {
            EndListing(slot + 1);
            return 0;
        }
        return slot + 1;
    }

    bool FindNext(std::uint32_t handle, DirectoryEntry* entry) override
    {
        if (handle == 0 || handle > kListings || listings_[handle - 1].search == 0)
            return false;
        Listing& listing = listings_[handle - 1];
        FileEntry found;
        if (!file::NextEntry(listing.search, &found))
            return false;
        ToDirectoryEntry(found, listing.directory, entry);
        return true;
    }

    // Handles that are 0, out of range or already ended are ignored. Clearing `search` is what
    // makes the slot available to FindFirst again.
    void EndListing(std::uint32_t handle) override
    {
        if (handle == 0 || handle > kListings || listings_[handle - 1].search == 0)
            return;
        file::EndSearch(listings_[handle - 1].search);
        listings_[handle - 1].search = 0;
    }

    bool FileInformation(const char* path, DirectoryEntry* entry) override
    {
        FileEntry found;
        if (!file::LookUp(path, &found))
            return false;
        // ToDirectoryEntry joins directory and name again to read the attributes, so the path is
        // cut after its directory part here.
        PathParts parts;
        char directory[kPathSize] = "";
        if (SplitPath(path, &parts)) {
            std::memcpy(directory, path, parts.directory_end);
            directory[parts.directory_end] = '\0';
        }
        ToDirectoryEntry(found, directory, entry);
        return true;
    }

private:
    // An iterator has one listing open at a time; a few spare slots let a
    // caller share the source.
    static constexpr std::uint32_t kListings = 4;
    // The directory is kept beside the search because FindNext needs it to build each entry's full
    // path.
    struct Listing {
        SearchHandle search = 0;
        char directory[kPathSize] = {};
    };
    Listing listings_[kListings];
};

}  // namespace

// The result is null when memory runs out; Create tests for that before using it.
Ref<DirectorySource> MakeFileSystemSource()
{
    return Ref<DirectorySource>::Adopt(new (std::nothrow) FileSystemSource);
}

WildcardIterator::~WildcardIterator() { Finish(); }

unsigned WildcardIterator::Create(DirectorySource* source, unsigned flags, const char* pattern,
                                  char* output, std::size_t size, std::size_t* fixed_length,
                                  std::size_t* wildcard_position,
                                  Ref<WildcardIterator>* iterator)
{
    // Emptied first, so that a caller who passes an iterator already in use does not keep the old
    // one after a failure.
    if (iterator)
        iterator->Reset();
    if (!pattern)
        return 0;
    Ref<DirectorySource> held = source ? Ref<DirectorySource>::Share(source) : MakeFileSystemSource();
    Ref<WildcardIterator> it = Ref<WildcardIterator>::Adopt(new (std::nothrow) WildcardIterator);
    if (!held || !it) {
        progress::ReportLowMemory(kRecordLowMemory);
        return 0;
    }
    if (!held->MakeAbsolute(pattern, it->pattern_, sizeof it->pattern_))
        return 0;
    unsigned result = kIterateAccepted;
    if (HasWildcard(it->pattern_)) {
        result |= kIterateWildcards;
    } else if (flags & kIterateDirectoryContents) {
        // A name that is a file, or cannot be found, is left as it is. It becomes a single path,
        // which Next looks up directly without listing anything.
        DirectoryEntry entry;
        if (held->FileInformation(it->pattern_, &entry) && entry.directory &&
            JoinPath(it->pattern_, "*", it->pattern_, sizeof it->pattern_))
            result |= kIterateWildcards | kIterateDirectoryExpanded;
    }

    // Searched again because the step above may have added a "*". For "/d/a*b/c" the wildcard is
    // at 4 and the fixed part "/d/" has length 3; without a wildcard the fixed part ends after the
    // last slash.
    const char* first = std::strpbrk(it->pattern_, "*?");
    const std::size_t length = std::strlen(it->pattern_);
    const std::size_t wildcard = first ? static_cast<std::size_t>(first - it->pattern_) : length;
    std::size_t fixed = 0;
    for (std::size_t i = 0; i < wildcard; ++i)
        if (it->pattern_[i] == '/')
            fixed = i + 1;
    if (output) {
        if (length >= size)
            return 0;
        std::memcpy(output, it->pattern_, length + 1);
    }
    if (fixed_length)
        *fixed_length = fixed;
    if (wildcard_position)
        *wildcard_position = wildcard;

    it->source_ = std::move(held);
    it->flags_ = flags;
    it->single_ = (result & kIterateWildcards) == 0;
    it->fixed_length_ = fixed;
    // Listing starts in the fixed part's directory: "/d/" lists "/d", "/" itself.
    it->current_length_ = fixed > 1 ? fixed - 1 : fixed;
    std::memcpy(it->current_, it->pattern_, it->current_length_);
    it->current_[it->current_length_] = '\0';
    // Without `iterator` the call only examines the pattern, and the new object is released on
    // return.
    if (iterator)
        *iterator = std::move(it);
    return result;
}

// Relaxed order is enough, as the flag is only tested for non-zero and no other data is read on
// the strength of it.
bool WildcardIterator::Stopped(const std::atomic<int>* stop) const
{
    return (stop && stop->load(std::memory_order_relaxed) != 0) || progress::IsFailed();
}

// Releases the memory and the source as soon as the iteration ends, not when the iterator dies.
// source_ is null afterwards, so Next has to test done_ before anything else. A second call, as
// from the destructor, does no harm.
void WildcardIterator::Finish()
{
    done_ = true;
    records_.Reset();
    record_count_ = 0;
    names_.Reset();
    source_.Reset();
}

// The array starts at 128 records and doubles: 128, 256, 512. The new one is filled before the
// swap, so a failed allocation leaves the old records untouched.
bool WildcardIterator::PushRecord(const Record& record)
{
    if (record_count_ == records_.Count()) {
        std::size_t grown = record_count_ ? record_count_ * 2 : 128;
        HeapArray<Record> bigger;
        if (!bigger.Allocate(grown))
            return false;
        if (record_count_)
            std::memcpy(bigger.Get(), records_.Get(), record_count_ * sizeof(Record));
        records_.Swap(bigger);
    }
    records_[record_count_++] = record;
    return true;
}

bool WildcardIterator::PushName(const char* name, std::size_t length, std::uint32_t* offset)
{
    // Offsets are 32-bit.
    if (names_.Size() + length + 1 > UINT32_MAX || !names_.ReserveMore(length + 1, 3000))
        return false;
    *offset = static_cast<std::uint32_t>(names_.Size());
    // The second Append adds the NUL, one byte taken from an empty literal. SortDirectory and Next
    // rely on it.
    return names_.Append(name, length) && names_.Append("", 1);
}

// Sorts only the records from `first` on; those below still wait in directories further up. Files
// a and b with directories x and y are stored as y, x, b, a and so popped as a, b, x, y. The
// record at `first` is popped last and gets kIterateLast. With nothing added there is no such
// record, hence the early return.
void WildcardIterator::SortDirectory(std::size_t first)
{
    if (first == record_count_)
        return;
    const char* names = names_.Chars();
    // Popped from the end: files before directories, each in ascending name
    // order (letter case ignored, then exact bytes so the order is total).
    std::sort(records_.Get() + first, records_.Get() + record_count_, [names](const Record& a, const Record& b) {
        bool a_dir = (a.bits & kIterateDirectory) != 0;
        bool b_dir = (b.bits & kIterateDirectory) != 0;
        if (a_dir != b_dir)
            return a_dir;
        int order = CompareNoCase(names + a.offset, names + b.offset);
        if (order == 0)
            order = std::strcmp(names + a.offset, names + b.offset);
        return order > 0;
    });
    records_[first].bits |= kIterateLast;
}

// Lists the directory in current_ and pushes the entries worth keeping. False means stopped or out
// of memory, and Next then ends the whole iteration; an unreadable directory only adds nothing, so
// the walk goes on with its siblings.
bool WildcardIterator::Expand(const std::atomic<int>* stop, int depth)
{
    DirectoryEntry entry;
    const char* directory = current_length_ == 0 ? "/" : current_;
    std::uint32_t listing = source_->FindFirst(directory, &entry);
    if (listing == 0)
        return true;  // empty or unreadable: nothing to add
    const std::size_t first = record_count_;
    // Remembers where this directory's names begin, so that Next can drop them together. Depth
    // goes no higher than kMaxDepth, which fits both name_marks_ and the 8-bit depth of a record.
    name_marks_[depth] = static_cast<std::uint32_t>(names_.Size());
    // Index at which the names go: 3 for "/d", which still needs a slash, but 1 for "/", which
    // already ends in one. An empty current_ gives 1 as well.
    const std::size_t position =
        current_length_ > 0 && current_[current_length_ - 1] == '/' ? current_length_
                                                                    : current_length_ + 1;
    char full[kPathSize + 4];
    bool ok = true;
    // A `continue` in this loop goes to the condition at the bottom, so a skipped entry still
    // moves the listing on.
    do {
        // Lets a thread of higher priority (the user's input) run between entries.
        Yield();
        if (Stopped(stop)) {
            ok = false;
            break;
        }
        const std::size_t name_length = std::strlen(entry.name);
        // Descending into "." or ".." would list the same directories over again. Paths too long
        // for current_ are passed over here, which is why Next can copy names into it unchecked.
        if (name_length == 0 || std::strcmp(entry.name, ".") == 0 ||
            std::strcmp(entry.name, "..") == 0 || position + name_length >= kPathSize)
            continue;
        // Copying `position` bytes may take the NUL of current_ along; the slash written next
        // replaces it.
        std::memcpy(full, current_, position);
        full[position - 1] = '/';
        std::memcpy(full + position, entry.name, name_length + 1);
        const bool matches = MatchPath(pattern_, full);
        bool can_hold = false;
        if (entry.directory && depth < kMaxDepth) {
            std::memcpy(full + position + name_length, "/**", 4);
            can_hold = MatchPath(pattern_, full);
        }
        // A directory kept only because of kIterateKeepDirectories lacks kIterateDescends, so it
        // is reported but never listed.
        if (!matches && !can_hold && !(entry.directory && (flags_ & kIterateKeepDirectories)))
            continue;
        Record record{};
        record.size = entry.size;
        record.time = entry.time;
        record.attributes = entry.attributes;
        record.position = static_cast<std::uint16_t>(position);
        record.name_length = static_cast<std::uint16_t>(name_length);
        record.depth = static_cast<std::uint8_t>(depth);
        record.bits = static_cast<std::uint8_t>((matches ? kIterateMatches : 0) |
                                                (entry.directory ? kIterateDirectory : 0) |
                                                (can_hold ? kIterateDescends : 0));
        if (!PushName(entry.name, name_length, &record.offset)) {
            progress::ReportLowMemory(kNameLowMemory);
            ok = false;
            break;
        }
        if (!PushRecord(record)) {
            progress::ReportLowMemory(kRecordLowMemory);
            ok = false;
            break;
        }
    } while (source_->FindNext(listing, &entry));
    // Reached from each way out of the loop, so the source gets its listing back after a stop or a
    // failure too. Ending it here also means that no listing stays open while subdirectories are
    // walked.
    source_->EndListing(listing);
    if (!ok)
        return false;
    SortDirectory(first);
    return true;
}

unsigned WildcardIterator::Next(const std::atomic<int>* stop, int* depth, char* output,
                                std::size_t size, DirectoryEntry* entry)
{
    if (done_)
        return 0;
    // A pattern without wildcards gives at most one result. done_ is set first, so a failed
    // look-up ends the iteration just as a found entry does.
    if (single_) {
        done_ = true;
        DirectoryEntry found;
        const std::size_t length = std::strlen(pattern_);
        bool ok = !Stopped(stop) && source_->FileInformation(pattern_, &found) &&
                  !(found.directory && (flags_ & kIterateFilesOnly)) && output && length < size;
        unsigned bits = 0;
        if (ok) {
            std::memcpy(output, pattern_, length + 1);
            if (depth)
                *depth = 0;
            if (entry)
                *entry = found;
            bits = kIterateFound | kIterateMatches | kIterateLast |
                   (found.directory ? kIterateDirectory : 0);
        }
        Finish();
        return bits;
    }
    for (;;) {
        if (Stopped(stop)) {
            Finish();
            return 0;
        }
        // The directory taken last is listed only now, while current_ still holds its path. Its
        // entries go on top of the stack and so come before its remaining siblings.
        if (!started_ || expand_pending_) {
            int level = started_ ? pending_depth_ : 0;
            started_ = true;
            expand_pending_ = false;
            if (!Expand(stop, level)) {
                Finish();
                return 0;
            }
        }
        // Nothing is pending at any depth, and the directory just listed, if there was one, added
        // nothing.
        if (record_count_ == 0) {
            Finish();
            return 0;
        }
        const Record record = records_[--record_count_];
        // The part before `position` is still the parent's path, because deeper entries only wrote
        // behind it. After "/d/sub/x.c", a record with position 3 and name "z" gives "/d/z". The
        // name must be copied before its space in names_ is released below.
        std::memcpy(current_ + record.position, names_.Chars() + record.offset, record.name_length + 1u);
        // After a directory has been listed, this byte holds the NUL that ended its path.
        current_[record.position - 1] = '/';
        current_length_ = record.position + record.name_length;
        // The names of deeper directories are gone by now, so cutting back to the mark frees
        // exactly this directory's names. names_ thus holds only directories that still have
        // entries waiting.
        if (record.bits & kIterateLast)
            names_.SetSize(name_marks_[record.depth]);
        // Noted before the filters below, so a directory that is not reported itself is still
        // entered. When it is skipped, the next round of the loop lists it within the same call.
        if (record.bits & kIterateDescends) {
            expand_pending_ = true;
            pending_depth_ = record.depth + 1;
        }
        const bool directory = (record.bits & kIterateDirectory) != 0;
        if ((directory && (flags_ & kIterateFilesOnly)) ||
            (!(record.bits & kIterateMatches) && (flags_ & kIterateMatchesOnly)))
            continue;
        if (!output || current_length_ >= size)
            continue;
        std::memcpy(output, current_, current_length_ + 1);
        if (depth)
            *depth = record.depth;
        // Filled from the record, so the source is not asked again; the values are those of the
        // time of listing.
        if (entry) {
            std::memcpy(entry->name, current_ + record.position, record.name_length + 1u);
            entry->directory = directory;
            entry->size = record.size;
            entry->time = record.time;
            entry->attributes = record.attributes;
        }
        return kIterateFound | record.bits;
    }
}

}  // namespace tsl
