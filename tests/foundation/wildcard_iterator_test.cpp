// Wildcard iteration over real directory trees and over a directory source
// of the test's own.
#include "foundation/wildcard_iterator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/path.h"
#include "foundation/strings.h"
#include "tests/foundation/failing_allocator.h"
#include "tests/support/recording_tracker.h"
#include "tests/support/temp_dir.h"

namespace tsl {
namespace {

// Drives WildcardIterator::Create and Next and compares what they hand out, item by item, with
// tables of expected paths, bits and depths. Iterate runs one pattern to its end and gathers the
// result in an Outcome; the fixture's tests use it on a small tree that SetUp writes to disk.
// MemorySource stands in for the file system where a test has to count open listings and
// references or step in while a folder is being read. Those tests mostly call Next themselves, so
// that they can stop, cancel or let go of the iterator midway.
constexpr unsigned kFile = kIterateFound | kIterateMatches;  // a matching file
constexpr unsigned kDir = kIterateFound | kIterateDirectory;
// The bits of a folder that is entered right after it is reported: its own entries come before the
// next folder beside it.
constexpr unsigned kDescended = kDir | kIterateDescends;
// Marks the last item of one folder's listing, not of the whole run. In the deep pattern test
// d/Sub0/h.c carries it although d/sub1 still follows.
constexpr unsigned kLast = kIterateLast;

struct Item {
    std::string path;  // below the root
    unsigned bits;
    int depth;
    // Compares path, bits and depth together, so one EXPECT_EQ on two vectors checks order, flags
    // and nesting at once.
    bool operator==(const Item&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print an Item when a
// comparison fails.
void PrintTo(const Item& item, std::ostream* out)
{
    *out << "{" << item.path << ", " << item.bits << ", " << item.depth << "}";
}

// No items can mean that Create gave no iterator or that nothing matched; create_bits tells the
// two apart.
struct Outcome {
    unsigned create_bits = 0;
    std::string pattern;  // as Create gave it back
    std::vector<Item> items;
};

// Runs `pattern` until Next returns 0. Without a source the iterator walks the real directories;
// `root` only shortens the reported paths and has no influence on the walk.
Outcome Iterate(const std::string& root, const std::string& pattern, unsigned flags,
            DirectorySource* source = nullptr, const std::atomic<int>* stop = nullptr)
{
    Outcome run;
    Ref<WildcardIterator> iterator;
    // Starts as an empty string so that it can be copied into run.pattern even if Create writes
    // nothing to it.
    char absolute[kPathSize] = "";
    run.create_bits = WildcardIterator::Create(source, flags, pattern.c_str(), absolute,
                                               sizeof absolute, nullptr, nullptr, &iterator);
    run.pattern = absolute;
    if (!iterator)
        return run;
    char path[kPathSize];
    // No expected item has depth -1, so a Next that left the depth unset would show up in the
    // comparison.
    int depth = -1;
    while (unsigned bits = iterator->Next(stop, &depth, path, sizeof path, nullptr)) {
        std::string p = path;
        // With root "/m" the path "/m/x.c" becomes "x.c". The slash is part of the comparison, so
        // "/mx/a" would stay whole, and a path outside the root fails against the expected
        // relative one.
        if (p.compare(0, root.size() + 1, root + "/") == 0)
            p = p.substr(root.size() + 1);
        run.items.push_back({p, bits, depth});
    }
    return run;
}

class WildcardIteratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The names mix upper and lower case to show the sort order, and A.txt and a.txt must be
        // two files, which takes a case-sensitive file system. c.log is there to be left out by
        // "*.txt".
        for (const char* name : {"B.txt", "a.txt", "A.txt", "c.log", "z/in.txt"})
            dir_.WriteFile(name, "x");
        for (const char* name : {"d/b.c", "d/a.c", "d/x.h", "d/sub2/e.c", "d/sub1/c.c",
                                 "d/sub1/g.h", "d/sub1/deep/f.c", "d/Sub0/h.c"})
            dir_.WriteFile(name, "int x;");
        // create_directory makes a single level, so this has to come after the files that bring d
        // into being.
        std::filesystem::create_directory(dir_ / "d/empty");
    }
    test::TempDir dir_;
};

TEST_F(WildcardIteratorTest, FilesInNameOrderThenFolders)
{
    struct Case {
        unsigned flags;
        std::vector<Item> expected;
    };
    // Names sort without regard to case, with A.txt before a.txt. Keeping directories adds d and z
    // although "*.txt" does not match them, hence no kIterateMatches in their bits, and moves
    // kLast from B.txt to z. When a further flag filters the folders out again, B.txt goes without
    // kLast even though nothing follows it.
    const Case cases[] = {
        {0, {{"A.txt", kFile, 0}, {"a.txt", kFile, 0}, {"B.txt", kFile | kLast, 0}}},
        {kIterateKeepDirectories,
         {{"A.txt", kFile, 0},
          {"a.txt", kFile, 0},
          {"B.txt", kFile, 0},
          {"d", kDir, 0},
          {"z", kDir | kLast, 0}}},
        {kIterateKeepDirectories | kIterateFilesOnly,
         {{"A.txt", kFile, 0}, {"a.txt", kFile, 0}, {"B.txt", kFile, 0}}},
        {kIterateKeepDirectories | kIterateMatchesOnly,
         {{"A.txt", kFile, 0}, {"a.txt", kFile, 0}, {"B.txt", kFile, 0}}},
    };
    for (const Case& c : cases) {
        Outcome run = Iterate(dir_.Path(), dir_ / "*.txt", c.flags);
        EXPECT_EQ(run.create_bits, kIterateAccepted | kIterateWildcards) << c.flags;
        EXPECT_EQ(run.items, c.expected) << "flags " << c.flags;
    }
}

TEST_F(WildcardIteratorTest, DeepPatternGoesFolderByFolder)
{
    struct Case {
        unsigned flags;
        std::vector<Item> expected;
    };
    // The full list without its folder rows, with the bits unchanged. d/b.c therefore has no
    // kLast, as folders come after it in the listing of d.
    const std::vector<Item> files_only = {
        {"d/a.c", kFile, 0},          {"d/b.c", kFile, 0},
        {"d/Sub0/h.c", kFile | kLast, 1}, {"d/sub1/c.c", kFile, 1},
        {"d/sub1/deep/f.c", kFile | kLast, 2}, {"d/sub2/e.c", kFile | kLast, 1},
    };
    // d/empty is reported as descended though nothing follows from it: the bit says that the
    // folder is entered, not that it holds a match.
    const Case cases[] = {
        {0,
         {{"d/a.c", kFile, 0},
          {"d/b.c", kFile, 0},
          {"d/empty", kDescended, 0},
          {"d/Sub0", kDescended, 0},
          {"d/Sub0/h.c", kFile | kLast, 1},
          {"d/sub1", kDescended, 0},
          {"d/sub1/c.c", kFile, 1},
          {"d/sub1/deep", kDescended | kLast, 1},
          {"d/sub1/deep/f.c", kFile | kLast, 2},
          {"d/sub2", kDescended | kLast, 0},
          {"d/sub2/e.c", kFile | kLast, 1}}},
        {kIterateMatchesOnly, files_only},
        {kIterateFilesOnly, files_only},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Iterate(dir_.Path(), dir_ / "d/**/*.c", c.flags).items, c.expected)
            << "flags " << c.flags;

    // A wildcard in a directory part: only folders that can hold matches are
    // descended.
    EXPECT_EQ(Iterate(dir_.Path(), dir_ / "d/sub?/*.c", kIterateMatchesOnly).items,
              (std::vector<Item>{{"d/sub1/c.c", kFile | kLast, 1}, {"d/sub2/e.c", kFile | kLast, 1}}));
}

TEST_F(WildcardIteratorTest, PatternsWithoutWildcardsNameOneEntry)
{
    struct Case {
        const char* pattern;
        unsigned flags;
        unsigned create_bits;
        std::vector<Item> expected;
    };
    const unsigned accepted = kIterateAccepted;
    const Case cases[] = {
        {"a.txt", 0, accepted, {{"a.txt", kFile | kLast, 0}}},
        {"missing.txt", 0, accepted, {}},
        {"z", 0, accepted, {{"z", kFile | kIterateDirectory | kLast, 0}}},
        {"z", kIterateFilesOnly, accepted, {}},
        {"z", kIterateDirectoryContents,
         accepted | kIterateWildcards | kIterateDirectoryExpanded,
         {{"z/in.txt", kFile | kLast, 0}}},
        {"a.txt", kIterateDirectoryContents, accepted, {{"a.txt", kFile | kLast, 0}}},
    };
    for (const Case& c : cases) {
        Outcome run = Iterate(dir_.Path(), dir_ / c.pattern, c.flags);
        EXPECT_EQ(run.create_bits, c.create_bits) << c.pattern;
        EXPECT_EQ(run.items, c.expected) << c.pattern << " flags " << c.flags;
    }
    EXPECT_EQ(Iterate(dir_.Path(), dir_ / "z", kIterateDirectoryContents).pattern, dir_ / "z/*");
}

TEST_F(WildcardIteratorTest, CreateReportsThePatternAndItsFixedPart)
{
    struct Case {
        std::string pattern;
        std::string absolute;
        std::size_t fixed_length;  // after the root
        std::size_t wildcard;  // after the root
    };
    // The temporary directory's path can have any length, so the table holds offsets that start at
    // the slash after it.
    const std::size_t n = dir_.Path().size();
    // The fixed part runs through the last slash before the first wildcard. For "/d/su?1/x" that
    // is "/d/", 3 characters, while the "?" stands at offset 5. In the second case the offsets
    // belong to the shortened path, and d/x need not exist for Create to accept it.
    const Case cases[] = {
        {dir_ / "d/**/*.c", dir_ / "d/**/*.c", 3, 3},
        {dir_ / "d/./sub1/../x/*.c", dir_ / "d/x/*.c", 5, 5},
        {dir_ / "d/su?1/x", dir_ / "d/su?1/x", 3, 5},
        {dir_ / "d/x.c", dir_ / "d/x.c", 3, 6},  // no wildcard: the length
    };
    for (const Case& c : cases) {
        char absolute[kPathSize];
        std::size_t fixed = 0, wildcard = 0;
        Ref<WildcardIterator> iterator;
        EXPECT_NE(WildcardIterator::Create(nullptr, 0, c.pattern.c_str(), absolute, sizeof absolute,
                                           &fixed, &wildcard, &iterator) &
                      kIterateAccepted,
                  0u);
        EXPECT_EQ(absolute, c.absolute);
        EXPECT_EQ(fixed, n + c.fixed_length) << c.pattern;
        EXPECT_EQ(wildcard, n + c.wildcard) << c.pattern;
    }
    // A pattern that cannot be made absolute is refused.
    Ref<WildcardIterator> iterator;
    // One slash and kPathSize letters make kPathSize + 1 characters, more than a buffer of
    // kPathSize can hold.
    std::string too_long = "/" + std::string(kPathSize, 'a');
    EXPECT_EQ(WildcardIterator::Create(nullptr, 0, too_long.c_str(), nullptr, 0, nullptr, nullptr,
                                       &iterator),
              0u);
    EXPECT_FALSE(iterator);
}

// A directory tree held in memory, which counts its open listings and can
// run a hook for every entry it hands out.
class MemorySource final : public Object<DirectorySource> {
public:
    // The size is the length of the name, which lets a test tell whose data Next handed out: "a.c"
    // gives 3.
    void Add(const std::string& directory, const std::string& name, bool is_directory)
    {
        DirectoryEntry entry{};
        BoundedCopy(entry.name, sizeof entry.name, name.c_str());
        entry.directory = is_directory;
        entry.size = name.size();
        dirs_[directory].push_back(entry);
    }

