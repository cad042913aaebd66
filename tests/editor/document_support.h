// Helpers for the document, loading and saving tests: a configuration made
// from the text of a file, loading a document, and file facts read with
// POSIX.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "config/config.h"
#include "config/config_store.h"
#include "editor/document.h"
#include "editor/text_file.h"
#include "tests/support/temp_dir.h"

namespace tsl::test {

// A configuration whose default layer is a file holding `text`.
inline Ref<Config> ConfigFromText(const TempDir& dir, const std::string& text)
{
    dir.WriteFile("settings.cfg", text);
    std::string path = dir / "settings.cfg";
    Ref<ConfigStore> store = ConfigStore::Open(path.c_str(), StoreOpen::kReadOnly);
    EXPECT_TRUE(store);
    return Config::FromLayers(ConfigStore::MakeMemory().Get(), nullptr, store.Get(), nullptr, path.c_str());
}

inline std::string TextOf(Document* document)
{
    EditText* text = document->Text();
    if (!text)
        return "<no text>";
    std::string out(text->Size(), '\0');
    text->Read(0, out.data(), out.size());
    return out;
}

// Replaces the whole text (as an edit, so the document is modified).
inline void SetTextOf(Document* document, const std::string& bytes)
{
    EditText* text = document->Text();
    ASSERT_TRUE(text);
    ASSERT_TRUE(text->Delete(0, text->Size()));
    ASSERT_TRUE(text->Write(0, bytes.data(), bytes.size()));
}

struct FileFacts {
    bool exists = false;
    ino_t inode = 0;
    mode_t mode = 0;
    nlink_t links = 0;
};

inline FileFacts FactsOf(const std::string& path)
{
    FileFacts facts;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        facts.exists = true;
        facts.inode = st.st_ino;
        facts.mode = st.st_mode & 07777;
        facts.links = st.st_nlink;
    }
    return facts;
}

inline std::set<std::string> NamesIn(const std::string& directory)
{
    std::set<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        }
        closedir(dir);
    }
    return names;
}

// Bytes of every value, with line ends of every kind and no final line feed.
inline std::string AllBytes()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    static const char kTail[] = "\r\nCR alone\rLF\nNUL\0end";
    return bytes + std::string(kTail, sizeof kTail - 1);
}

}  // namespace tsl::test
