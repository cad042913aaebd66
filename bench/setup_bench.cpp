// Installer benchmark: `setup -y -r<root>` of a medium of 900 small files
// and 8 files of 16 MiB against `cp -a --reflink=never` of the same tree,
// and removal by the installed uninstaller against `rm -r` of a copy, in the
// same run; ratios as counters. The peak resident memory of setup is
// measured with the large files at 16 MiB and at 1 MiB: it should not grow
// with file size.
// Run: build/bench/setup_bench
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Run {
    double seconds;
    long max_rss_kib;
    int status;
};

// Runs a shell command as one process (the shell execs it) and measures it.
Run Measure(const std::string& command)
{
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {seconds, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

void WriteFile(const fs::path& path, std::size_t size, char fill)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    std::string chunk(1 << 16, fill);
    for (std::size_t done = 0; done < size; done += chunk.size())
        out.write(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), size - done)));
}

// A medium in `dir`: setup, setup.cfg, the licence and the product tree.
void MakeMedium(const fs::path& dir, std::size_t large_size)
{
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(TSL_BUILD_DIR "/programs/setup", dir / "setup");
    WriteFile(dir / "LICENSE", 100, 'l');
    std::string config = "SetupConfigVersion=3\nDescription=Bench\nInstall=1\nLicenseFile=LICENSE\n"
                         "TargetFolder=bench\n[ProgramFiles]\n";
    for (int i = 0; i < 900; ++i) {
        std::string name = "lib/d" + std::to_string(i % 30) + "/f" + std::to_string(i) + ".txt";
        WriteFile(dir / name, 512 + (i * 37) % 4096, 'a' + i % 26);
        config += name + "=\n";
    }
    for (int i = 0; i < 8; ++i) {
        std::string name = "data/big" + std::to_string(i);
        WriteFile(dir / name, large_size, 'b');
        config += name + "=\n";
    }
    std::ofstream(dir / "setup.cfg") << config;
}

void BM_SetupAgainstCopy(benchmark::State& state)
{
    fs::path base = fs::temp_directory_path() / ("setup_bench_" + std::to_string(getpid()));
    fs::path medium = base / "medium";
    MakeMedium(medium, 16u << 20);
    std::string env = "env -i HOME='" + (base / "home").string() + "' PATH=/usr/bin:/bin ";
    double setup_total = 0, copy_total = 0, remove_total = 0, rm_total = 0;
    long rss_large = 0;
    int iterations = 0;
    for (auto _ : state) {
        fs::remove_all(base / "root");
        fs::remove_all(base / "copy");
        Run copy = Measure("cp -a --reflink=never '" + medium.string() + "' '" + (base / "copy").string() + "'");
        Run setup = Measure(env + "'" + (medium / "setup").string() + "' -y -r '" + (base / "root").string() +
                            "' >/dev/null");
        Run remove = Measure(env + "'" + (base / "root/opt/bench/uninstal").string() + "' -y -r '" +
                             (base / "root").string() + "' >/dev/null");
        Run rm = Measure("rm -r '" + (base / "copy").string() + "'");
        if (setup.status != 0 || remove.status != 0 || copy.status != 0 || rm.status != 0) {
            state.SkipWithError("a command failed");
            break;
        }
        setup_total += setup.seconds;
        copy_total += copy.seconds;
        remove_total += remove.seconds;
        rm_total += rm.seconds;
        rss_large = std::max(rss_large, setup.max_rss_kib);
        ++iterations;
    }
    if (iterations == 0) {
        fs::remove_all(base);
        return;
    }
    MakeMedium(medium, 1u << 20);
    fs::remove_all(base / "root");
    Run small = Measure(env + "'" + (medium / "setup").string() + "' -y -r '" + (base / "root").string() +
                        "' >/dev/null");
    state.counters["setup_s"] = setup_total / iterations;
    state.counters["cp_s"] = copy_total / iterations;
    state.counters["setup_per_cp"] = setup_total / copy_total;
    state.counters["remove_s"] = remove_total / iterations;
    state.counters["rm_s"] = rm_total / iterations;
    state.counters["remove_per_rm"] = remove_total / rm_total;
    state.counters["rss_kib_16MiB"] = static_cast<double>(rss_large);
    state.counters["rss_kib_1MiB"] = static_cast<double>(small.max_rss_kib);
    fs::remove_all(base);
}
BENCHMARK(BM_SetupAgainstCopy)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