    bool MakeAbsolute(const char* path, char* output, std::size_t size) override
    {
        return MakeAbsolutePath("/m", path, output, size);
    }
    // Returns 0 for an unknown or empty folder, and then `open` is not raised, so no EndListing is
    // due. Other handles are the index in listings_ plus one; listings are not removed, so a
    // handle is not given out twice.
    std::uint32_t FindFirst(const char* directory, DirectoryEntry* entry) override
    {
        auto found = dirs_.find(directory);
        if (found == dirs_.end() || found->second.empty())
            return 0;
        listings_.push_back({&found->second, 0});
        ++open;
        const std::uint32_t handle = static_cast<std::uint32_t>(listings_.size());
        // Takes the first entry through FindNext so that the hook runs for it as well. It cannot
        // fail here, because empty folders have already been turned away.
        FindNext(handle, entry);
        return handle;
    }
    bool FindNext(std::uint32_t handle, DirectoryEntry* entry) override
    {
        Listing& listing = listings_.at(handle - 1);
        if (listing.next == listing.entries->size())
            return false;
        *entry = (*listing.entries)[listing.next++];
        // Runs once the entry is filled in, so a hook that cancels does so in the middle of a
        // listing.
        if (on_entry)
            on_entry();
        return true;
    }
    // Only the balance counts: a listing left open or ended twice leaves `open` at something other
    // than 0.
    void EndListing(std::uint32_t) override { --open; }
    bool FileInformation(const char*, DirectoryEntry*) override { return false; }

