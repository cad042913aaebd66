// The layered Config: which files a start reads and writes, and the layer
// rule of every operation.
#include "config/config.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/config_value.h"
#include "config/switches.h"
#include "tests/support/temp_dir.h"
#include "tests/config/name_lists.h"
#include "tests/support/scoped_env.h"

namespace tsl {
namespace {

namespace fs = std::filesystem;

const SwitchList kSwitches{kEditorSwitches};

// A build from `argv` with the editors' switches.
ConfigBuild Arguments(std::vector<char*>& argv, unsigned flags)
{
    // The build only points into argv, so the vector must outlive it and must not grow in between.
    // It has no closing null pointer, which makes argc the only bound.
    ConfigBuild build;
    build.argc = static_cast<int>(argv.size());
    build.argv = argv.data();
    build.flags = flags;
    build.switches = &kSwitches;
    return build;
}

using test::Names;
using test::ScopedEnv;

std::string Get(Configuration* config, const char* section, const char* key)
{
    char value[300];
    return config->GetString(section, key, nullptr, value, sizeof value) ? value : "<none>";
}

class ConfigBuildTest : public ::testing::Test {
protected:
    // The members' order matters: dir_ is declared first because home_ and xdg_ take their paths
    // from it, and it is destroyed last. Folders for a case must be changed before Build, which is
    // where files are chosen and created.
    ConfigBuildTest()
        : home_("HOME", (dir_ / "home").c_str()), xdg_("XDG_CONFIG_HOME", (dir_ / "xdg").c_str())
    {
        fs::create_directories(dir_ / "bin");
        fs::create_directories(dir_ / "home/.config");
        fs::create_directories(dir_ / "xdg");
    }

    // Runs BuildConfigFor as if bin/tsl had been started with `args`. No such program file is
    // made; its path alone leads to bin/tsl.cfg. The path and argv end with this call, so the
    // returned Config must not refer to them.
    Ref<Config> Build(std::vector<const char*> args, unsigned flags = 0)
    {
        std::string program = dir_ / "bin/tsl";
        std::vector<char*> argv{program.data()};
        for (const char* a : args)
            argv.push_back(const_cast<char*>(a));
        const char* files[kFileListCapacity];
        std::size_t count = 99;
        ConfigBuild build = Arguments(argv, flags);
        build.files = files;
        build.capacity = kFileListCapacity;
        build.count = &count;
        auto config = BuildConfigFor(program.c_str(), build);
        count_ = count;
        return config;
    }

