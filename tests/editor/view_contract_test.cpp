// The headless test view runs the view contract: the core's tests drive a
// view whose ring, cursor and scrolling are the product's.
#include <gtest/gtest.h>

#include "tests/support/test_view.h"
#include "tests/support/view_contract.h"

namespace tsl {
namespace {

class TestViewSubject final : public test::ContractSubject {
public:
    View* Start() override
    {
        view_ = test::TestView::Create();
        if (!view_)
            return nullptr;
        view_->SetPageSize(Line{test::kContractRows}, Column{test::kContractColumns});
        return view_.Get();
    }
    void Settle() override { EXPECT_TRUE(view_->RunUntilIdle()); }
    void Finish() override
    {
        view_->Shutdown();
        view_.Reset();
    }
    Configuration* DocumentConfig() override { return view_->config.Get(); }

private:
    Ref<test::TestView> view_;
};

TEST(ViewContract, TestView)
{
    TestViewSubject subject;
    test::RunViewContract(&subject);
}

}  // namespace
}  // namespace tsl