    int open = 0;
    std::function<void()> on_entry;

private:
    struct Listing {
        // Points into dirs_. Map nodes stay where they are when other folders are added, so the
        // pointer remains valid.
        const std::vector<DirectoryEntry>* entries;
        std::size_t next;
    };
    std::map<std::string, std::vector<DirectoryEntry>> dirs_;
    std::vector<Listing> listings_;
};

TEST(WildcardIteratorSourceTest, DotEntriesAndOverlongPathsArePassedOver)
{
    auto source = MakeRef<MemorySource>();
    source->Add("/m", ".", true);
    source->Add("/m", "..", true);
    source->Add("/m", "x.c", false);
    source->Add("/m", std::string(kPathSize - 4, 'n'), false);  // "/m/" and these: the longest path
    source->Add("/m", std::string(kPathSize - 3, 'o'), false);
    Outcome run = Iterate("/m", "*", 0, source.Get());
    EXPECT_EQ(run.pattern, "/m/*");
    // Has to be an ASSERT, as the next lines index both items.
    ASSERT_EQ(run.items.size(), 2u);
    EXPECT_EQ(run.items[0].path, std::string(kPathSize - 4, 'n'));
    EXPECT_EQ(run.items[1].path, "x.c");
    EXPECT_EQ(source->open, 0);
    // The iterator gave its reference back when it ended.
    EXPECT_EQ(source->RefCount(), 1u);
}

// However the iteration ends, Next must keep returning 0, every listing must be closed and the
// source released, all while the test still holds the iterator.
TEST(WildcardIteratorSourceTest, StopCancellationAndLowMemoryEndTheIteration)
{
    enum class Ending { kStopFlag, kCancelInListing, kNameMemory, kRecordMemory };
    struct Case {
        Ending ending;
        const char* low_memory;  // expected report, or null
    };
    const Case cases[] = {
        {Ending::kStopFlag, nullptr},
        {Ending::kCancelInListing, nullptr},
        {Ending::kNameMemory, "editor\\iterate 156"},
        // The first name buffer (3000 bytes) fits, the first record block does not.
        {Ending::kRecordMemory, "editor\\iterate 151"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ending));
        auto source = MakeRef<MemorySource>();
        for (const char* name : {"a.c", "b.c", "c.c"})
            source->Add("/m", name, false);
        source->Add("/m", "s", true);
        for (const char* name : {"d.c", "e.c"})
            source->Add("/m/s", name, false);

        test::RecordingTracker tracker;
        ScopedTracker scope(&tracker);
        std::atomic<int> stop{0};
        Ref<WildcardIterator> iterator;
        ASSERT_NE(WildcardIterator::Create(source.Get(), 0, "**/*.c", nullptr, 0, nullptr, nullptr,
                                           &iterator),
                  0u);
        char path[kPathSize];
        int depth;
        if (c.ending == Ending::kStopFlag) {
            ASSERT_NE(iterator->Next(&stop, &depth, path, sizeof path, nullptr), 0u);
            EXPECT_STREQ(path, "/m/a.c");
            stop = 1;
            EXPECT_EQ(iterator->Next(&stop, &depth, path, sizeof path, nullptr), 0u);
            stop = 0;  // ended for good
        } else if (c.ending == Ending::kCancelInListing) {
            int entries = 0;
            source->on_entry = [&] {
                // a.c gets through and b.c sets off the cancellation. Next returns 0 without
                // giving a.c, since a folder is read and sorted before its first item goes out.
                if (++entries == 2)
                    tracker.Fail();
            };
            EXPECT_EQ(iterator->Next(&stop, &depth, path, sizeof path, nullptr), 0u);
            // With the failure cleared, the 0 from the next call can only come from the iterator
            // having ended.
            tracker.ClearFailure();
        } else {
            // A limit of 1 refuses even the name buffer, 3500 lets its 3000 bytes pass. The object
            // lives for this block only, so the later Next has memory again and must still return
            // 0.
            test::FailNothrowAllocations fail(c.ending == Ending::kNameMemory ? 1 : 3500);
            EXPECT_EQ(iterator->Next(&stop, &depth, path, sizeof path, nullptr), 0u);
        }
        EXPECT_EQ(iterator->Next(&stop, &depth, path, sizeof path, nullptr), 0u);
        EXPECT_EQ(source->open, 0);
        EXPECT_EQ(source->RefCount(), 1u);
        if (c.low_memory)
            EXPECT_EQ(tracker.low_memory, std::vector<std::string>{c.low_memory});
        else
            EXPECT_TRUE(tracker.low_memory.empty());
    }
}

TEST(WildcardIteratorSourceTest, ReleasingEarlyGivesTheSourceBack)
{
    auto source = MakeRef<MemorySource>();
    source->Add("/m", "s", true);
    for (const char* name : {"a.c", "bb.c", "c.c"})
        source->Add("/m/s", name, false);
    {
        Ref<WildcardIterator> iterator;
        WildcardIterator::Create(source.Get(), 0, "/m/**/*.c", nullptr, 0, nullptr, nullptr,
                                 &iterator);
        char path[kPathSize];
        int depth = -1;
        DirectoryEntry entry{};
        ASSERT_NE(iterator->Next(nullptr, &depth, path, sizeof path, &entry), 0u);
        EXPECT_STREQ(path, "/m/s");
        EXPECT_STREQ(entry.name, "s");
        EXPECT_TRUE(entry.directory);
        ASSERT_NE(iterator->Next(nullptr, &depth, path, sizeof path, &entry), 0u);
        EXPECT_STREQ(path, "/m/s/a.c");
        EXPECT_EQ(depth, 1);
        EXPECT_EQ(entry.size, 3u);
        // "/m/s/bb.c" does not fit 9 bytes and is passed over, "/m/s/c.c" does.
        ASSERT_NE(iterator->Next(nullptr, &depth, path, 9, &entry), 0u);
        EXPECT_STREQ(path, "/m/s/c.c");
        // The iteration has not reached its end, so the iterator still holds its reference beside
        // the test's own. Leaving the block must drop it and close the listings.
        EXPECT_EQ(source->RefCount(), 2u);
    }
    EXPECT_EQ(source->RefCount(), 1u);
    EXPECT_EQ(source->open, 0);
}

}  // namespace
}  // namespace tsl
