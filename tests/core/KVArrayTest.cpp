/*
 * Checks the growable arrays for plain values, pointers, counted objects and class objects.
 * Element count and element space are watched separately: adds use up spare space first, and the
 * buffer has to grow when none is left. A memory limit set by the test makes growth fail, and
 * counters of live objects show whether references and constructors balance. The iterators are
 * checked in both directions and on empty arrays.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/KVArray.h"
#include "core/KVCountedObject.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/core/CountedTestObject.h"

namespace {

// Adds 0 to n - 1 and notes the space after each add, so the list shows at which counts the array
// grew. The element type comes from a[0] inside decltype, which is not evaluated, so the empty
// array is not read.
template <class A>
std::vector<UInt32> spacesWhileAdding(A& a, int n) {
    std::vector<UInt32> spaces;
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(a.AddElem(typename std::remove_reference_t<decltype(a[0])>(i)));
        spaces.push_back(a.GetElemSpace());
    }
    return spaces;
}

TEST(TKVArray, SmartGrowSequence) {
    TKVArray<UInt32> a;
    EXPECT_TRUE(a.IsValid());
    EXPECT_TRUE(a.GetSmartGrow());
    EXPECT_TRUE(a.GetZeroMem());
    EXPECT_EQ(a.GetElemSpace(), 0u);
    EXPECT_EQ(a.BaseAddress(), nullptr);
    // A full array grows by count × 0.2 + 1: by 1 up to 5 elements, by 2 at 5 to 9, by 3 at 11.
    const std::vector<UInt32> want = {1, 2, 3, 4, 5, 7, 7, 9, 9, 11, 11, 14, 14, 14, 17, 17};
    // The step is cut to a whole number: 9 × 0.2 + 1 = 2.8 adds 2 and gives 11, and 14 × 0.2 + 1 =
    // 3.8 adds 3 and gives 17.
    EXPECT_EQ(spacesWhileAdding(a, 16), want);
    for (UInt32 i = 0; i < 16; ++i) EXPECT_EQ(a[i], i);
    EXPECT_EQ(a.LastElem(), 15u);
    TKVArray<UInt32> ten;
    ASSERT_TRUE(ten.SetElemCount(10));
    EXPECT_EQ(ten.GetGrowSize(), 3u);
}

TEST(TKVArray, SmartGrowStepIsCappedAt128KiBOfElements) {
    TKVArray<UInt32> a;
    ASSERT_TRUE(a.SetElemCount(1000000));
    // Uncapped the step would be 200,001 elements; 131,072 bytes hold 32,768 of four bytes, or
    // 16,384 doubles.
    EXPECT_EQ(a.GetGrowSize(), 32768u);
    TKVArray<double> d;
    EXPECT_EQ(d.GetGrowSize(), 1u);
    ASSERT_TRUE(d.SetElemCount(500000));
    EXPECT_EQ(d.GetGrowSize(), 16384u);
    // 8-byte values get 8-byte aligned storage from the 4-byte aligned allocator.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d.BaseAddress()) % alignof(double), 0u);
    d[499999] = 2.5;
    EXPECT_EQ(d[499999], 2.5);
    TKVArray<UInt8> b;
    ASSERT_TRUE(b.SetElemCount(10));
    EXPECT_EQ(b.GetGrowSize(), 3u);
}

TEST(TKVArray, FixedGrowSizeRoundsTheSpaceUp) {
    TKVArray<UInt32> a;
    ASSERT_TRUE(a.SetElemCount(10));
    EXPECT_EQ(a.GetElemSpace(), 10u);  // exactly the count, no step
    // Setting a fixed size also turns smart growth off. From then on the space goes up to a
    // multiple of it: 11 elements need 20 here, and 15 with a size of 4 need 16 below.
    a.SetGrowSize(10);
    EXPECT_FALSE(a.GetSmartGrow());
    EXPECT_TRUE(a.GetZeroMem());
    ASSERT_TRUE(a.AddElemCount(1));
    EXPECT_EQ(a.GetElemSpace(), 20u);
    EXPECT_EQ(a.GetElemCount(), 11u);

    TKVArray<UInt32> b;
    ASSERT_TRUE(b.SetElemCount(10));
    b.SetGrowSize(4);
    ASSERT_TRUE(b.AddElemCount(5));
    EXPECT_EQ(b.GetElemSpace(), 16u);

    // A grow size of 0 refuses to grow instead of writing past the space.
    TKVArray<UInt32> c;
    ASSERT_TRUE(c.SetElemCount(2));
    c.SetGrowSize(0);
    EXPECT_FALSE(c.AddElemCount(1));
    EXPECT_FALSE(c.AddElem(7));
    EXPECT_EQ(c.GetElemCount(), 2u);
    EXPECT_EQ(c.GetElemSpace(), 2u);
}

TEST(TKVArray, InsertAndRemove) {
    TKVArray<UInt32> a;
    ASSERT_TRUE(a.InsertElem(0, 5));  // on an empty array: appends
    EXPECT_EQ(a.GetElemCount(), 1u);
    EXPECT_EQ(a[0], 5u);

    TKVArray<UInt32> b;
    for (UInt32 v : {1, 2, 3}) b.AddElem(v);
    // An index past the end extends the array: three elements become eight, with slots 3 to 6
    // zeroed and the value in slot 7.
    ASSERT_TRUE(b.InsertElem(7, 9));
    EXPECT_EQ(b.GetElemCount(), 8u);
    EXPECT_EQ(b[7], 9u);
    EXPECT_EQ(b[3], 0u);  // zero memory
    ASSERT_TRUE(b.InsertElem(1, 42));
    const UInt32 want[] = {1, 42, 2, 3, 0, 0, 0, 0, 9};
    ASSERT_EQ(b.GetElemCount(), 9u);
    for (UInt32 i = 0; i < 9; ++i) EXPECT_EQ(b[i], want[i]) << i;

    TKVArray<UInt32> c;
    for (UInt32 v : {10, 11, 12, 13, 14}) c.AddElem(v);
    // The count to remove is cut to what is there, so 100 from index 2 takes the last three.
    c.RemoveElem(2, 100);
    EXPECT_EQ(c.GetElemCount(), 2u);
    EXPECT_EQ(c[1], 11u);
    // Slot 2 is past the count but still inside the space, so its memory can be looked at.
    EXPECT_EQ(*c.Pointer(2), 0u);  // vacated slots are cleared
    c.RemoveElem(5, 1);            // beyond the end: nothing
    c.RemoveElem(0, 0);
    EXPECT_EQ(c.GetElemCount(), 2u);
    c.RemoveElem(0, 1);
    EXPECT_EQ(c[0], 11u);
}

TEST(TKVArray, ElementsOfTheArrayItselfSurviveGrowth) {
    TKVArray<UInt32> a;
    a.AddElem(41);
    ASSERT_EQ(a.GetElemCount(), a.GetElemSpace());  // full: the next add moves the buffer
    // The argument refers into the buffer that growth replaces, so its value must be taken before
    // the old memory goes away.
    ASSERT_TRUE(a.AddElem(a[0]));
    // Two elements fill a space of two, so this insert has to grow and also shift the element it
    // was given.
    ASSERT_TRUE(a.InsertElem(0, a[1]));
    EXPECT_EQ(a[0], 41u);
    EXPECT_EQ(a[2], 41u);
    // A string owning heap memory makes the same case stricter, since its source must still be
    // alive when it is copied.
    TKVClassArray<std::string> s;
    s.AddElem("a long text that lives on the heap, not inside the string");
    ASSERT_TRUE(s.AddElem(s[0]));
    EXPECT_EQ(s[1], s[0]);
}

TEST(TKVArray, CopiesAndSpaceChanges) {
    TKVArray<UInt16> a;
    for (UInt16 v = 0; v < 50; ++v) a.AddElem(v);
    TKVArray<UInt16> b(a);
    EXPECT_EQ(b.GetElemCount(), 50u);
    EXPECT_EQ(b[49], 49);
    EXPECT_NE(b.BaseAddress(), a.BaseAddress());
    const TKVArray<UInt16>& same = b;
    b = same;  // assignment to itself keeps the elements
    EXPECT_EQ(b[49], 49);
    // Space below the count cuts the count too, from 50 elements to 20.
    ASSERT_TRUE(a.SetElemSpace(20));
    EXPECT_EQ(a.GetElemCount(), 20u);
    b = a;
    EXPECT_EQ(b.GetElemCount(), 20u);
    // A space of 0 gives the buffer back, after which the array is empty but still valid.
    ASSERT_TRUE(a.SetElemSpace(0));
    EXPECT_EQ(a.BaseAddress(), nullptr);
    EXPECT_EQ(a.GetElemCount(), 0u);
    a.ArrayFree();
    a.ArrayFree();
    EXPECT_TRUE(a.IsValid());
    // A count of 5 does not fit a space of 4. The refusal leaves the array invalid until a later
    // ArrayAlloc succeeds.
    EXPECT_FALSE(a.ArrayAlloc(5, 4, 1, true));
    EXPECT_FALSE(a.IsValid());
    EXPECT_TRUE(a.ArrayAlloc(3, 8, 2, false));
    EXPECT_EQ(a.GetElemCount(), 3u);
    EXPECT_EQ(a.GetElemSpace(), 8u);
    EXPECT_FALSE(a.GetZeroMem());
    EXPECT_EQ(a.GetGrowSize(), 2u);
}

TEST(TKVArray, FailedGrowthLeavesTheArrayAsItWas) {
    TKVArray<UInt32> a;
    for (UInt32 v = 0; v < 10; ++v) a.AddElem(v);
    UInt32* buffer = a.BaseAddress();
    const UInt32 space = a.GetElemSpace();
    {
        // With the limit at what is in use now, no further memory can be had. Growth must
        // therefore get its new buffer before it gives up the old one.
        TestSetMemoryLimit(TestAllocatedBytes());
        EXPECT_FALSE(a.SetElemCount(50000));
        EXPECT_FALSE(a.AddElemCount(50000));
        // The limit outlives the array calls, so it is lifted before anything else needs memory.
        TestSetMemoryLimit(-1);
    }
    EXPECT_EQ(a.BaseAddress(), buffer);
    EXPECT_EQ(a.GetElemSpace(), space);
    EXPECT_EQ(a.GetElemCount(), 10u);
    EXPECT_EQ(a[9], 9u);
    // Sizes whose byte count does not fit 32 bits are refused before allocating.
    EXPECT_FALSE(a.SetElemSpace(0x40000001u));
    // Here the count itself would wrap: 10 + 0xFFFFFFFF is 9 in 32 bits.
    EXPECT_FALSE(a.AddElemCount(0xFFFFFFFFu));
    EXPECT_EQ(a.GetElemCount(), 10u);
}

TEST(TKVPtrArray, HoldsPointersAlignedAndIterates) {
    int values[5] = {0, 1, 2, 3, 4};
    TKVPtrArray<int> a;
    auto empty = a.Begin();
    EXPECT_EQ(empty.GetIndex(), kKVArrayNoPosition);
    EXPECT_EQ(empty.First(), nullptr);
    EXPECT_FALSE(empty.More());
    for (int& v : values) a.AddElem(&v);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.BaseAddress()) % alignof(int*), 0u);

    std::vector<int> seen;
    auto it = a.Begin();
    // More is asked before the body uses p, so the null that Next gives past the end is not read.
    for (int* p = it.First(); it.More(); p = it.Next()) seen.push_back(*p);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(it.Next(), nullptr);  // stays past the end
    seen.clear();
    for (int* p = it.Last(); it.MorePrev(); p = it.Prev())
        if (p) seen.push_back(*p);
    EXPECT_EQ(seen, (std::vector<int>{4, 3, 2, 1, 0}));
    // Walking backward ends at its own marker, different from the one for a position past the end.
    EXPECT_EQ(it.GetIndex(), kKVArrayBeforeFirst);

    auto step = a.Begin();
    int count = 0;
    for (; step.GetIndex() != kKVArrayNoPosition; ++step) {
        // Dereferencing the iterator gives the address of the slot, hence the two stars, while
        // First and Next return the stored pointer itself.
        EXPECT_EQ(**step, &values[step.GetIndex()]);
        ++count;
    }
    EXPECT_EQ(count, 5);

    a.RemoveElem(1, 2);
    EXPECT_EQ(a[1], &values[3]);
    a.InsertElem(0, &values[4]);
    EXPECT_EQ(a[0], &values[4]);
    EXPECT_EQ(a.GetElemCount(), 4u);
}

TEST(TKVArray, ValueIteratorsReturnAddresses) {
    TKVArray<SInt32> a;
    for (SInt32 v : {7, 8, 9}) a.AddElem(v);
    // For arrays of values, First and Next return the address of the element, so null can still
    // mean that there is none.
    TKVIterator<SInt32, TKVArray<SInt32>> it(&a);
    SInt32 sum = 0;
    for (SInt32* p = it.First(); it.More(); p = it.Next()) sum += *p;
    EXPECT_EQ(sum, 24);
    TKVConstIterator<SInt32, TKVArray<SInt32>> back(&a);
    EXPECT_EQ(*back.Last(), 9);
    EXPECT_EQ(*back.Prev(), 8);
    TKVArray<SInt32> none;
    TKVIterator<SInt32, TKVArray<SInt32>> nothing(&none);
    EXPECT_EQ(nothing.Last(), nullptr);
    EXPECT_FALSE(nothing.More());
}

// ---------------------------------------------------------------------------------------------

using Counted = CountedTestObject;

// Ties the global count of live objects to one test: it starts at 0 and must be back at 0 once the
// test body and its local arrays are gone.
class CountedArrayTest : public ::testing::Test {
protected:
    void SetUp() override { gCountedAlive = 0; }
    void TearDown() override { EXPECT_EQ(gCountedAlive, 0); }
};

TEST_F(CountedArrayTest, HoldsOneReferencePerSlot) {
    Counted* objs[4];
    // Each object starts with one reference, owned by the test; the array adds its own, which
    // makes the counts of 2 below.
    for (auto*& o : objs) o = new Counted;
    {
        TKVCountedPtrArray<Counted> a;
        EXPECT_TRUE(a.GetZeroMem());
        for (auto* o : objs) ASSERT_TRUE(a.AddElem(o));
        for (auto* o : objs) EXPECT_EQ(o->Count(), 2);
        a.SetElem(0, objs[0]);  // the same object: unchanged
        EXPECT_EQ(objs[0]->Count(), 2);
        // Slot 0 lets go of objs[0] and takes objs[1], which is now held by the test and by two
        // slots.
        a.SetElem(0, objs[1]);
        EXPECT_EQ(objs[0]->Count(), 1);
        EXPECT_EQ(objs[1]->Count(), 3);
        ASSERT_TRUE(a.InsertElem(1, objs[0]));
        EXPECT_EQ(objs[0]->Count(), 2);
        EXPECT_EQ(a[2], objs[1]);  // moved up with its reference
        EXPECT_EQ(objs[1]->Count(), 3);
        // Shrinking releases exactly the dropped references.
        ASSERT_TRUE(a.SetElemCount(2));
        EXPECT_EQ(objs[1]->Count(), 3 - 1);
        EXPECT_EQ(objs[2]->Count(), 1);
        EXPECT_EQ(objs[3]->Count(), 1);
        EXPECT_EQ(a.Begin().First(), objs[1]);
        // Growing again gives empty slots.
        ASSERT_TRUE(a.SetElemCount(4));
        EXPECT_EQ(a[3], nullptr);
        a.CheckLastRefs();
    }
    // The array is gone, so the test holds the last reference to each object and this call
    // destroys it.
    for (auto* o : objs) EXPECT_EQ(o->Release(), 0);
}

TEST_F(CountedArrayTest, ShrinkingTheSpaceReleasesWhatFallsOff) {
    TKVCountedPtrArray<Counted> a;
    for (int i = 0; i < 3; ++i) {
        Counted* c = new Counted;
        a.AddElem(c);
        // Dropping the creator's reference leaves the array as sole owner, so an object dies as
        // soon as its slot is cut off.
        c->Release();
    }
    ASSERT_TRUE(a.SetElemSpace(1));
    EXPECT_EQ(a.GetElemCount(), 1u);
    EXPECT_EQ(gCountedAlive, 1);
    // The pointer has to be saved before the removal, because RemoveElem hands the slot's
    // reference to the caller, who must release it.
    Counted* removed = a[0];
    a.RemoveElem(0, 1);  // removing releases nothing; the slot is left empty
    EXPECT_EQ(a[0], nullptr);
    // The slot comes back empty, so the SetElem below has no old object to release.
    a.SetElemCount(1);
    EXPECT_EQ(gCountedAlive, 1);
    Counted* survivor = nullptr;
    TKVCountedObject::Create(&survivor);
    a.SetElem(0, survivor);
    survivor->Release();
    // One is the survivor, held by the array; the other is the removed object, kept alive by the
    // reference it still carries.
    EXPECT_EQ(gCountedAlive, 2);  // the removed object was not released by RemoveElem
    EXPECT_EQ(removed->Release(), 0);
}

// Counts its live instances. Each constructor adds one, copies and moves included, while
// assignment leaves the count alone. Because a short string may point into itself, moving an
// instance as raw bytes would leave its text broken.
struct Tracked {
    static int alive, constructed;
    std::string text;  // points into itself for short texts
    Tracked() : text("default") { ++alive, ++constructed; }
    Tracked(const Tracked& o) : text(o.text) { ++alive, ++constructed; }
    Tracked(Tracked&& o) noexcept : text(std::move(o.text)) { ++alive, ++constructed; }
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) = default;
    explicit Tracked(const char* t) : text(t) { ++alive, ++constructed; }
    ~Tracked() { --alive; }
};
int Tracked::alive = 0;
int Tracked::constructed = 0;

TEST(TKVClassArray, ConstructsAndDestroysExactlyItsElements) {
    Tracked::alive = 0;
    {
        TKVClassArray<Tracked> a;
        // Constructors give class elements their first value, so zeroed memory is off by default.
        EXPECT_FALSE(a.GetZeroMem());
        ASSERT_TRUE(a.SetElemCount(3));
        EXPECT_EQ(Tracked::alive, 3);
        EXPECT_EQ(a[2].text, "default");
        for (int i = 0; i < 40; ++i) ASSERT_TRUE(a.AddElem(Tracked("item")));
        // Three default elements and 40 added ones; each temporary passed to AddElem is gone by
        // the end of its statement.
        EXPECT_EQ(Tracked::alive, 43);
        EXPECT_EQ(a[42].text, "item");  // still intact after the buffer moved
        ASSERT_TRUE(a.SetElemCount(10));
        EXPECT_EQ(Tracked::alive, 10);
        ASSERT_TRUE(a.InsertElem(0, Tracked("first")));
        EXPECT_EQ(a[0].text, "first");
        EXPECT_EQ(a[1].text, "default");
        // Takes out "first" and one default element, leaving two defaults and seven items.
        a.RemoveElem(0, 2);
        EXPECT_EQ(a.GetElemCount(), 9u);
        EXPECT_EQ(Tracked::alive, 9);
        // Cutting the space must run the destructors of the five elements that no longer fit.
        ASSERT_TRUE(a.SetElemSpace(4));
        EXPECT_EQ(Tracked::alive, 4);
        EXPECT_EQ(a[1].text, "default");
        EXPECT_EQ(a[3].text, "item");
        ASSERT_TRUE(a.AddElemCount(2));
        EXPECT_EQ(Tracked::alive, 6);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

}  // namespace
