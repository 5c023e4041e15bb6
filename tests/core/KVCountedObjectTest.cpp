/*
 * Checks intrusive reference counting on two counted bases and on the smart pointer over them. An
 * object starts with one reference that belongs to whoever called new, and it deletes itself when
 * Release reaches zero. Constructors and destructors move the shared gCountedAlive, which the
 * fixture zeroes before a test and expects at zero after it, so a leaked object fails its test
 * even where the body checks nothing. The last test stands apart and counts destructor calls
 * through its own local counter.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/ContainerUtility.h"
#include "core/KVCountedObject.h"
#include "tests/core/CountedTestObject.h"

namespace {

using Counted = CountedTestObject;

class SMPCounted : public TKVSMPCountedObject {
public:
    SMPCounted() { ++gCountedAlive; }
    ~SMPCounted() override { --gCountedAlive; }
};

class CountedTest : public ::testing::Test {
protected:
    void SetUp() override { gCountedAlive = 0; }
    // Runs after the test body's locals are gone, so references held by smart pointers have been
    // given back by now.
    void TearDown() override { EXPECT_EQ(gCountedAlive, 0); }
};

TEST_F(CountedTest, StartsAtOneAndDeletesItselfAtZero) {
    auto* c = new Counted;
    EXPECT_EQ(c->AddRef(), 2);
    EXPECT_EQ(c->Release(), 1);
    EXPECT_EQ(gCountedAlive, 1);
    EXPECT_EQ(c->Release(), 0);
    EXPECT_EQ(gCountedAlive, 0);

    auto* s = new SMPCounted;
    EXPECT_EQ(CallAddRef(static_cast<IKVUnknown*>(s)), 2);
    EXPECT_EQ(CallRelease(static_cast<IKVUnknown*>(s)), 1);
    EXPECT_EQ(s->Release(), 0);
}

TEST_F(CountedTest, QueryInterfaceIsNeverSupported) {
    auto* c = new Counted;
    // A recognisable non-null value shows that the refused query leaves the out parameter alone
    // instead of clearing it.
    void* out = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(c->QueryInterface(KVGUID{}, &out), KVErr(0x80014002u));
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1234));
    c->Release();
}

TEST_F(CountedTest, PointerAssignmentCountsNewBeforeOld) {
    auto* a = new Counted;
    {
        TKVCountedPtr<Counted> p(a);
        EXPECT_EQ(a->Count(), 2);
        p = a;  // itself: unchanged
        EXPECT_EQ(a->Count(), 2);
        const TKVCountedPtr<Counted>& same = p;
        p = same;
        EXPECT_EQ(a->Count(), 2);
        a->Release();  // p now holds the only reference
        // With one reference left, releasing before adding would delete the object in the middle
        // of the assignment; adding first takes the count 1, 2, 1.
        p = p.operator->();
        EXPECT_EQ(gCountedAlive, 1);

        TKVCountedPtr<Counted> q(p);
        EXPECT_EQ(q->Count(), 2);
        q = nullptr;
        EXPECT_TRUE(!q);
        EXPECT_TRUE(q == nullptr);
        EXPECT_TRUE(p != nullptr);
        EXPECT_EQ(q.Release(), 0);
        EXPECT_TRUE(p == a);
        EXPECT_EQ(p.Release(), 0);  // the last reference
        EXPECT_EQ(gCountedAlive, 0);
        EXPECT_TRUE(!p);
    }
}

TEST_F(CountedTest, AddressOfHandsOutTheSlotWithoutReleasing) {
    auto* a = new Counted;
    TKVCountedPtr<Counted> p(a);
    a->Release();
    Counted** slot = &p;
    EXPECT_EQ(*slot, a);
    EXPECT_EQ(gCountedAlive, 1);
    // A creation through the slot first releases what it holds.
    TKVCountedObject::Create(slot);
    // The new object may reuse the freed address, so the test checks for non-null and not for a
    // difference from a.
    EXPECT_NE(static_cast<Counted*>(p), nullptr);
    EXPECT_EQ(p->Count(), 1);
    EXPECT_EQ(gCountedAlive, 1);
}

TEST_F(CountedTest, CreateEmptiesTheOutParameterFirst) {
    Counted* out = new Counted;
    out->AddRef();  // keep it to observe the release
    Counted* old = out;
    TKVCountedObject::Create(&out);
    // old is still alive here, so the new object cannot share its address.
    EXPECT_NE(out, old);
    EXPECT_EQ(old->Count(), 1);
    old->Release();
    EXPECT_EQ(out->Count(), 1);
    out->Release();
    TKVCountedObject::Create<Counted>(nullptr);
    SMPCounted* s = nullptr;
    TKVSMPCountedObject::Create(&s);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Release(), 0);
}

TEST_F(CountedTest, ReleaseIfNotNullEmptiesTheSlot) {
    Counted* c = new Counted;
    ReleaseIfNotNull(&c);
    EXPECT_EQ(c, nullptr);
    ReleaseIfNotNull(&c);
    ReleaseIfNotNull<Counted>(nullptr);
}

}  // namespace

// A map of names to objects it owns through bare pointers is emptied with every object deleted
// through its own destructor, null entries skipped.
TEST(ContainerUtility, ClearingAMapDeletesItsObjects) {
    struct Base {
        virtual ~Base() = default;
    };
    struct Counted : Base {
        explicit Counted(int* c) : count(c) {}
        ~Counted() override { ++*count; }
        int* count;
    };
    int deleted = 0;
    std::map<std::string, Base*> map{{"a", new Counted(&deleted)}, {"b", nullptr}, {"c", new Counted(&deleted)}};
    ContainerUtility::clearMapContainer(map);
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(map.empty());
}
