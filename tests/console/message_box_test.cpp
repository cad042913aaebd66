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
    void Show(std::function<BoxAnswer()> box)
    {
        worker_.body = [this, box] {
            result_ = box();
            done_ = true;
        };
        ASSERT_TRUE(test::Start(&worker_));
        test::Pump();
        ASSERT_FALSE(done_);
    }
    BoxAnswer Answer()
    {
        test::Pump();
        test::Finish(1);
        EXPECT_TRUE(done_);
        return result_;
    }

    Ref<TextWindow> main_;
    Worker worker_;
    BoxAnswer result_ = BoxAnswer::kNone;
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
    EXPECT_EQ(Answer(), BoxAnswer::kYes);
    EXPECT_EQ(GetFocusWindow(), main_);
}

struct QuestionCase {
    const char* name;
    BoxAnswer default_answer;
    std::vector<ConsoleEvent> events;
    BoxAnswer answer;
};

TEST_F(MessageBoxTest, QuestionAnswers)
{
    using test::KeyEvent;
    using test::MouseEvent;
    const QuestionCase cases[] = {
        {"enter on the default yes", BoxAnswer::kYes, {KeyEvent(kVkEnter), KeyEvent(kVkEnter, kKeyReleased)},
         BoxAnswer::kYes},
        {"default no starts on no", BoxAnswer::kNo, {KeyEvent(kVkEnter), KeyEvent(kVkEnter, kKeyReleased)},
         BoxAnswer::kNo},
        {"esc cancels", BoxAnswer::kYes, {KeyEvent(kVkEscape), KeyEvent(kVkEscape, kKeyReleased)}, BoxAnswer::kCancel},
        {"the hot key n", BoxAnswer::kYes, {KeyEvent('N', 0, 'n'), KeyEvent('N', kKeyReleased)}, BoxAnswer::kNo},
        {"tab to no", BoxAnswer::kNone, {KeyEvent(kVkTab), KeyEvent(kVkSpace), KeyEvent(kVkSpace, kKeyReleased)}, BoxAnswer::kNo},
        // 40 x 11 at (0, 0): the close box is at columns 1 and 2 of row 0.
        {"the close box", BoxAnswer::kYes,
         {MouseEvent(1, 0, kMouseButtonLeft, kMouseButtonLeft, kMouseDoubleClick), MouseEvent(1, 0, kMouseButtonLeft, 0)},
         BoxAnswer::kCancel},
    };
    for (const QuestionCase& c : cases) {
        SCOPED_TRACE(c.name);
        result_ = BoxAnswer::kNone;
        done_ = false;
        BoxAnswer d = c.default_answer;
        Show([d] { return QuestionBox("Save Changes?", "The file was changed. Save it?", d); });
        for (const ConsoleEvent& e : c.events)
            test::Post(e);
        EXPECT_EQ(Answer(), c.answer);
    }
}

TEST_F(MessageBoxTest, ADialogClosedAnotherWayReadsAsCancel)
{
    Show([] { return QuestionBox("Q", "really?", BoxAnswer::kYes); });
    Ref<TextWindow> box = main_->GetPrevious();  // the box stands in front of the main window
    ASSERT_TRUE(box);
    ASSERT_NE(box, main_);
    box->Close();
    EXPECT_EQ(Answer(), BoxAnswer::kCancel);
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
    BoxAnswer message = BoxAnswer::kYes, question = BoxAnswer::kYes;
    {
        test::FailNothrowAllocations fail(1);
        message = MessageBox("Error", "disk full");
        question = QuestionBox("Save?", "save it?", BoxAnswer::kYes);
    }
    SetMessageFallback(nullptr, nullptr);
    EXPECT_EQ(message, BoxAnswer::kNone);
    EXPECT_EQ(question, BoxAnswer::kCancel);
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
    EXPECT_EQ(Answer(), BoxAnswer::kYes);
}

}  // namespace
}  // namespace tsl
