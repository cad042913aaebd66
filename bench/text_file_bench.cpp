// Loading and saving documents, each measured against a plain baseline in
// the same run and reported as a ratio:
//   Load          - a file into a document, against read() into anonymous
//                   memory in large chunks plus a line-feed count; and the
//                   resident memory the document adds.
//   SaveNew       - a new file, against write() + fsync of the same bytes.
//   SaveDefault   - over a file with one name, as a save does by default:
//                   through ".sav", against write() + fsync + rename.
//   SaveInPlace   - over a file with a second hard link (so in place),
//                   keeping the old bytes in a safety copy until the new
//                   ones are flushed, against write() + fsync.
//   SaveTemporary - through ".sav" with PreserveFileLinks off, against
//                   write() + fsync + rename.
//   SaveBackup    - an in-place save with a ".bak" copy, against a
//                   read()/write() copy with fsync (what cp and sync do)
//                   plus write() + fsync.
//   OpenPattern   - 10000 small files matched by one pattern, each made a
//                   document (what "OpenFile" with a pattern and its queued
//                   opens do), against readdir + sort + open/read/close.
// The size is TSL_BENCH_MIB mebibytes (default 1024) in a folder under
// TMPDIR (default /tmp). Run: build/bench/text_file_bench
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>

#include <algorithm>

#include "bench/bench_support.h"
#include "config/config_store.h"
#include "editor/text_file.h"
#include "foundation/strings.h"
#include "foundation/wildcard_iterator.h"

namespace tsl {
namespace {

using bench::Clock;
using bench::Seconds;
// Being 64 bits wide, it keeps products such as 8192 * kMiB (8 GiB) from overflowing.
constexpr std::uint64_t kMiB = 1024 * 1024;

// The file size in bytes: an unset variable gives 1024 MiB, a text that does not start with a
// number gives 0.
std::uint64_t Size()
{
    const char* mib = std::getenv("TSL_BENCH_MIB");
    return (mib ? std::strtoull(mib, nullptr, 10) : 1024) * kMiB;
}

// Finds the VmRSS line, skips its 6-character label and lets strtod pass the blanks and stop at
// the unit. The kernel gives KiB, hence the factor 1024. Without such a line the result is 0.
double ResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) * 1024.0;
    }
    return 0;
}

// A folder with the test file, removed at the end.
struct Workspace {
    Workspace()
    {
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp ? tmp : "/tmp") + "/tsl-bench-XXXXXX";
        // mkdtemp replaces the X's inside the string itself. On failure the folder name becomes
        // empty, which tells the destructor that there is nothing to remove.
        if (!mkdtemp(folder.data()))
            folder.clear();
        file = folder + "/big.txt";
    }
    ~Workspace()
    {
        if (!folder.empty())
            std::system(("rm -rf '" + folder + "'").c_str());
    }
    // Lines of 1 to 100 bytes.
    bool MakeFile(std::uint64_t size) const
    {
        // One chunk of 8 MiB is made up once and written repeatedly, so the file's length is the
        // size rounded up to whole chunks: 1024 MiB takes 128 of them, 10 MiB would become 16.
        std::vector<char> chunk(8 * kMiB);
        std::uint64_t state = 12345;
        // Starting at 0 makes the first byte of the chunk a line feed. It ends the unfinished line
        // of the chunk written before it, so no line grows past 100 bytes at a seam.
        std::size_t next_line = 0;
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            // A linear congruential step that wraps modulo 2^64. With the fixed seed every run
            // gets the same bytes.
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            // The top five bits give 0 to 31, so the filler runs from 97 ('a') to 128 and never
            // holds a line feed by chance.
            chunk[i] = i == next_line ? '\n' : static_cast<char>('a' + (state >> 59));
            // Leaves 0 to 99 filler bytes before the next line feed. After one at 0, a remainder
            // of 4 puts the next at 5: four bytes and the line feed, a line of 5.
            if (i == next_line)
                next_line = i + 1 + (state >> 33) % 100;
        }
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        bool ok = true;
        for (std::uint64_t done = 0; ok && done < size; done += chunk.size())
            ok = write(fd, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
        // fsync stands first so that it runs even after a failed write. It also gets the new
        // file's data written out before any timing starts.
        ok = fsync(fd) == 0 && ok;
        close(fd);
        return ok;
    }
    std::string folder;
    std::string file;
};

