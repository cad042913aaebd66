// An append to the clipboard reads the clipboard first, which gives the run
// token up: the text can change before the copy. The copy must take the
// range as the text stands then, not offsets computed before.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/edit_text.h"
#include "foundation/clipboard.h"
#include "foundation/clipboard_store.h"
#include "tests/support/private_clipboard.h"

namespace tsl {
namespace {

// A desktop clipboard that holds "old" and, while it is being read, lets
// "another thread" put a line in front of the text.
class ChangingDesktop final : public DesktopClipboard {
public:
    bool IsAvailable() override { return true; }
    Text ReadText(ClipboardContent* content) override
    {
        if (text && !changed) {
            changed = true;
            EXPECT_TRUE(text->InsertText(Position{Line{0}, Column{0}}, "inserted meanwhile\n"));
        }
        const std::string& now = written.empty() ? kOld : written;
        if (!content->Allocate(static_cast<std::uint32_t>(now.size())))
            return Text::kNone;
        std::memcpy(content->text.Get(), now.data(), now.size());
        content->size = static_cast<std::uint32_t>(now.size());
        content->kind = 1;
        return Text::kTextWithRecord;
    }
    ClipboardFailure WriteText(const std::uint8_t* bytes, std::uint32_t size, std::uint32_t,
                               std::uint32_t) override
    {
        written.assign(reinterpret_cast<const char*>(bytes), size);
        return ClipboardFailure::kNone;
    }
    const std::string kOld = "old";
    EditText* text = nullptr;
    bool changed = false;
    std::string written;
};

std::string ClipboardText()
{
    Ref<ClipboardRecord> record = OpenClipboardForReading();
    if (!record)
        return "<none>";
    std::string out(record->Size(), '\0');
    record->Read(0, out.data(), out.size());
    return out;
}

TEST(ClipboardYield, AppendingCopiesTheRangeAsTheTextStandsAfterTheRead)
{
    struct Case {
        const char* name;
        bool lines;
        std::string expected;
    };
    const Case cases[] = {
        {"stream", false, "oldfirst line\nsec"},
        {"lines", true, "oldfirst line\nsecond line\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PrivateClipboard isolated;
        ChangingDesktop desktop;
        DesktopClipboard* previous = SetDesktopClipboard(&desktop);
        Ref<EditText> text = EditText::Create();
        ASSERT_TRUE(text);
        ASSERT_TRUE(text->InsertText(Position{}, "first line\nsecond line\nthird line\n"));
        desktop.text = text.Get();
        // Lines 1 and 2 after the change are the old lines 0 and 1.
        bool copied = c.lines ? text->CopyLines(true, Line{1}, Line{2})
                              : text->CopyStream(true, Range{Position{Line{1}, Column{0}}, Position{Line{2}, Column{3}}});
        desktop.text = nullptr;
        EXPECT_TRUE(copied);
        EXPECT_TRUE(desktop.changed);
        EXPECT_EQ(desktop.written, c.expected);
        EXPECT_EQ(ClipboardText(), c.expected);
        SetDesktopClipboard(previous);
    }
}

}  // namespace
}  // namespace tsl
