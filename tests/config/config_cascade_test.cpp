// Section views and cascades over configuration stores.
#include "config/config_cascade.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_store.h"
#include "config/config_value.h"
#include "tests/config/name_lists.h"

namespace tsl {
namespace {

// Tests views that fix one section of a store, and cascades that stack up to three such views.
// Stores are filled in memory through definitions, and Text and Get turn their state into plain
// strings to compare. Reads fall through a cascade's views in order, while writes land in the
// second view. The views change the shared store in place, so the statements of a test depend on
// their order: a later expected text includes the earlier writes.
std::string Text(ConfigStore* store) { return std::string(store->Text(), store->TextSize()); }

std::string Get(ConfigSection* view, const char* key)
{
    char value[64];
    return view->GetString(key, nullptr, value, sizeof value) ? value : "<none>";
}

using test::Names;

TEST(ConfigSectionTest, FixesOneSection)
{
    auto store = ConfigStore::MakeMemory();
    ApplyDefinition(store.Get(), "k=top");
    ApplyDefinition(store.Get(), "cpp:k=cpp");
    ApplyDefinition(store.Get(), "cpp:Ext=.c");
    // The store has this section as "cpp". Lookups ignore case, but SectionName gives the name
    // back as it was passed in.
    auto cpp = MakeConfigSection(store.Get(), "CPP");
    auto top = MakeConfigSection(store.Get(), nullptr);
    ASSERT_TRUE(cpp && top);
    EXPECT_STREQ(cpp->SectionName(), "CPP");
    EXPECT_EQ(top->SectionName(), nullptr);
    EXPECT_EQ(Get(cpp.Get(), "k"), "cpp");
    EXPECT_EQ(Get(top.Get(), "k"), "top");
    EXPECT_EQ(Names(cpp->ListKeys().Get()), (std::vector<std::string>{"k", "Ext"}));

    EXPECT_TRUE(cpp->SetNumber("Tabs", kWidthBool, 1));
    std::uint8_t tabs = 0;
    EXPECT_TRUE(cpp->GetNumber("tabs", kWidthBool, &tabs));
    EXPECT_EQ(tabs, 1);
    // The only Ext line holds ".c", so the match ".h" finds nothing and a second line is added.
    // The Delete below then takes just the ".c" line.
    EXPECT_TRUE(cpp->SetString("Ext", ".h", ".h"));
    EXPECT_TRUE(cpp->Delete("Ext", ".c"));
    EXPECT_EQ(Text(store.Get()), "k=top\n\n[cpp]\nk=cpp\nTabs=1\nExt=.h\n");
    EXPECT_EQ(cpp->FilePath(), nullptr);
    EXPECT_TRUE(cpp->Save());
    // The last argument is the answer for a missing key. With the same fallback the next line can
    // give true only from the stored 1.
    EXPECT_FALSE(ReadBoolean(cpp.Get(), "missing", false));
    EXPECT_TRUE(ReadBoolean(cpp.Get(), "tabs", false));

    EXPECT_FALSE(MakeConfigSection(nullptr, "x"));

    // The view keeps its object alive and has its own copy of the name.
    std::string name = "cpp";
    auto kept = MakeConfigSection(store.Get(), name.c_str());
    name = "xyz";
    cpp.Reset();
    top.Reset();
    store.Reset();
    EXPECT_EQ(Get(kept.Get(), "k"), "cpp");
}

TEST(ConfigCascadeTest, ReadsInOrderAndWritesTheSecondView)
{
    auto store = ConfigStore::MakeMemory();
    ApplyDefinition(store.Get(), "TabSize=8");
    ApplyDefinition(store.Get(), "Wrap=0");
    ApplyDefinition(store.Get(), "base:Font=mono");
    ApplyDefinition(store.Get(), "cpp:TabSize=4");
    // The store is the second layer; the sets made through the views below show up in its text.
    auto config = Config::FromLayers(ConfigStore::MakeMemory().Get(), store.Get(), nullptr, nullptr, nullptr);
    auto cpp = MakeConfigSection(config.Get(), "cpp");
    auto top = MakeConfigSection(config.Get(), nullptr);
    auto base = MakeConfigSection(config.Get(), "base");
    auto cascade = MakeConfigCascade(cpp.Get(), top.Get(), base.Get());
    ASSERT_TRUE(cascade);
    EXPECT_EQ(cascade->SectionName(), nullptr);
    EXPECT_EQ(cascade->FilePath(), nullptr);

    EXPECT_EQ(Get(cascade.Get(), "TabSize"), "4");
    EXPECT_EQ(Get(cascade.Get(), "Wrap"), "0");
    EXPECT_EQ(Get(cascade.Get(), "Font"), "mono");
    EXPECT_EQ(Get(cascade.Get(), "none"), "<none>");
    std::uint32_t tab = 0;
    EXPECT_TRUE(cascade->GetNumber("TabSize", kWidthU32, &tab));
    EXPECT_EQ(tab, 4u);
    // The list joins the views' keys one after another and does not merge them: TabSize from cpp,
    // TabSize and Wrap from the unnamed section, Font from base.
    EXPECT_EQ(Names(cascade->ListKeys().Get()), (std::vector<std::string>{"TabSize", "TabSize", "Wrap", "Font"}));

    // A set moves the key from the first view into the second.
    EXPECT_TRUE(cascade->SetString("TabSize", nullptr, "2"));
    // The old 4 has to go from the first view, because it would hide the 2 now stored in the
    // second.
    EXPECT_EQ(Get(cpp.Get(), "TabSize"), "<none>");
    EXPECT_EQ(Get(cascade.Get(), "TabSize"), "2");
    EXPECT_TRUE(cascade->SetNumber("Wrap", kWidthBool, 1));
    // The [cpp] header stays although its only key is gone, since removing a key takes out just
    // that key's line.
    EXPECT_EQ(Text(store.Get()), "TabSize=2\nWrap=1\n\n[base]\nFont=mono\n\n[cpp]\n");

    // Delete answers with the second view's result.
    ApplyDefinition(store.Get(), "cpp:Only=1");
    // The key stood only in the first view. It is removed there, yet the result is false because
    // the second view had nothing to delete.
    EXPECT_FALSE(cascade->Delete("Only", nullptr));
    EXPECT_EQ(Get(cascade.Get(), "Only"), "<none>");
    EXPECT_TRUE(cascade->Delete("Wrap", nullptr));

    // Without a second view nothing can be written, and the first view keeps its line.
    ApplyDefinition(store.Get(), "cpp:Keep=1");
    auto first_only = MakeConfigCascade(cpp.Get(), nullptr, nullptr);
    EXPECT_FALSE(first_only->SetString("Keep", nullptr, "2"));
    EXPECT_FALSE(first_only->SetNumber("Keep", kWidthU32, 2));
    EXPECT_EQ(Get(first_only.Get(), "Keep"), "1");
    // Unlike the two sets above, Delete does change the first view here, although it returns
    // false.
    EXPECT_FALSE(first_only->Delete("Keep", nullptr));
    EXPECT_EQ(Get(first_only.Get(), "Keep"), "<none>");
    EXPECT_TRUE(first_only->Save());

    auto none = MakeConfigCascade(nullptr, nullptr, nullptr);
    // With no views at all, reads miss, the key list is empty but still usable, and Save succeeds.
    EXPECT_EQ(Get(none.Get(), "TabSize"), "<none>");
    EXPECT_EQ(Names(none->ListKeys().Get()), std::vector<std::string>{});
    EXPECT_TRUE(none->Save());
}

TEST(ConfigCascadeTest, WritesStayWhenBothViewsShowTheSameSection)
{
    // A file without a type reads its settings from the unnamed section
    // over the unnamed section.
    auto store = ConfigStore::MakeMemory();
    ApplyDefinition(store.Get(), "UseHardTabs=yes");
    auto first = MakeConfigSection(store.Get(), nullptr);
    auto second = MakeConfigSection(store.Get(), "");
    auto cascade = MakeConfigCascade(first.Get(), second.Get(), nullptr);
    EXPECT_TRUE(cascade->SetString("TabSize", nullptr, "2"));
    // Both views show the same line, so removing it through the first must come before writing
    // through the second, or the new value would be lost. The removed "yes" also explains why "0"
    // is written instead of "no", and why the key now stands after TabSize.
    EXPECT_TRUE(cascade->SetNumber("UseHardTabs", kWidthBool, 0));
    EXPECT_EQ(Get(cascade.Get(), "TabSize"), "2");
    EXPECT_EQ(Get(cascade.Get(), "UseHardTabs"), "0");
    EXPECT_EQ(Text(store.Get()), "TabSize=2\nUseHardTabs=0\n");
}

TEST(ConfigCascadeTest, SaveNeedsEveryViewToSave)
{
    auto memory = ConfigStore::MakeMemory();
    auto writable = MakeConfigSection(memory.Get(), nullptr);
    auto nothing = Config::FromLayers(nullptr, nullptr, nullptr, nullptr, nullptr);
    auto failing = MakeConfigSection(nothing.Get(), nullptr);  // a Config without layers cannot save
    EXPECT_TRUE(MakeConfigCascade(writable.Get(), writable.Get(), nullptr)->Save());
    // The missing second view is passed over, but one view that fails makes the whole result
    // false.
    EXPECT_FALSE(MakeConfigCascade(writable.Get(), nullptr, failing.Get())->Save());
}

}  // namespace
}  // namespace tsl