// Plain writes of the document's bytes, then fsync (and a rename).
double WriteBaseline(Document* document, const std::string& path, bool rename_after)
{
    // Allocated and zeroed before the clock starts, so the baseline does not pay for fresh memory.
    std::vector<char> buffer(16 * kMiB);
    EditText* text = document->Text();
    std::uint64_t size = text->Size();
    std::string target = rename_after ? path + ".tmp" : path;
    Clock::time_point start = Clock::now();
    int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (std::uint64_t offset = 0; offset < size;) {
        std::uint64_t count = std::min<std::uint64_t>(buffer.size(), size - offset);
        // Fetching the bytes from the document is part of the baseline time, as a save has to get
        // them too.
        text->Read(offset, buffer.data(), count);
        if (write(fd, buffer.data(), count) != static_cast<ssize_t>(count))
            break;
        offset += count;
    }
    // The flush comes before the rename, so the final name is given only after the data was
    // flushed, and both are inside the measured time.
    fsync(fd);
    close(fd);
    if (rename_after)
        rename(target.c_str(), path.c_str());
    return Seconds(start);
}

// Times a copy through a 1 MiB buffer including the final fsync. The loop ends at the end of the
// file (0) or on a read error (-1).
double CopyBaseline(const std::string& from, const std::string& to)
{
    std::vector<char> buffer(kMiB);
    Clock::time_point start = Clock::now();
    int in = open(from.c_str(), O_RDONLY);
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t n;
    while ((n = read(in, buffer.data(), buffer.size())) > 0)
        if (write(out, buffer.data(), static_cast<std::size_t>(n)) != n)
            break;
    fsync(out);
    close(in);
    close(out);
    return Seconds(start);
}

// Each iteration first measures the floor, then the load of the same file. The floor's line-feed
// count also serves to check the loaded document.
void BM_Load(benchmark::State& state)
{
    Workspace space;
    std::uint64_t size = Size();
    if (!space.MakeFile(size)) {
        state.SkipWithError("cannot make the file");
        return;
    }
    Ref<ConfigStore> config = ConfigStore::MakeMemory();
    for (auto _ : state) {
        // The floor: large reads into anonymous memory and a line-feed count.
        double floor;
        std::size_t line_feeds = 0;
        {
            // The vector is zeroed before the clock starts, so its page faults are not part of the
            // floor. The enclosing block frees it before ResidentBytes() is read; otherwise its
            // memory would distort the growth put down to the document.
            std::vector<char> memory(size);
            Clock::time_point start = Clock::now();
            int fd = open(space.file.c_str(), O_RDONLY);
            std::uint64_t done = 0;
            ssize_t n;
            // read() may return less than asked for, so the position advances by what came, at
            // most 64 MiB at a time.
            while (done < size && (n = read(fd, memory.data() + done, std::min<std::uint64_t>(64 * kMiB, size - done))) > 0) {
                line_feeds += CountByte(memory.data() + done, static_cast<std::size_t>(n), '\n');
                done += static_cast<std::uint64_t>(n);
            }
            close(fd);
            floor = Seconds(start);
        }
        double before = ResidentBytes();
        Clock::time_point start = Clock::now();
        Ref<Document> document = CreateDocument(config.Get(), space.file.c_str());
        double load = Seconds(start);
        double rss = ResidentBytes() - before;
        // A text has one line more than it has line feeds: "a\nb" has one line feed and two lines.
        // The count is asked for after the load time is taken, so its cost is not included.
        if (!document || !document->Text() || document->Text()->LineCount().Get() != line_feeds + 1) {
            state.SkipWithError("load failed");
            return;
        }
        // Hands the library the load time alone; the floor and the checks stay out of the reported
        // time.
        state.SetIterationTime(load);
        state.counters["load_s"] = load;
        state.counters["floor_s"] = floor;
        state.counters["ratio_vs_floor"] = load / floor;  // target <= 1.0, aim 0.7
        state.counters["rss_growth_MiB"] = rss / kMiB;
        // The size plus 5 percent plus 32 MiB, for 1024 MiB 1107.2. It is reported beside the
        // growth for comparison; nothing here fails when it is exceeded.
        state.counters["rss_limit_MiB"] = (1.05 * static_cast<double>(size) + 32.0 * kMiB) / kMiB;
    }
}
BENCHMARK(BM_Load)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

enum class Road { kNew, kDefault, kInPlace, kTemporary, kBackup };

