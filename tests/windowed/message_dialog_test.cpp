// The message box offscreen: questions from two threads answered in turn,
// the default button and title, Cancel for every caller when the box goes
// or the commands are cancelled, and no unseen Yes on the window thread.
#include "windowed/message_dialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <string>

#include "config/config.h"
#include "config/startup.h"
#include "foundation/run_token.h"
#include "tests/windowed/qt_test_app.h"
#include "windowed/qt_view.h"

namespace tsl {
namespace {

using test::Pump;
using test::PumpUntil;


// Puts questions to the message box and checks the answers that come back, once through a view and
// once on boxes of the test's own. Threads started by the fixture wait in the view's Ask, while
// the test thread pumps events, reads the label of the shown question and clicks a button or
// closes the box. The answer returns through the asker's fields. One asker must have joined the
// queue before the next starts, or the order of the questions would be left to the threads.
std::string Shown(const QDialog* box)
{
    const QLabel* label = box->findChild<QLabel*>(QStringLiteral("id1000"));
    return label ? label->text().toStdString() : std::string("<no id1000>");
}

void Click(QDialog* box, const char* id)
{
    QPushButton* button = box->findChild<QPushButton*>(QString::fromUtf8(id));
    // A failed assertion returns from this helper only, so the calling test goes on with its next
    // line.
    ASSERT_NE(button, nullptr) << id;
    // Asks whether the button would show if the box did, so the check also holds while the box
    // itself is still hidden.
    ASSERT_TRUE(button->isVisibleTo(box)) << id;
    button->click();
}

// A question asked from a thread of its own, as a command asks it.
struct Asker {
    // The thread gets only a pointer to an asker on the test's stack, so a test must wait for
    // `done` before it returns.
    QtView* view;
    const char* text;
    Answer default_answer = Answer::kYes;
    // Starts as a value that no test expects, so an answer that was never stored fails the
    // comparison.
    Answer answer = Answer::kNone;
    bool done = false;

    static void Run(void* argument)
    {
        Asker* asker = static_cast<Asker*>(argument);
        asker->answer = asker->view->Ask(nullptr, asker->text, asker->default_answer);
        asker->done = true;
    }
};

class MessageDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::TestApplication()->Ok());
        store_ = ConfigStore::MakeMemory();
        config_ = Config::FromLayers(store_.Get(), nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(config_);
        view_ = QtView::Create(config_.Get());
        ASSERT_TRUE(view_);
    }

    void TearDown() override
    {
        view_->Close();
        Pump();
        view_.Reset();
        QtView::ReleaseRetired();
        Pump();
        // The fixture still holds the store and the configuration here, so an expected count of 0
        // cannot include them.
        EXPECT_EQ(LiveCount(), 0);
    }

    // Starts `asker` and waits until its question has joined the queue.
    void StartAsking(Asker* asker, std::size_t queued_before)
    {
        ASSERT_NE(CreateThread(Asker::Run, asker), nullptr);
        // Waits for exactly one more record than before. A question answered in the meantime would
        // keep the count too low and the wait would fail.
        ASSERT_TRUE(PumpUntil([&] { return Queued() == queued_before + 1; }));
    }

    std::size_t Queued() const
    {
        std::size_t n = 0;
        // A view without a box counts as an empty queue; otherwise the records are walked through
        // their own links.
        for (const MessageRecord* r = view_->Messages() ? view_->Messages()->Head() : nullptr; r; r = r->next)
            ++n;
        return n;
    }

    Ref<ConfigStore> store_;
    Ref<Config> config_;
    Ref<QtView> view_;
};

TEST_F(MessageDialogTest, QuestionsFromTwoThreadsAreShownInTurnAndEachGetsItsOwnAnswer)
{
    Asker first{view_.Get(), "first?"};
    Asker second{view_.Get(), "second?"};
    StartAsking(&first, 0);
    StartAsking(&second, 1);
    MessageDialog* box = view_->Messages();
    ASSERT_TRUE(PumpUntil([&] { return box->isVisible(); }));
    EXPECT_EQ(Shown(box), "first?");
    EXPECT_EQ(box->windowTitle().toStdString(), Title());
    Click(box, "id7");
    ASSERT_TRUE(PumpUntil([&] { return first.done; }));
    EXPECT_EQ(first.answer, Answer::kNo);
    // The second caller must still be blocked in Ask: the click answered the first record alone,
    // and the box moved on without hiding.
    EXPECT_FALSE(second.done);
    EXPECT_EQ(Shown(box), "second?");
    Click(box, "id6");
    ASSERT_TRUE(PumpUntil([&] { return second.done; }));
    EXPECT_EQ(second.answer, Answer::kYes);
    // With no record left to show, the box hides itself.
    EXPECT_FALSE(box->isVisible());
}

