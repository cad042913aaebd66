// Replace All on a file, for bench/replace_all.py: loads FILE into an edit
// text (in 1 MiB pieces, so the process holds no second copy), runs Replace
// All from the start with the dialog's default (ignore case), Undo and Redo
// when asked, and writes the text to OUT. "each" replaces match after match
// instead of in one pass.
//
//   replace_all_tool FILE OUT PATTERN REPLACEMENT [each] [undo]
//
// Prints one line: replace_s, undo_s, redo_s, count, and peak_rss_ratio (the
// process's peak resident size over the file's size).
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "editor/edit_text.h"

namespace {

using tsl::bench::Clock;
using tsl::bench::Seconds;

constexpr std::size_t kPiece = 1 << 20;

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s FILE OUT PATTERN REPLACEMENT [each] [undo]\n", argv[0]);
        return 2;
    }
    bool each = false, undo = false;
    for (int i = 5; i < argc; ++i) {
        each = each || std::strcmp(argv[i], "each") == 0;
        undo = undo || std::strcmp(argv[i], "undo") == 0;
    }
    tsl::Ref<tsl::EditText> text = tsl::EditText::Create();
    std::FILE* in = std::fopen(argv[1], "rb");
    if (!text || !in) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<char> piece(kPiece);
    text->BeginLoad();
    std::uint64_t size = 0;
    for (std::size_t n; (n = std::fread(piece.data(), 1, piece.size(), in)) > 0; size += n)
        if (!text->Write(size, piece.data(), n))
            return 1;
    std::fclose(in);
    text->EndLoad();

    const tsl::CursorRecord start{};
    if (!text->AddCheckpoint(true, start))
        return 1;
    text->SetOnePassReplace(!each);
    tsl::Column column;
    std::uint64_t count = 0;
    const auto t0 = Clock::now();
    if (!text->ReplaceAll({}, argv[3], argv[4], tsl::kSearchIgnoreCase, &column, &count))
        return 1;
    const double replace_s = Seconds(t0);
    double undo_s = 0, redo_s = 0;
    if (undo) {
        bool applied = false;
        tsl::CursorRecord state;
        const auto u0 = Clock::now();
        if (!text->AddCheckpoint(true, start) || !text->Undo(&applied, &state))
            return 1;
        undo_s = Seconds(u0);
        const auto r0 = Clock::now();
        if (!text->AddCheckpoint(true, start) || !text->Redo(&applied, &state))
            return 1;
        redo_s = Seconds(r0);
    }

    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out)
        return 1;
    const std::uint64_t total = text->Size();
    for (std::uint64_t at = 0; at < total;) {
        const std::uint64_t n = std::min<std::uint64_t>(kPiece, total - at);
        text->Read(at, piece.data(), n);
        if (std::fwrite(piece.data(), 1, n, out) != n)
            return 1;
        at += n;
    }
    if (std::fclose(out) != 0)
        return 1;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("replace_s=%.4f undo_s=%.4f redo_s=%.4f count=%llu peak_rss_ratio=%.3f\n",
                replace_s, undo_s, redo_s, static_cast<unsigned long long>(count),
                static_cast<double>(usage.ru_maxrss) * 1024.0 / static_cast<double>(size ? size : 1));
    return 0;
}
