// The handle table behind file and search handles: filled to the last slot,
// stale handles, and generations that wrap past 0.
#include "foundation/handle_table.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "foundation/file_system.h"
#include "tests/support/temp_dir.h"

namespace tsl {
namespace {

// Filling all eight slots first leaves exactly one free slot after the Remove, so the next Add has
// to reuse it and the old and new handles can be compared.
TEST(HandleTableTest, AFullTableRefusesAndAFreedSlotServesAgain)
{
    HandleTable<int, 8> table;
    std::vector<std::uint32_t> handles;
    for (int i = 0; i < 8; ++i) {
        std::uint32_t handle = table.Add(100 + i);
        ASSERT_NE(handle, 0u);
        handles.push_back(handle);
    }
    EXPECT_EQ(table.Add(999), 0u);
    // The set drops duplicates, so equal sizes mean no two live handles are the same.
    EXPECT_EQ(std::set<std::uint32_t>(handles.begin(), handles.end()).size(), handles.size());
    for (int i = 0; i < 8; ++i) {
        int value = 0;
        ASSERT_TRUE(table.Find(handles[i], &value));
        EXPECT_EQ(value, 100 + i);
    }
    int value = 0;
    ASSERT_TRUE(table.Remove(handles[3], &value));
    EXPECT_EQ(value, 103);
    EXPECT_FALSE(table.Find(handles[3], &value));
    EXPECT_FALSE(table.Remove(handles[3], &value));
    std::uint32_t again = table.Add(42);
    ASSERT_NE(again, 0u);
    EXPECT_NE(again, handles[3]);  // the slot's new generation
    // The low 16 bits pick the slot and the high 16 bits carry its generation, so reuse keeps the
    // low half and changes the high half.
    EXPECT_EQ(again & 0xFFFFu, handles[3] & 0xFFFFu);
    // Neither the refused Add nor the second Remove may shift the count: 8 - 1 + 1 = 8.
    EXPECT_EQ(table.OpenCount(), 8u);
}

TEST(HandleTableTest, MadeUpHandlesFail)
{
    HandleTable<int, 4> table;
    std::uint32_t handle = table.Add(1);
    // In order: zero, the right slot with generation 0, two slot numbers beyond a table of 4, and
    // the right slot with a generation not yet handed out.
    const std::uint32_t made_up[] = {0, handle & 0xFFFFu, (handle & 0xFFFF0000u) | 5, (handle & 0xFFFF0000u) | 0xFFFFu,
                                     handle + (1u << 16)};
    for (std::uint32_t h : made_up)
        EXPECT_FALSE(table.Find(h, nullptr)) << std::hex << h;
    EXPECT_TRUE(table.Find(handle, nullptr));
}

TEST(HandleTableTest, GenerationsWrapPastZero)
{
    HandleTable<int, 1> table;
    std::uint32_t first = table.Add(1);
    ASSERT_TRUE(table.Remove(first, nullptr));
    std::uint32_t handle = 0;
    // 65535 generations later the slot is back at the first one, never 0.
    for (int i = 0; i < 65535; ++i) {
        handle = table.Add(i);
        ASSERT_NE(handle >> 16, 0u) << i;
        ASSERT_TRUE(table.Remove(handle, nullptr));
    }
    // There are 65535 nonzero 16-bit generations. If the first is 1, the loop sees 2 to 65535 and
    // then 1 again on its last pass; using 0 as well would leave it one short.
    EXPECT_EQ(handle, first);
    std::uint32_t next = table.Add(7);
    EXPECT_EQ(next >> 16, (first >> 16) + 1);
}

TEST(FileTableTest, FilesAndSearchesFillTheirTablesAndFreeSlotsServeAgain)
{
    test::TempDir dir;
    dir.WriteFile("f", "x");
    const std::string path = dir / "f";
    std::vector<FileHandle> files;
    for (;;) {
        FileHandle handle = file::OpenRead(path.c_str());
        if (!handle)
            break;
        files.push_back(handle);
        // Bounds the loop should opening never be refused.
        ASSERT_LE(files.size(), 4096u);
    }
    EXPECT_EQ(files.size(), 4096u);
    file::Close(files[10]);
    FileHandle again = file::OpenRead(path.c_str());
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, files[10]);
    char byte = 0;
    std::uint32_t read = 0;
    // The slot is in use again, so only the generation can tell the old handle from the new one.
    EXPECT_FALSE(file::Read(files[10], &byte, 1, &read));
    EXPECT_TRUE(file::Read(again, &byte, 1, &read));
    EXPECT_EQ(byte, 'x');
    // This handle is not in the list, so the loop below would miss it.
    file::Close(again);
    for (FileHandle handle : files)
        file::Close(handle);

    std::vector<SearchHandle> searches;
    for (;;) {
        SearchHandle search = file::BeginSearch(dir.Path().c_str());
        if (!search)
            break;
        searches.push_back(search);
        ASSERT_LE(searches.size(), 256u);
    }
    EXPECT_EQ(searches.size(), 256u);
    file::EndSearch(searches[0]);
    SearchHandle search = file::BeginSearch(dir.Path().c_str());
    EXPECT_NE(search, 0u);
    FileEntry entry;
    EXPECT_FALSE(file::NextEntry(searches[0], &entry));
    // The directory holds "f", so a fresh search has an entry to return.
    EXPECT_TRUE(file::NextEntry(search, &entry));
    file::EndSearch(search);
    for (std::size_t i = 1; i < searches.size(); ++i)
        file::EndSearch(searches[i]);
}

}  // namespace
}  // namespace tsl
