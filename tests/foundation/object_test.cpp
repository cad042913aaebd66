// Reference counting, Ref<T> ownership and Query by name.
#include "foundation/object.h"

#include <gtest/gtest.h>

namespace tsl {
namespace {

// Checks reference counting through Both, one object that implements two interfaces over a single
// count. Its destructor raises the global destroyed, so each test zeroes that number first and
// then reads it to see exactly when the last reference went. References start with MakeRef or
// Adopt, are added by Share, copies and queries, and end with Reset, Release, a null assignment or
// the end of a scope.
class Speaker : public Interface {
public:
    virtual int Speak() = 0;
};

class Counter : public Interface {
public:
    virtual int Next() = 0;
};

int destroyed = 0;

class Both final : public Object<Speaker, Counter> {
public:
    int Speak() override { return 7; }
    int Next() override { return ++n_; }
    Interface* Query(const char* name) override
    {
        if (std::strcmp(name, "SPEAKER") == 0)
            return Hand<Speaker>(this);
        if (std::strcmp(name, "COUNTER") == 0)
            return Hand<Counter>(this);
        return nullptr;
    }

private:
    // Private, so a test cannot delete the object directly or put it on the stack; it has to go
    // through its references.
    ~Both() override { ++destroyed; }
    int n_ = 0;
};

TEST(ObjectTest, NewObjectStartsWithOneReferenceOwnedByItsCreator)
{
    destroyed = 0;
    Both* raw = new Both;
    EXPECT_EQ(raw->RefCount(), 1u);
    {
        // Adopt takes over the creator's reference without adding one, so the count stays 1. The
        // copy makes it 2, and the move merely transfers that second reference.
        Ref<Both> r = Ref<Both>::Adopt(raw);
        EXPECT_EQ(raw->RefCount(), 1u);
        Ref<Both> copy = r;
        EXPECT_EQ(raw->RefCount(), 2u);
        Ref<Both> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(raw->RefCount(), 2u);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(ObjectTest, QueryMatchesNamesExactlyAndKeepsTheWholeObjectAlive)
{
    destroyed = 0;
    Ref<Both> obj = MakeRef<Both>();
    Ref<Counter> counter = QueryAs<Counter>(static_cast<Speaker*>(obj.Get()), "COUNTER");
    ASSERT_TRUE(counter);
    EXPECT_EQ(obj->RefCount(), 2u);
    EXPECT_FALSE(QueryAs<Counter>(static_cast<Speaker*>(obj.Get()), "counter"));
    EXPECT_FALSE(QueryAs<Counter>(static_cast<Speaker*>(obj.Get()), "COUNTER "));
    EXPECT_FALSE(QueryAs<Counter>(nullptr, "COUNTER"));

    obj.Reset();
    EXPECT_EQ(destroyed, 0);  // the counter interface still holds the object
    EXPECT_EQ(counter->Next(), 1);
    Ref<Speaker> speaker = QueryAs<Speaker>(counter.Get(), "SPEAKER");
    ASSERT_TRUE(speaker);
    EXPECT_EQ(speaker->Speak(), 7);
    counter.Reset();
    speaker.Reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(ObjectTest, ShareAddsAReferenceAndDetachHandsItOver)
{
    destroyed = 0;
    Ref<Both> a = MakeRef<Both>();
    Ref<Both> b = Ref<Both>::Share(a.Get());
    EXPECT_EQ(a->RefCount(), 2u);
    // After Detach the count is still 2: the reference now belongs to raw, which has to release it
    // by hand.
    Both* raw = b.Detach();
    EXPECT_EQ(a->RefCount(), 2u);
    raw->Release();
    EXPECT_EQ(a->RefCount(), 1u);
    Ref<Speaker> base = a;  // converting copy
    EXPECT_EQ(a->RefCount(), 2u);
    a = nullptr;
    EXPECT_EQ(destroyed, 0);
    base = nullptr;
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace tsl
