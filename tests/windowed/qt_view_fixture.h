// The base of the offscreen Qt view tests: Qt's events run with the run
// token given up (so the view's worker can run), a wait until the worker is
// idle and a condition holds, and the view closed and its EditView released
// after each test, with no window left counted.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "foundation/object.h"
#include "foundation/run_token.h"
#include "tests/support/temp_dir.h"
#include "tests/windowed/qt_test_app.h"
#include "windowed/qt_view.h"
#include "windowed/window_thread.h"

namespace tsl::test {

class QtViewFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(TestApplication()->Ok()); }

    void TearDown() override
    {
        if (view_) {
            view_->Close();
            Pump();
            view_.Reset();
        }
        QtView::ReleaseRetired();
        Pump();
        EXPECT_EQ(LiveCount(), 0);
    }

    // Runs Qt's events with the run token given up, so the worker can run.
    static void Pump() { test::Pump(); }

    // Pumps until the worker is idle and `done` holds (about 20 s at most).
    template <class Done>
    bool Settle(Done done)
    {
        for (int i = 0; i < 20000; ++i) {
            Pump();
            EditView* edit = view_ ? view_->Edit() : nullptr;
            const bool idle = !edit || (edit->PendingCount() == 0 && !edit->IsRunning() && edit->IsWorkerIdle());
            if (idle && done())
                return true;
            (void)Wait(1);
        }
        return false;
    }
    bool Settle()
    {
        return Settle([] { return true; });
    }

    TempDir dir_;
    Ref<QtView> view_;
};

}  // namespace tsl::test
