// The Qt view runs the view contract offscreen: its window is sized so that
// the text area beside both scroll bars holds the contract's 10 rows of 40
// columns and the gutters.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollBar>
#include <QStyle>

#include "config/config.h"
#include "foundation/run_token.h"
#include "tests/support/view_contract.h"
#include "tests/support/wait_until_idle.h"
#include "tests/windowed/qt_test_app.h"
#include "windowed/qt_view.h"

namespace tsl {
namespace {

using test::Pump;

class QtSubject final : public test::ContractSubject {
public:
    explicit QtSubject(Config* config) : config_(config) {}
    View* Start() override
    {
        view_ = QtView::Create(config_);
        if (!view_)
            return nullptr;
        const CellSize cell = view_->Cell();
        const int bar = view_->Window()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        view_->Window()->resize(static_cast<int>(test::kContractColumns * cell.width + 2 * kGutter) + bar,
                                static_cast<int>(test::kContractRows * cell.height + 2 * kGutter) + bar);
        return view_.Get();
    }
    // The window paints (which finds the width of the lines, so the
    // horizontal bar comes) and lays out.
    void Settle() override
    {
        EXPECT_TRUE(test::WaitUntilIdle(view_ ? view_->Edit() : nullptr, 20000, [] { Pump(); }));
        if (view_ && view_->Window())
            view_->Window()->Area()->viewport()->repaint();
        Pump();
    }
    void Finish() override
    {
        view_->Close();
        Pump();
        view_.Reset();
        QtView::ReleaseRetired();
        Pump();
    }
    Configuration* DocumentConfig() override { return config_; }

private:
    Config* config_;
    Ref<QtView> view_;
};

TEST(QtViewContract, QtView)
{
    ASSERT_TRUE(test::TestApplication()->Ok());
    Ref<ConfigStore> store = ConfigStore::MakeMemory();
    // The window is sized for the contract's page: no menu bar takes rows.
    ASSERT_TRUE(store->SetString(nullptr, "WindowMenu", nullptr, "0"));
    Ref<Config> config = Config::FromLayers(store.Get(), nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(config);
    QtSubject subject(config.Get());
    test::RunViewContract(&subject);
}

}  // namespace
}  // namespace tsl
