// The switch table: registration order, argument processing and the help.
#include "config/switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.h"
#include "tests/support/help_text.h"

namespace tsl {
namespace {

bool RefuseFlag(Config*, const char*) { return false; }
bool TakeFlag(Config* config, const char* parameter)
{
    return !parameter && config->OverrideLayer()->SetString(nullptr, "Flag", nullptr, "taken");
}

// This program's table: the editors' switches and tsl's "-m", then entries
// that only this test has (no help lines). Among entries of one letter the
// one registered last is tried first.
constexpr SwitchEntry kMono[] = {
    {SwitchKind::kDefinition, 'm', "ForceMono=1", "-m  force monochrome display", nullptr},
};
constexpr SwitchEntry kTestOnly[] = {
    {SwitchKind::kFlag, 'K', nullptr, nullptr, TakeFlag},
    {SwitchKind::kFlag, 'k', nullptr, nullptr, RefuseFlag},
    {SwitchKind::kDefinition, 'x', "Which=first", nullptr, nullptr},
    {SwitchKind::kDefinition, 'x', "Which=second", nullptr, nullptr},
};
const SwitchList kSwitches{kEditorSwitches, MakeSwitchTable(kMono), MakeSwitchTable(kTestOnly)};

struct Processed {
    std::string definitions;  // the override layer's text
    std::vector<std::string> files;
    ArgumentProblems problems;
};

Processed Process(std::vector<const char*> args, std::size_t capacity = kFileListCapacity)
{
    auto config = Config::FromLayers(ConfigStore::MakeMemory().Get(), nullptr, nullptr, nullptr, nullptr);
    std::vector<char*> argv{const_cast<char*>("tsl")};
    for (const char* a : args)
        argv.push_back(const_cast<char*>(a));
    std::vector<const char*> files(capacity + 1, "sentinel");
    Processed result;
    std::size_t count = ProcessArguments(config.Get(), &kSwitches, static_cast<int>(argv.size()), argv.data(),
                                         files.data(), capacity, &result.problems);
    ConfigStore* layer = config->OverrideLayer();
    result.definitions.assign(layer->Text(), layer->TextSize());
    for (std::size_t i = 0; i < count; ++i)
        result.files.push_back(files[i]);
    EXPECT_EQ(files[count], nullptr);
    return result;
}

TEST(SwitchesTest, TableIsOrderedByLetter)
{
    std::string letters;
    for (std::size_t i = 0; i < kSwitches.Count(); ++i)
        letters += kSwitches[i].letter;
    EXPECT_EQ(letters, "?cdhikKmstvxx");
    // The last registered of one letter comes first.
    std::size_t x = letters.find('x');
    EXPECT_STREQ(kSwitches[x].definition, "Which=second");
    EXPECT_STREQ(kSwitches[x + 1].definition, "Which=first");
}

TEST(SwitchesTest, ProcessesArguments)
{
    struct Case {
        std::vector<const char*> args;
        const char* definitions;
        std::vector<std::string> files;
        char missing = 0;  // a parameter switch that ended the line
        const char* refused = "";  // the first switch refused
        bool version = false;
    } cases[] = {
        {{"-?"}, "ShowHelp=1\n", {}},
        {{"-h"}, "ShowHelp=1\n", {}},
        {{"-H"}, "ShowHelp=1\n", {}},
        {{"-D", "x=1"}, "x=1\n", {}},
        {{"-dx=1"}, "x=1\n", {}},
        {{"-ds:k=v"}, "\n[s]\nk=v\n", {}},
        {{"-i8"}, "TabSize=8\n", {}},
        {{"-i", "8"}, "TabSize=8\n", {}},
        {{"-i:8"}, "TabSize=8\n", {}},
        {{"-i=8"}, "TabSize=8\n", {}},
        {{"-I", "8", "f"}, "TabSize=8\n", {"f"}},
        {{"-i"}, "", {}, 'i'},  // reported, not set to an empty value
        {{"f", "-I"}, "", {"f"}, 'i'},
        {{"-i="}, "TabSize\n", {}},
        {{"-c", "-v"}, "ConfigFile=-v\n", {}},
        {{"-calt.cfg"}, "ConfigFile=alt.cfg\n", {}},
        {{"-v"}, "ShowVirtualSpace=1\n", {}},
        {{"a", "-t", "b", "-s"}, "UseHardTabs=0\n", {"a", "b"}},
        {{"-m"}, "ForceMono=1\n", {}},
        {{"-x"}, "Which=second\n", {}},
        {{"-k"}, "Flag=taken\n", {}},  // the refusing entry comes first, the next one takes it
        {{"-kk"}, "", {}, 0, "-kk"},
        {{"-vv"}, "", {}, 0, "-vv"},
        {{"-q", "f", "-z"}, "", {"f"}, 0, "-q"},  // unknown: refused, not a name
        {{"-"}, "", {"-"}},
        {{"/d", "x=1"}, "", {"/d", "x=1"}},  // "/" begins a path, not a switch
        {{"/tmp/file"}, "", {"/tmp/file"}},
        {{"-d"}, "", {}, 'd'},
        {{"-d", "=v", "f"}, "", {"f"}, 0, "-d"},
        {{"-ds:", "g"}, "", {"g"}, 0, "-ds:"},
        {{"-d", "doc.txt"}, "", {}, 0, "-d"},  // a definition has its "="
        {{"-dTabSize", "doc.txt"}, "", {"doc.txt"}, 0, "-dTabSize"},
        {{"-d", "#k=1"}, "", {}, 0, "-d"},  // a key that would read back as a comment
        {{"--help"}, "ShowHelp=1\n", {}},
        {{"--version", "f"}, "", {"f"}, 0, "", true},
        {{"--", "--help", "-v", "--"}, "", {"--help", "-v", "--"}},  // the switches end
        {{"-t", "--", "-s"}, "UseHardTabs=1\n", {"-s"}},
        {{"--helpme"}, "", {}, 0, "--helpme"},
        {{"b", "a", "-?", "c"}, "ShowHelp=1\n", {"b", "a", "c"}},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const char* a : c.args)
            line += std::string(a) + " ";
        Processed p = Process(c.args);
        EXPECT_EQ(p.definitions, c.definitions) << line;
        EXPECT_EQ(p.files, c.files) << line;
        EXPECT_EQ(p.problems.missing_parameter, c.missing) << line;
        EXPECT_STREQ(p.problems.refused ? p.problems.refused : "", c.refused) << line;
        EXPECT_EQ(p.problems.version, c.version) << line;
    }
}

TEST(SwitchesTest, KeepsTheFirstNamesThatFit)
{
    std::vector<std::string> names;
    std::vector<const char*> args;
    for (int i = 0; i < 60; ++i)
        names.push_back("f" + std::to_string(i));
    for (auto& n : names)
        args.push_back(n.c_str());
    Processed p = Process(args);
    ASSERT_EQ(p.files.size(), 49u);
    EXPECT_EQ(p.files.front(), "f0");
    EXPECT_EQ(p.files.back(), "f48");
    EXPECT_EQ(Process({"a", "b", "c"}, 3).files, (std::vector<std::string>{"a", "b"}));
    // Switches after the dropped names still count.
    args.push_back("-v");
    EXPECT_EQ(Process(args).definitions, "ShowVirtualSpace=1\n");
}

TEST(SwitchesTest, HelpListsPathsSyntaxAndSwitchesInTableOrder)
{
    const std::string expected =
        "default configuration from \"/opt/tsl/tsl.cfg\"\n"
        "user configuration from \"/home/u/.config/tsl.cfg\"\n"
        "syntax:  tsl [switches] [<filename> ...]\n" +
        std::string(test::kTslSwitchHelp);
    auto config = Config::FromLayers(nullptr, nullptr, nullptr, "/home/u/.config/tsl.cfg", "/opt/tsl/tsl.cfg");
    char buffer[1200] = "";
    AppendSwitchHelp(config.Get(), &kSwitches, "/opt/tsl/tsl", "[switches] [<filename> ...]", buffer, sizeof buffer);
    EXPECT_EQ(buffer, expected);

    // Empty paths are left out; the program is named as typed, without its folder.
    auto no_paths = Config::FromLayers(nullptr, nullptr, nullptr, nullptr, "");
    buffer[0] = '\0';
    AppendSwitchHelp(no_paths.Get(), &kSwitches, "tsl", "[switches] [<filename> ...]", buffer, sizeof buffer);
    EXPECT_EQ(buffer, expected.substr(expected.find("syntax:")));

    // The text is cut at the buffer's end.
    char small[40] = "";
    AppendSwitchHelp(config.Get(), &kSwitches, "/opt/tsl/tsl", "[switches] [<filename> ...]", small, sizeof small);
    EXPECT_EQ(small, expected.substr(0, sizeof small - 1));
}

}  // namespace
}  // namespace tsl
