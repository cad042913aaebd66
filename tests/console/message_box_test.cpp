// Message and question boxes: shown from another thread while the loop
// thread runs them, answers by key and by close box, the default answer,
// and the fallback instead of endless retries when memory is out.
#include "console/message_box.h"

#include <gtest/gtest.h>

#include "console/text_dialog.h"
#include "tests/console/toolkit_support.h"
#include "tests/foundation/failing_allocator.h"
#include "tests/support/token_threads.h"

namespace tsl {
namespace {

using test::Worker;

class MessageBoxTest : public test::ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        main_ = TextWindow::Create(nullptr, nullptr, 0, 0, -1, -1, kWindowTakesKeys, config_.Get());
        ASSERT_TRUE(main_);
    }
    void TearDown() override
    {
        main_ = nullptr;
        ToolkitTest::TearDown();
    }
    // Starts a worker that shows a box; it waits in it until the loop (this
    // thread) closes the box.
    void Show(std::function<std::uint32_t()> box)
    {
        worker_.body = [this, box] {
            result_ = box();
            done_ = true;
        };
        ASSERT_TRUE(test::Start(&worker_));
        test::Pump();
        ASSERT_FALSE(done_);
    }
    std::uint32_t Answer()
    {
        test::Pump();
        test::Finish(1);
        EXPECT_TRUE(done_);
        return result_;
    }

    Ref<TextWindow> main_;
    Worker worker_;
    std::uint32_t result_ = 99;
    bool done_ = false;
};

TEST_F(MessageBoxTest, AMessageShowsCentredAndEndsWithOk)
{
    Show([] { return MessageBox("Note", "file saved"); });
    // 40 x 7 centred on a 40 x 12 screen: at (0, 2).
    EXPECT_EQ(test::Cells(1, 2, 7), "[] Note");
    EXPECT_EQ(test::Cells(2, 4, 10), "file saved");
    EXPECT_NE(test::Row(6).find("OK"), std::string::npos);
    EXPECT_EQ(GetFocusWindow() == main_, false);
    test::Type(kVkEnter);
    EXPECT_EQ(Answer(), kAnswerYes);
    EXPECT_EQ(GetFocusWindow(), main_);
}

struct QuestionCase {
    const char* name;
    std::uint32_t default_answer;
    std::vector<ConsoleEvent> events;
    std::uint32_t answer;
};

TEST_F(MessageBoxTest, QuestionAnswers)
{
    using test::KeyEvent;
    using test::MouseEvent;
    const QuestionCase cases[] = {
        {"enter on the default yes", kAnswerYes, {KeyEvent(kVkEnter), KeyEvent(kVkEnter, kKeyReleased)},
         kAnswerYes},
        {"default no starts on no", kAnswerNo, {KeyEvent(kVkEnter), KeyEvent(kVkEnter, kKeyReleased)},
         kAnswerNo},
        {"esc cancels", kAnswerYes, {KeyEvent(kVkEscape), KeyEvent(kVkEscape, kKeyReleased)}, kAnswerCancel},
        {"the hot key n", kAnswerYes, {KeyEvent('N', 0, 'n'), KeyEvent('N', kKeyReleased)}, kAnswerNo},
        {"tab to no", 0, {KeyEvent(kVkTab), KeyEvent(kVkSpace), KeyEvent(kVkSpace, kKeyReleased)}, kAnswerNo},
        // 40 x 11 at (0, 0): the close box is at columns 1 and 2 of row 0.
        {"the close box", kAnswerYes,
         {MouseEvent(1, 0, kMouseButtonLeft, kMouseButtonLeft, kMouseDoubleClick), MouseEvent(1, 0, kMouseButtonLeft, 0)},
         kAnswerCancel},
    };
    for (const QuestionCase& c : cases) {
        SCOPED_TRACE(c.name);
        result_ = 99;
        done_ = false;
        std::uint32_t d = c.default_answer;
        Show([d] { return QuestionBox("Save Changes?", "The file was changed. Save it?", d); });
        for (const ConsoleEvent& e : c.events)
            test::Post(e);
        EXPECT_EQ(Answer(), c.answer);
    }
}

TEST_F(MessageBoxTest, ADialogClosedAnotherWayReadsAsCancel)
{
    Show([] { return QuestionBox("Q", "really?", kAnswerYes); });
    Ref<TextWindow> box = main_->GetPrevious();  // the box stands in front of the main window
    ASSERT_TRUE(box);
    ASSERT_NE(box, main_);
    box->Close();
    EXPECT_EQ(Answer(), kAnswerCancel);
}

TEST_F(MessageBoxTest, WithoutMemoryTheBoxesFallBackInsteadOfRetrying)
{
    struct Seen {
        std::string title, text;
        int calls = 0;
    } seen;
    SetMessageFallback(
        [](const char* title, const char* text, void* raw) {
            auto* s = static_cast<Seen*>(raw);
            s->title = title;
            s->text = text;
            ++s->calls;
        },
        &seen);
    std::uint32_t message, question;
    {
        test::FailNothrowAllocations fail(1);
        message = MessageBox("Error", "disk full");
        question = QuestionBox("Save?", "save it?", kAnswerYes);
    }
    SetMessageFallback(nullptr, nullptr);
    EXPECT_EQ(message, 0u);
    EXPECT_EQ(question, kAnswerCancel);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.text, "disk full");
    EXPECT_EQ(seen.title, "Error");
    // The reserve could not come back meanwhile; the next window brings it.
    Ref<TextWindow> w = TextWindow::Create(nullptr, nullptr, 0, 0, 1, 1, 0);
    EXPECT_TRUE(w);
    EXPECT_TRUE(ReserveExists());
}

TEST_F(MessageBoxTest, ReleasingTheReserveLetsTheBoxBeShown)
{
    // The reserve is gone and cannot be had again: windows fail until it is
    // released, so the box shows on its second try.
    {
        test::FailNothrowAllocations fail(3000);
        ReleaseReserve();
        RestoreReserve();
        EXPECT_FALSE(ReserveExists());
    }
    worker_.body = [this] {
        test::FailNothrowAllocations fail(3000);
        result_ = MessageBox("Note", "low");
        done_ = true;
    };
    ASSERT_TRUE(test::Start(&worker_));
    test::Pump();
    ASSERT_FALSE(done_);
    EXPECT_EQ(test::Cells(2, 4, 3), "low");
    test::Type(kVkEnter);
    EXPECT_EQ(Answer(), kAnswerYes);
}

}  // namespace
}  // namespace tsl