    test::TempDir dir_;
    ScopedEnv home_;
    ScopedEnv xdg_;
    std::size_t count_ = 0;
};

// Each row gets its own directory and environment, so a file created by one row cannot be found by
// the next.
TEST(ConfigFilesTest, ChoosesTheFilesOfAStart)
{
    struct Case {
        const char* name;
        std::vector<const char*> args;
        const char* default_file;  // contents of bin/tsl.cfg, null: no file
        const char* user_file;  // contents of xdg/tsl.cfg, null: no file
        const char* xdg;  // XDG_CONFIG_HOME relative to the temp dir; null unsets it
        unsigned flags;
        // This is the file that takes the writes, not necessarily the per-user one. With
        // "missing/deeper" two folder levels are absent and the per-user file is given up, so
        // bin/tsl.cfg stands here instead.
        const char* user_path;  // expected, relative to the temp dir ("" for none)
        // Empty when the default file already serves as the user file, so that one file is not two
        // layers, and also when -c comes with PerUserConfig=0, where the default file is left out
        // altogether.
        const char* default_path;
        // Shows which layer answered. In "-c beside the per-user file" the new alt.cfg has no k,
        // so the answer is "default" from bin/tsl.cfg; "user" would mean that xdg/tsl.cfg was
        // still being read.
        const char* k;  // the value of "k" read through the Config
        // Only presence is checked for these. A file that should not have appeared goes unnoticed,
        // except in rows with an empty user_path.
        std::vector<const char*> created;  // files that exist afterwards
    } cases[] = {
        {"both files", {}, "k=default\r\n", "k=user\r\n", "xdg", 0, "xdg/tsl.cfg", "bin/tsl.cfg", "user", {}},
        {"user file created", {}, "k=default\r\n", nullptr, "xdg", 0, "xdg/tsl.cfg", "bin/tsl.cfg", "default",
         {"xdg/tsl.cfg"}},
        {"no XDG_CONFIG_HOME", {}, nullptr, nullptr, nullptr, 0, "home/.config/tsl.cfg", "bin/tsl.cfg", "<none>",
         {"home/.config/tsl.cfg"}},
        {"relative XDG_CONFIG_HOME", {}, nullptr, nullptr, "", 0, "home/.config/tsl.cfg", "bin/tsl.cfg", "<none>",
         {"home/.config/tsl.cfg"}},
        {"user dir missing", {}, "k=default\r\n", nullptr, "missing", 0, "missing/tsl.cfg", "bin/tsl.cfg",
         "default", {"missing/tsl.cfg"}},
        {"user dir cannot be made", {}, "k=default\r\n", nullptr, "missing/deeper", 0, "bin/tsl.cfg", "",
         "default", {}},
        {"nothing at all", {}, nullptr, nullptr, "missing/deeper", 0, "bin/tsl.cfg", "", "<none>",
         {"bin/tsl.cfg"}},
        {"read-only, user dir missing", {}, "k=default\r\n", nullptr, "missing", kConfigReadOnly, "bin/tsl.cfg",
         "", "default", {}},
        {"-c beside the per-user file", {"-c", "@/alt.cfg"}, "k=default\r\nd=1\r\n", "k=user\r\n", "xdg", 0,
         "alt.cfg", "bin/tsl.cfg", "default", {"alt.cfg"}},
        {"-c alone", {"-dPerUserConfig=0", "-c@/alt.cfg"}, "k=default\r\n", "k=user\r\n", "xdg", 0, "alt.cfg",
         "", "<none>", {"alt.cfg"}},
        {"-c naming the default file", {"-c", "@/bin/tsl.cfg"}, "k=default\r\n", "k=user\r\n", "xdg", 0,
         "bin/tsl.cfg", "", "default", {}},
        {"ConfigFile in the default file", {}, "ConfigFile=@/alt.cfg\r\nk=default\r\n", "k=user\r\n", "xdg", 0,
         "alt.cfg", "bin/tsl.cfg", "default", {"alt.cfg"}},
        {"PerUserConfig off in the file", {}, "PerUserConfig=no\r\nk=default\r\n", "k=user\r\n", "xdg", 0,
         "bin/tsl.cfg", "", "default", {}},
        {"PerUserConfig off, no default file", {"-dPerUserConfig=0"}, nullptr, "k=user\r\n", "xdg", 0,
         "bin/tsl.cfg", "", "<none>", {"bin/tsl.cfg"}},
        {"no per-user flag", {}, "k=default\r\n", "k=user\r\n", "xdg", kConfigNoPerUser, "bin/tsl.cfg", "",
         "default", {}},
        {"read-only, nothing there", {}, nullptr, nullptr, "xdg", kConfigReadOnly, "", "", "<none>", {}},
        {"read-only, user file", {}, "k=default\r\n", "k=user\r\n", "xdg", kConfigReadOnly, "xdg/tsl.cfg",
         "bin/tsl.cfg", "user", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        ScopedEnv home("HOME", (dir / "home").c_str());
        // Three cases: null unsets the variable below, "" becomes the relative path
        // "relative/dir", and other text is a folder in the temporary directory. A relative value
        // has to be ignored in favour of home/.config, as if the variable were unset.
        std::string xdg_path = c.xdg && *c.xdg ? dir / c.xdg : std::string(c.xdg ? "relative/dir" : "");
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg ? xdg_path.c_str() : nullptr);
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "home/.config");
        // xdg exists in every row, while "missing" is not made here; rows use that name to test a
        // folder that has to be created first.
        fs::create_directories(dir / "xdg");
        // "@" stands for the temporary directory.
        auto expand = [&dir](std::string s) {
            // Only the first "@" is replaced, so "-c@/alt.cfg" becomes "-c", the directory and
            // "/alt.cfg". One "@" for each argument or file text is the limit.
            if (auto at = s.find('@'); at != std::string::npos)
                s.replace(at, 1, dir.Path());
            return s;
        };
        // Null means that the file does not exist, which is a different start from an empty file.
        if (c.default_file)
            dir.WriteFile("bin/tsl.cfg", expand(c.default_file));
        if (c.user_file)
            dir.WriteFile("xdg/tsl.cfg", c.user_file);
        std::string program = dir / "bin/tsl";
        // All strings are added before argv takes pointers to them. Growing this vector later
        // could move the strings and leave those pointers dangling.
        std::vector<std::string> args;
        for (const char* a : c.args)
            args.push_back(expand(a));
        std::vector<char*> argv{program.data()};
        for (auto& a : args)
            argv.push_back(a.data());
        auto config = BuildConfigFor(program.c_str(), Arguments(argv, c.flags));
        ASSERT_TRUE(config);
        // An expected "" must stay empty; joined to the directory it would name the directory
        // itself.
        auto expect_path = [&dir](const char* relative) { return *relative ? dir / relative : std::string(); };
        EXPECT_EQ(config->UserPath(), expect_path(c.user_path));
        EXPECT_EQ(config->DefaultPath(), expect_path(c.default_path));
        EXPECT_EQ(Get(config.Get(), nullptr, "k"), c.k);
        for (const char* file : c.created)
            EXPECT_TRUE(dir.Exists(file)) << file;
        // Without a usable file the build must not leave one behind, and settings go to the
        // override layer in memory. A new row with an empty user_path must supply neither file, or
        // these checks fail.
        if (!*c.user_path) {
            EXPECT_FALSE(dir.Exists("bin/tsl.cfg"));
            EXPECT_FALSE(dir.Exists("xdg/tsl.cfg"));
            EXPECT_EQ(config->FilePath(), nullptr);
            EXPECT_EQ(config->WritableLayer(), config->OverrideLayer());
        } else {
            EXPECT_STREQ(config->FilePath(), config->UserPath());
        }
    }
}

TEST_F(ConfigBuildTest, RelativeConfigFileIsTakenFromTheCurrentDirectory)
{
    // The current directory belongs to the whole process. It is put back before the first ASSERT,
    // because a failing ASSERT leaves the test at once and later tests would run in a deleted
    // directory.
    fs::path old = fs::current_path();
    fs::current_path(dir_.Path());
    auto config = Build({"-calt.cfg"});
    fs::current_path(old);
    ASSERT_TRUE(config);
    // The path is kept in absolute form, so it still names the same file now that the current
    // directory has changed back.
    EXPECT_EQ(config->UserPath(), dir_ / "alt.cfg");
    EXPECT_TRUE(dir_.Exists("alt.cfg"));
}

TEST_F(ConfigBuildTest, ProgramPathRules)
{
    EXPECT_FALSE(BuildConfigFor(nullptr, ConfigBuild{}));
    // With the slash this is kPathSize + 1 characters, too long for a path buffer even before a
    // name is derived from it.
    std::string too_long = "/" + std::string(kPathSize, 'p');
    EXPECT_FALSE(BuildConfigFor(too_long.c_str(), ConfigBuild{}));
    // A path that fits but leaves no room for its ".cfg" name: no default
    // layer, and no per-user file of that name either.
    for (std::size_t length : {kPathSize - 4, kPathSize - 1}) {
        // With the slash the path has exactly `length` characters. At kPathSize - 4, adding ".cfg"
        // gives kPathSize characters and leaves no room for the terminating null; kPathSize - 1 is
        // the longest path that fits at all.
        std::string name(length - 1, 'n');
        auto no_room = BuildConfigFor(("/" + name).c_str(), ConfigBuild{});
        ASSERT_TRUE(no_room) << length;
        EXPECT_STREQ(no_room->DefaultPath(), "");
        EXPECT_STREQ(no_room->UserPath(), "");
    }
    // A path with an extension has it replaced.
    std::string program = dir_ / "bin/tsl.bin";
    auto config = BuildConfigFor(program.c_str(), ConfigBuild{});
    ASSERT_TRUE(config);
    EXPECT_EQ(config->DefaultPath(), dir_ / "bin/tsl.cfg");
    EXPECT_EQ(config->UserPath(), dir_ / "xdg/tsl.cfg");
    // The running program's own path gives its default file beside it.
    dir_.WriteFile("xdg/config_config_test.cfg", "");
    // Read-only keeps the build from creating files, here possibly beside the real test binary. It
    // therefore needs the empty file written above to have a user file to open, and that file's
    // name must follow the name of the test binary.
    ConfigBuild read_only;
    read_only.flags = kConfigReadOnly;
    auto own = BuildConfig(read_only);
    ASSERT_TRUE(own);
    EXPECT_EQ(std::string(own->UserPath()), dir_ / "xdg/config_config_test.cfg");
    EXPECT_EQ(fs::path(own->DefaultPath()), fs::read_symlink("/proc/self/exe").replace_extension(".cfg"));
}

TEST_F(ConfigBuildTest, DefinitionsShadowTheFilesUntilTheKeyIsSet)
{
    // n is 16 here and 5 on the command line, so the number read below tells which layer answered.
    dir_.WriteFile("bin/tsl.cfg", "k=default\r\nn=0x10\r\nd=default\r\n");
    dir_.WriteFile("xdg/tsl.cfg", "# mine\r\nk=user\r\n");
    // "s:k" defines k in section s, apart from the k without a section.
    auto config = Build({"-dk=switch", "-dn=5", "-ds:k=section"});
    ASSERT_TRUE(config);
    EXPECT_EQ(Get(config.Get(), nullptr, "k"), "switch");
    EXPECT_EQ(Get(config.Get(), nullptr, "d"), "default");
    EXPECT_EQ(Get(config.Get(), "s", "k"), "section");
    std::uint32_t n = 0;
    EXPECT_TRUE(config->GetNumber(nullptr, "n", kWidthU32, &n));
    EXPECT_EQ(n, 5u);

    // Setting writes the user file and drops the definition.
    ASSERT_TRUE(config->SetString(nullptr, "k", nullptr, "new"));
    EXPECT_EQ(Get(config.Get(), nullptr, "k"), "new");
    // A null buffer of size 0 only asks whether the key exists. Looking in the override layer
    // itself proves that the definition is gone, not merely hidden.
    EXPECT_FALSE(config->OverrideLayer()->GetString(nullptr, "k", nullptr, nullptr, 0));
    EXPECT_EQ(Get(config.Get(), "s", "k"), "section");  // another section's definition stays
    ASSERT_TRUE(config->SetNumber(nullptr, "n", kWidthU32, 7));
    EXPECT_TRUE(config->GetNumber(nullptr, "n", kWidthU32, &n));
    EXPECT_EQ(n, 7u);
    ASSERT_TRUE(config->Save());
    // k is replaced in its place, n is appended with the file's CRLF line ends, and the comment
    // survives. Neither d from the default file nor the definition of s:k is copied in.
    EXPECT_EQ(dir_.ReadFile("xdg/tsl.cfg"), "# mine\r\nk=new\r\nn=7\r\n");
    EXPECT_EQ(dir_.ReadFile("bin/tsl.cfg"), "k=default\r\nn=0x10\r\nd=default\r\n");

    // Delete takes the key from the definitions and the user file, never the default file.
    EXPECT_TRUE(config->Delete(nullptr, "k", nullptr));
    // SetString had already dropped the definition, so this Delete removes the user file's "new"
    // and uncovers the default.
    EXPECT_EQ(Get(config.Get(), nullptr, "k"), "default");
    // This key exists only as a definition, and removing it from that one layer is enough for
    // success.
    EXPECT_TRUE(config->Delete("s", "k", nullptr));
    EXPECT_EQ(Get(config.Get(), "s", "k"), "<none>");
    // A key found only in the default file counts as not deleted, so the result is false and the
    // value stays.
    EXPECT_FALSE(config->Delete(nullptr, "d", nullptr));
    EXPECT_EQ(Get(config.Get(), nullptr, "d"), "default");
}

// The user's file may hold search strings: a new one is its owner's alone,
// and every setting line in it has its "=".
TEST_F(ConfigBuildTest, ANewUserFileIsPrivateAndEmptyValuesKeepTheirEquals)
{
    auto config = Build({});
    ASSERT_TRUE(config);
    struct stat st;
    ASSERT_EQ(stat((dir_ / "xdg/tsl.cfg").c_str(), &st), 0);
    // The exact mode matters: an ordinary create with 0666 under a umask of 022 would give 0644,
    // readable by everyone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(config->SetString(nullptr, "SearchString", nullptr, ""));
    ASSERT_TRUE(config->Save());
    // A file that started empty gets plain line feeds, whereas the CRLF file in the test above
    // keeps its own line ends.
    EXPECT_EQ(dir_.ReadFile("xdg/tsl.cfg"), "SearchString=\n");
}

TEST(ConfigLayerTest, OperationsFollowTheLayers)
{
    auto override_layer = ConfigStore::MakeMemory();
    auto user = ConfigStore::MakeMemory();
    auto defaults = ConfigStore::MakeMemory();
    // a is in all three layers, b only in the user layer and c only in the defaults, so the key
    // list below shows both the order of the layers and what happens to duplicates.
    override_layer->SetString(nullptr, "a", nullptr, "o");
    user->SetString(nullptr, "a", nullptr, "u");
    user->SetString(nullptr, "b", nullptr, "u");
    defaults->SetString(nullptr, "c", nullptr, "d");
    defaults->SetString(nullptr, "a", nullptr, "d");
    auto config = Config::FromLayers(override_layer.Get(), user.Get(), defaults.Get(), "/u.cfg", "/d.cfg");
    ASSERT_TRUE(config);
    // The lists are joined in the order override, user, default, without removing repeats: a, then
    // a and b, then c and a. Whoever walks the list meets a shadowed key once for each layer.
    EXPECT_EQ(Names(config->ListKeys(nullptr).Get()), (std::vector<std::string>{"a", "a", "b", "c", "a"}));
    EXPECT_EQ(config->ListSections(), nullptr);
    EXPECT_FALSE(config->Reserved());
    EXPECT_EQ(config->WritableLayer(), user.Get());
    EXPECT_EQ(config->DefaultLayer(), defaults.Get());
    EXPECT_STREQ(config->UserPath(), "/u.cfg");
    EXPECT_STREQ(config->DefaultPath(), "/d.cfg");

    // Without a user layer the override layer takes the writes and keeps them.
    auto bare = Config::FromLayers(override_layer.Get(), nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(bare->WritableLayer(), override_layer.Get());
    EXPECT_EQ(bare->DefaultLayer(), override_layer.Get());
    // With a user layer, a successful write drops the definition from the override layer. Here
    // both are the same store, so that step must not happen, or the write would delete its own
    // value.
    ASSERT_TRUE(bare->SetString(nullptr, "a", nullptr, "o2"));
    EXPECT_EQ(Get(bare.Get(), nullptr, "a"), "o2");
    EXPECT_TRUE(bare->Save());

    // A Config without layers is still a valid object: writes, Save and lookups report false, and
    // the key list is empty.
    auto empty = Config::FromLayers(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(empty->SetString(nullptr, "a", nullptr, "1"));
    EXPECT_FALSE(empty->Save());
    EXPECT_FALSE(empty->GetString(nullptr, "a", nullptr, nullptr, 0));
    EXPECT_EQ(Names(empty->ListKeys(nullptr).Get()), std::vector<std::string>{});
}

TEST(ConfigLayerTest, AFailedWriteKeepsTheDefinition)
{
    test::TempDir dir;
    dir.WriteFile("u.cfg", "k=1\r\n");
    // A store opened read-only refuses the write, which is how the failure is produced.
    auto user = ConfigStore::Open((dir / "u.cfg").c_str(), StoreOpen::kReadOnly);
    auto override_layer = ConfigStore::MakeMemory();
    override_layer->SetString(nullptr, "k", nullptr, "switch");
    auto config = Config::FromLayers(override_layer.Get(), user.Get(), nullptr, nullptr, nullptr);
    EXPECT_FALSE(config->SetString(nullptr, "k", nullptr, "2"));
    // The definition may be dropped only after the write has succeeded. In the other order the
    // switch would be lost and k would fall back to 1 from the file.
    EXPECT_EQ(Get(config.Get(), nullptr, "k"), "switch");
}

}  // namespace
}  // namespace tsl

namespace tsl {
namespace {

// A user file that was asked for but cannot be used leaves the settings with
// the default file: the Config says which file and why, for the start to
// report.
TEST_F(ConfigBuildTest, AnUnusableUserFileIsNamedWithItsReason)
{
    // The "#" and the line feed bring the file to kConfigSizeLimit + 2 bytes. Being one long
    // comment, it can be refused only for its size, not for a bad setting. The expected message
    // spells the limit out as a number and must change with it.
    dir_.WriteFile("big.cfg", "#" + std::string(kConfigSizeLimit, 'x') + "\n");
    struct Case {
        std::string config_file;  // empty: the per-user file
        const char* problem;  // null: nothing to report
    } cases[] = {
        {dir_ / "big.cfg", "is 30000 bytes or more"},
        {dir_ / "missing/dir/x.cfg", "is in a folder that does not exist"},
        {dir_ / "fine.cfg", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        std::string define = "-dConfigFile=" + c.config_file;
        // The per-user case passes no definition at all, since an empty ConfigFile value would be
        // a different request.
        auto config = c.config_file.empty() ? Build({}) : Build({define.c_str()});
        ASSERT_TRUE(config);
        if (c.problem) {
            EXPECT_EQ(config->UnusedUserPath(), c.config_file);
            EXPECT_STREQ(config->UnusedUserProblem(), c.problem);
            EXPECT_EQ(config->UserPath(), dir_ / "bin/tsl.cfg");  // where the settings go instead
        } else {
            EXPECT_STREQ(config->UnusedUserPath(), "") << c.config_file;
        }
    }
    // A refused file must be left as it was, neither cut down to the limit nor overwritten.
    EXPECT_EQ(dir_.ReadFile("big.cfg").size(), kConfigSizeLimit + 2);
}

}  // namespace
}  // namespace tsl