TEST_F(MessageDialogTest, ClosingTheBoxAnswersTheShownQuestionCancelAndShowsTheNext)
{
    Asker first{view_.Get(), "first?"};
    Asker second{view_.Get(), "second?"};
    StartAsking(&first, 0);
    StartAsking(&second, 1);
    MessageDialog* box = view_->Messages();
    box->close();
    ASSERT_TRUE(PumpUntil([&] { return first.done; }));
    EXPECT_EQ(first.answer, Answer::kCancel);
    EXPECT_EQ(Shown(box), "second?");
    // Escape is Cancel too.
    box->reject();
    ASSERT_TRUE(PumpUntil([&] { return second.done; }));
    EXPECT_EQ(second.answer, Answer::kCancel);
}

TEST_F(MessageDialogTest, CancelCommandsAndClosingTheWindowAnswerEveryWaitingCallerCancel)
{
    Asker asked{view_.Get(), "save?"};
    StartAsking(&asked, 0);
    // The view stays usable after this. The queue must be empty again and take new questions, as
    // the next two askers count from 0.
    view_->CancelCommands();
    ASSERT_TRUE(PumpUntil([&] { return asked.done; }));
    EXPECT_EQ(asked.answer, Answer::kCancel);

    Asker first{view_.Get(), "first?"};
    Asker second{view_.Get(), "second?"};
    StartAsking(&first, 0);
    StartAsking(&second, 1);
    // TearDown closes the view once more, so Close has to bear a second call.
    view_->Close();
    ASSERT_TRUE(PumpUntil([&] { return first.done && second.done; }));
    EXPECT_EQ(first.answer, Answer::kCancel);
    EXPECT_EQ(second.answer, Answer::kCancel);
}

TEST_F(MessageDialogTest, DestroyingTheBoxAnswersEveryQueuedRecordCancel)
{
    MessageDialog* box = new MessageDialog(nullptr, "T");
    // The box links these records but does not own them. They outlive it here, which is why they
    // can be read after the delete.
    MessageRecord records[3];
    for (MessageRecord& record : records) {
        record.question = true;
        box->Enqueue(&record);
    }
    delete box;
    for (const MessageRecord& record : records) {
        EXPECT_TRUE(record.answered);
        EXPECT_EQ(record.answer, Answer::kCancel);
        EXPECT_FALSE(record.queued);
    }
}

TEST_F(MessageDialogTest, TheDefaultButtonFollowsTheDefaultAnswerAndAMissingTitleIsTheConfiguredOne)
{
    struct Case {
        bool question;
        Answer default_answer;
        const char* button;
    };
    // A question's default button follows its default answer, while a message gets id1 whatever
    // the default answer says, as the last two rows show.
    constexpr Case kCases[] = {
        {true, Answer::kYes, "id6"},   {true, Answer::kNo, "id7"}, {true, Answer::kCancel, "id2"},
        {false, Answer::kYes, "id1"}, {false, Answer::kCancel, "id1"},
    };
    for (const Case& c : kCases) {
        MessageDialog box(nullptr, "Configured");
        MessageRecord record;
        record.question = c.question;
        record.default_answer = c.default_answer;
        box.Enqueue(&record);
        ASSERT_NE(box.DefaultButton(), nullptr) << c.button;
        EXPECT_EQ(box.DefaultButton()->objectName().toStdString(), c.button);
        EXPECT_EQ(box.windowTitle().toStdString(), "Configured");
        // A message has OK only; a question Yes, No and Cancel.
        EXPECT_EQ(box.findChild<QPushButton*>(QStringLiteral("id1"))->isVisibleTo(&box), !c.question);
        EXPECT_EQ(box.findChild<QPushButton*>(QStringLiteral("id7"))->isVisibleTo(&box), c.question);
    }
}

TEST_F(MessageDialogTest, OnTheWindowThreadAMessageShowsWithoutWaitingAndAQuestionIsNeverAnsweredYes)
{
    view_->ShowMessage(nullptr, "one");
    view_->ShowMessage("Later", "two");
    MessageDialog* box = view_->Messages();
    ASSERT_NE(box, nullptr);
    // The window thread's own message is replaced, not queued twice.
    EXPECT_EQ(Queued(), 1u);
    EXPECT_EQ(Shown(box), "two");
    EXPECT_EQ(box->windowTitle().toStdString(), "Later");
    Click(box, "id1");
    EXPECT_EQ(Queued(), 0u);
#ifdef NDEBUG
    // Here Ask returns at once with Cancel although the default answer is Yes, and it leaves
    // nothing in the queue.
    EXPECT_EQ(view_->Ask(nullptr, "overwrite?", Answer::kYes), Answer::kCancel);
    EXPECT_EQ(Queued(), 0u);
#else
    // The statement runs in a child process, so the view of this process is not touched by the
    // abort.
    EXPECT_DEATH((void)view_->Ask(nullptr, "overwrite?", Answer::kYes), "window thread");
#endif
}

}  // namespace
}  // namespace tsl
