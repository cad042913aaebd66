// Dropped file URIs as local names: raw bytes from percent escapes, only
// this machine's files, and names too long refused rather than cut.
#include "windowed/dropped_files.h"

#include <gtest/gtest.h>

#include <string>

namespace tsl {
namespace {

TEST(DroppedFilesTest, UriLinesBecomeLocalNamesByteForByte)
{
    const struct {
        std::string line;
        DroppedName result;
        std::string path;
    } cases[] = {
        {"file:///home/u/a.txt", DroppedName::kPath, "/home/u/a.txt"},
        {"file://localhost/tmp/b", DroppedName::kPath, "/tmp/b"},
        {"file:/tmp/c", DroppedName::kPath, "/tmp/c"},
        {"file:///tmp/with%20space%25", DroppedName::kPath, "/tmp/with space%"},
        {"file:///tmp/%E9t%e9", DroppedName::kPath, "/tmp/\xe9t\xe9"},  // not UTF-8: kept as bytes
        {"file:///tmp/%C3%A9", DroppedName::kPath, "/tmp/\xc3\xa9"},
        {"file:///tmp/bad%zz%4", DroppedName::kPath, "/tmp/bad%zz%4"},
        {"file:///tmp/a*?.txt", DroppedName::kPath, "/tmp/a*"},  // a raw ? begins a query
        {"file:///tmp/a%2A%3F.txt", DroppedName::kPath, "/tmp/a*?.txt"},
        {"file:///tmp/nul%00name", DroppedName::kSkipped, ""},
        {"file://otherhost/tmp/d", DroppedName::kSkipped, ""},
        {"http://example.org/e", DroppedName::kSkipped, ""},
        {"# a comment", DroppedName::kSkipped, ""},
        {"", DroppedName::kSkipped, ""},
        {"file://", DroppedName::kSkipped, ""},
        {"file:///" + std::string(298, 'x'), DroppedName::kPath, "/" + std::string(298, 'x')},
        {"file:///" + std::string(299, 'x'), DroppedName::kTooLong, ""},
        {"file:///" + std::string(290, 'x') + "%41%41%41%41%41%41%41%41%41%41", DroppedName::kTooLong, ""},
    };
    for (const auto& c : cases) {
        char path[300] = "junk";
        EXPECT_EQ(DecodeDroppedName(c.line.data(), c.line.size(), path, sizeof path), c.result) << c.line;
        EXPECT_EQ(std::string(path), c.path) << c.line;
    }
}

}  // namespace
}  // namespace tsl
