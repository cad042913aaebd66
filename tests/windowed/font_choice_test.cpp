// The editor font: the pixel size for a line height, fallbacks for a face
// that is not there, and settings that survive round trips unchanged.
#include "windowed/font_choice.h"

#include <gtest/gtest.h>

#include <QFontInfo>

#include <string>

#include "config/config.h"
#include "config/config_value.h"
#include "tests/windowed/qt_test_app.h"

namespace tsl {
namespace {

// A font whose leading grows with its size: line height = size + size / 5.
std::int64_t WithLeading(int size, const void*) { return size + size / 5; }
std::int64_t Doubled(int size, const void*) { return 2 * static_cast<std::int64_t>(size); }

TEST(FontChoiceTest, ThePixelSizeIsTheOneWhoseLineHeightIsTheSetting)
{
    const struct {
        LineHeightAt height_at;
        std::int64_t line_height;
        int size;
    } cases[] = {
        {WithLeading, 14, 12},  // not 14: that one would measure 16
        {WithLeading, 16, 14},
        {WithLeading, 4, 4},
        {Doubled, 15, 7},  // no size measures 15: the largest below
        {Doubled, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PixelSizeForLineHeight(c.line_height, c.height_at, nullptr), c.size) << c.line_height;
}

class FontSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::TestApplication()->Ok());
        store_ = ConfigStore::MakeMemory();
        config_ = Config::FromLayers(nullptr, store_.Get(), nullptr, nullptr, nullptr);
        ASSERT_TRUE(config_);
    }
    std::int32_t Number(const char* key)
    {
        std::int32_t value = -1;
        (void)config_->GetNumber(nullptr, key, kWidthS32, &value);
        return value;
    }
    std::string Face()
    {
        char face[50] = {};
        (void)config_->GetString(nullptr, "FontName", nullptr, face, sizeof face);
        return face;
    }
    Ref<ConfigStore> store_;
    Ref<Config> config_;
};

TEST_F(FontSettingsTest, AFallbackWritesItsMeasuresAndTheyComeBackUnchanged)
{
    const FontChoice first = ChooseEditorFont(config_.Get());
    EXPECT_FALSE(first.from_settings);
    const std::int64_t height = LineHeightOf(first.font);
    ASSERT_TRUE(WriteFontSettings(config_.Get(), first.font, 7, height));
    EXPECT_EQ(Face(), QFontInfo(first.font).family().toStdString());
    EXPECT_EQ(Number("FontHeight"), height);
    EXPECT_EQ(Number("FontWidth"), 7);
    EXPECT_EQ(Number("FontType"), 1);
    EXPECT_EQ(Number("FontCharSet"), 0);
    // Each start reads the height and writes what it measured: it stays.
    for (int round = 0; round < 3; ++round) {
        const FontChoice again = ChooseEditorFont(config_.Get());
        EXPECT_TRUE(again.from_settings);
        EXPECT_EQ(LineHeightOf(again.font), height) << "round " << round;
    }
}

TEST_F(FontSettingsTest, HeightsOfTheFaceAreMetAndAMissingFaceFallsBack)
{
    ASSERT_TRUE(config_->SetString(nullptr, "FontName", nullptr, "DejaVu Sans Mono"));
    for (const int height : {12, 17, 30}) {
        ASSERT_TRUE(config_->SetNumber(nullptr, "FontHeight", kWidthS32, static_cast<std::uint64_t>(height)));
        const FontChoice choice = ChooseEditorFont(config_.Get());
        if (!choice.from_settings)
            GTEST_SKIP() << "DejaVu Sans Mono is not installed";
        EXPECT_LE(LineHeightOf(choice.font), height);
        EXPECT_GE(LineHeightOf(choice.font), height - 2) << "the nearest size below";
    }
    ASSERT_TRUE(config_->SetString(nullptr, "FontName", nullptr, "No Such Face At All"));
    EXPECT_FALSE(ChooseEditorFont(config_.Get()).from_settings);
}

}  // namespace
}  // namespace tsl
