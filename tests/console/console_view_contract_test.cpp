// The console view runs the view contract on the driver's headless grid:
// a 41 x 12 terminal leaves 10 text rows and 40 columns beside both scroll
// bars and the status line once a contract document is shown.
#include <gtest/gtest.h>

#include "console/console_view.h"
#include "console/event_loop.h"
#include "tests/console/toolkit_support.h"
#include "tests/support/view_contract.h"
#include "tests/support/wait_until_idle.h"

namespace tsl {
namespace {

class ConsoleSubject final : public test::ContractSubject {
public:
    explicit ConsoleSubject(Config* config) : config_(config) {}
    View* Start() override
    {
        view_ = ConsoleView::Create(config_);
        return view_.Get();
    }
    // The loop paints (which finds the width of the lines) and lays out.
    void Settle() override
    {
        EXPECT_TRUE(test::WaitUntilIdle(view_ ? view_->Edit() : nullptr, 20000, [] { test::Pump(); }));
        test::Pump();
    }
    void Finish() override
    {
        view_->Close();
        test::Pump();
        view_.Reset();
        ConsoleView::ReleaseRetired();
    }
    Configuration* DocumentConfig() override { return config_; }

private:
    Config* config_;
    Ref<ConsoleView> view_;
};

class ConsoleViewContract : public test::ToolkitTest {};

TEST_F(ConsoleViewContract, ConsoleView)
{
    Open(static_cast<std::int32_t>(test::kContractColumns) + 1, static_cast<std::int32_t>(test::kContractRows) + 2);
    ConsoleSubject subject(config_.Get());
    test::RunViewContract(&subject);
}

}  // namespace
}  // namespace tsl