void Save(benchmark::State& state, Road road)
{
    Workspace space;
    std::uint64_t size = Size();
    if (!space.MakeFile(size)) {
        state.SkipWithError("cannot make the file");
        return;
    }
    // A second name keeps a save in place.
    if ((road == Road::kInPlace || road == Road::kBackup) &&
        link(space.file.c_str(), (space.folder + "/second-name.txt").c_str()) != 0) {
        state.SkipWithError("cannot link the file");
        return;
    }
    Ref<ConfigStore> config = ConfigStore::MakeMemory();
    Ref<Document> document = CreateDocument(config.Get(), space.file.c_str());
    if (!document || !document->Text()) {
        state.SkipWithError("load failed");
        return;
    }
    document->preserve_links = road != Road::kTemporary;
    std::string target = road == Road::kNew ? space.folder + "/new.txt" : space.file;
    std::string baseline_target = space.folder + "/baseline.txt";
    for (auto _ : state) {
        double baseline =
            WriteBaseline(document.Get(), baseline_target, road == Road::kTemporary || road == Road::kDefault);
        unlink(baseline_target.c_str());
        if (road == Road::kBackup) {
            baseline += CopyBaseline(space.file, baseline_target);
            unlink(baseline_target.c_str());
        }
        Clock::time_point start = Clock::now();
        bool ok = WriteDocument(document.Get(), target.c_str(), road == Road::kBackup);
        double save = Seconds(start);
        if (!ok) {
            state.SkipWithError("save failed");
            return;
        }
        // Targets: 1.3, in place with its safety copy 2.5, with a backup
        // (against copy + write) 1.3.
        state.counters["ratio_vs_baseline"] = save / baseline;
        state.SetIterationTime(save);
        state.counters["save_s"] = save;
        state.counters["baseline_s"] = baseline;
    }
}

void BM_SaveNew(benchmark::State& state) { Save(state, Road::kNew); }
void BM_SaveDefault(benchmark::State& state) { Save(state, Road::kDefault); }
void BM_SaveInPlace(benchmark::State& state) { Save(state, Road::kInPlace); }
void BM_SaveTemporary(benchmark::State& state) { Save(state, Road::kTemporary); }
void BM_SaveBackup(benchmark::State& state) { Save(state, Road::kBackup); }
BENCHMARK(BM_SaveNew)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDefault)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveInPlace)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveTemporary)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveBackup)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenPattern(benchmark::State& state)
{
    // MakeFile() is not called here: its big.txt would match "*.txt" too and make the count 10001.
    Workspace space;
    constexpr int kFiles = 10000;
    std::string line(100, 'x');
    line += "\n";
    for (int i = 0; i < kFiles; ++i) {
        std::string name = space.folder + "/f" + std::to_string(i) + ".txt";
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            state.SkipWithError("cannot make the files");
            return;
        }
        close(fd);
    }
    Ref<ConfigStore> config = ConfigStore::MakeMemory();
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        std::vector<std::string> names;
        DIR* dir = opendir(space.folder.c_str());
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            // The length test keeps compare() from starting before the name's beginning and drops
            // "." and "..".
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
                names.push_back(space.folder + "/" + name);
        }
        closedir(dir);
        std::sort(names.begin(), names.end());
        // Larger than the 101 bytes of a file, so one read() takes it whole.
        char buffer[4096];
        for (const std::string& name : names) {
            int fd = open(name.c_str(), O_RDONLY);
            if (read(fd, buffer, sizeof buffer) < 0)
                break;
            close(fd);
        }
        double baseline = Seconds(start);

        start = Clock::now();
        std::vector<Ref<Document>> documents;
        Ref<WildcardIterator> iterator;
        std::string pattern = space.folder + "/*.txt";
        // No result is checked here: without an iterator the loop below does not run, and the
        // count check then fails with 0 documents.
        WildcardIterator::Create(nullptr, kIterateFilesOnly | kIterateMatchesOnly, pattern.c_str(), nullptr, 0,
                                 nullptr, nullptr, &iterator);
        char match[kPathSize];
        while (iterator && iterator->Next(nullptr, nullptr, match, sizeof match, nullptr))
            documents.push_back(CreateDocument(config.Get(), match));
        // From here to the end of the loop body this name hides the function open(), so a call to
        // it added below would not compile.
        double open = Seconds(start);
        if (documents.size() != kFiles) {
            state.SkipWithError("not every file opened");
            return;
        }
        state.SetIterationTime(open);
        state.counters["open_s"] = open;
        state.counters["baseline_s"] = baseline;
        state.counters["ratio_vs_baseline"] = open / baseline;  // target <= 3
        // Dropping the documents is timed apart from opening them and enters neither the iteration
        // time nor the ratio.
        start = Clock::now();
        documents.clear();
        state.counters["close_s"] = Seconds(start);
    }
}
BENCHMARK(BM_OpenPattern)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsl

// Defines main(), so it has to stand outside the namespaces.
BENCHMARK_MAIN();
