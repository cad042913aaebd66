// Temporary directories for file tests.
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tsl::test {

// Creates a uniquely named directory under the system's temporary path and does its file work
// below it. mkdtemp overwrites the X's of the pattern in place, so the string holds the real
// directory name only after that call, and the other methods build on that stored path.
TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tsl-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // Both calls take an error code so that the destructor can't throw. Owner access is restored
    // first because remove_all can't list or empty a directory without it.
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void TempDir::WriteFile(const std::string& name, const std::string& contents) const
{
    std::filesystem::path p = std::filesystem::path(path_) / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out)
        throw std::runtime_error("cannot write " + p.string());
}

std::string TempDir::ReadFile(const std::string& name) const
{
    std::ifstream in(std::filesystem::path(path_) / name, std::ios::binary);
    std::ostringstream s;
    // A missing file isn't reported: nothing is copied and the result is "", the same as for an
    // empty file.
    s << in.rdbuf();
    return s.str();
}

bool TempDir::Exists(const std::string& name) const
{
    return std::filesystem::exists(std::filesystem::path(path_) / name);
}

}  // namespace tsl::test
