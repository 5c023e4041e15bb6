// The slicer's containers: growth steps, slot sizes, the position rules of the pointer list, the
// stack, the accumulator's chunks and the iterators.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "plugins/builtin/ImageSlicer/RDContainers.h"

using namespace ImageSlicer;

// Exercises the 1-based containers through their public calls: an array that copies fixed-size
// elements into its own storage, a list that holds bare pointers, a stack, an accumulator and the
// iterators over them. Each test builds its containers on the stack, changes them step by step and
// checks contents against the position each step should leave, so the order of calls within a test
// matters. Arrays made by Clone or MakeRDArray, and cloned lists, belong to the test, which
// deletes them. Positions outside a container give null or leave it unchanged.
TEST(ImageSlicerContainers, ArraysGrowBySixteenthsPlusTenAndKeepTheirOrder) {
    shortArray a;
    EXPECT_EQ(a.Capacity(), 0);
    EXPECT_EQ(a.GetEqualItemNo(&a), 0) << "an empty array finds nothing";
    std::vector<int32_t> capacities;
    for (int16_t v = 1; v <= 43; ++v) {
        ASSERT_TRUE(a.InsertLastValue(int16_t(v * 10)));
        if (capacities.empty() || capacities.back() != a.Capacity())
            capacities.push_back(a.Capacity());
    }
    // Each step adds a sixteenth of the old capacity plus ten: 20 + 1 + 10 = 31, 31 + 1 + 10 = 42,
    // 42 + 2 + 10 = 54. The 43rd value is the first that 42 slots cannot hold, which is why the
    // loop ends there.
    EXPECT_EQ(capacities, (std::vector<int32_t>{10, 20, 31, 42, 54}));
    // Insert at the front, in the middle and after the last; delete runs.
    ASSERT_TRUE(a.InsertBeforeValue(1, 5));
    // Position 3 is counted after the 5 went in, so 15 lands between 10 and 20.
    ASSERT_TRUE(a.InsertBeforeValue(3, 15));
    int16_t last = 999;
    ASSERT_TRUE(a.InsertAfter(a.GetSize(), &last));
    EXPECT_EQ(a.Get(1), 5);
    EXPECT_EQ(a.Get(2), 10);
    EXPECT_EQ(a.Get(3), 15);
    EXPECT_EQ(a.Get(4), 20);
    EXPECT_EQ(a.Get(a.GetSize()), 999);
    int16_t probe = 20;
    EXPECT_EQ(a.GetEqualItemNo(&probe), 4);
    // Takes out 10, 15 and 20, the three items from position 2, so 30 moves up behind the 5.
    a.DeleteElementsAt(2, 3);
    EXPECT_EQ(a.Get(2), 30);
    EXPECT_EQ(a.AtCheckedOrZero(0), nullptr);
    EXPECT_EQ(a.AtCheckedOrZero(a.GetSize() + 1), nullptr);
    // Copies: CopyItems grows to exactly what it needs; assignment needs equal element sizes.
    shortArray b;
    ASSERT_TRUE(b.CopyItems(a, 1, 3, 1));
    EXPECT_EQ(b.Capacity(), 3);
    EXPECT_EQ(b.Get(3), a.Get(3));
    RDArray wide(4);
    // The source has two-byte elements and the target four-byte ones, so the assignment copies
    // nothing.
    wide = a;
    EXPECT_EQ(wide.GetSize(), 0);
    b = a;
    EXPECT_EQ(b.GetSize(), a.GetSize());
    RDArray* clone = a.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetSize(), a.GetSize());
    EXPECT_EQ(*static_cast<int16_t*>(clone->Last()), 999);
    delete clone;
    // PreAllocate compares with the count and may set it.
    shortArray c;
    ASSERT_TRUE(c.PreAllocate(7, true));
    EXPECT_EQ(c.GetSize(), 7);
    EXPECT_EQ(c.Capacity(), 7);
    a.DeleteAll();
    EXPECT_EQ(a.Capacity(), 0);
}

TEST(ImageSlicerContainers, SlotsAreRoundedToFourAboveFourBytes) {
    const struct {
        int16_t element, slot;
    } kCases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {6, 8}, {8, 8}, {12, 12}, {13, 16}};
    for (const auto& k : kCases) {
        RDArray a(k.element);
        EXPECT_EQ(a.SlotSize(), k.slot) << k.element;
        // Fourteen bytes, because the 13-byte case also reads an element starting at the second
        // byte.
        const uint8_t bytes[14] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
        ASSERT_TRUE(a.InsertLast(bytes));
        ASSERT_TRUE(a.InsertLast(bytes + 1));
        EXPECT_EQ(static_cast<uint8_t*>(a.At(2)) - static_cast<uint8_t*>(a.At(1)), k.slot);
        EXPECT_EQ(a.GetEqualItemNo(bytes + 1), 2) << k.element;
    }
}

TEST(ImageSlicerContainers, ListsIgnorePositionsOutsideTheirRange) {
    int x[5] = {};
    RDList l;
    EXPECT_EQ(l.First(), nullptr);
    EXPECT_EQ(l.DeQueue(), nullptr);
    EXPECT_EQ(l.GetEqualItemNo(&x[0]), 0);
    ASSERT_TRUE(l.InsertLast(&x[1]));
    ASSERT_TRUE(l.EnQueueFirst(&x[0]));
    ASSERT_TRUE(l.InsertAfter(2, &x[2]));
    // With three items, position 4 would still append; 5 is the first that InsertBefore refuses.
    EXPECT_FALSE(l.InsertBefore(l.GetSize() + 2, &x[3]));
    EXPECT_FALSE(l.InsertAfter(-1, &x[3]));
    l.Delete(0);
    l.Delete(4);
    l.AtPut(9, &x[4]);
    ASSERT_EQ(l.GetSize(), 3);
    EXPECT_EQ(l.At(1), &x[0]);
    EXPECT_EQ(l.At(3), &x[2]);
    l.Remove(&x[1]);
    EXPECT_EQ(l.GetSize(), 2);
    EXPECT_EQ(l.DeQueue(), &x[0]);
    RDList many;
    for (int& v : x) many.InsertLast(&v);
    // Both pointers lie in the same array, so comparing them is defined: items 0 to 2 go, 3 and 4
    // stay.
    many.DeleteAllThat([](void* item, void* arg) { return item < arg; }, &x[3]);
    EXPECT_EQ(many.GetSize(), 2);
    EXPECT_EQ(many.First(), &x[3]);
    RDList* clone = many.Clone();
    // The clone copies the pointers, not what they point to.
    EXPECT_EQ(clone->Last(), &x[4]);
    delete clone;

    RDStack s;
    EXPECT_EQ(s.Pop(), nullptr);
    s.Push(&x[0]);
    s.Push(&x[1]);
    EXPECT_EQ(s.Pop(), &x[1]);
    EXPECT_EQ(s.Pop(), &x[0]);
    EXPECT_EQ(s.Pop(), nullptr);
}

TEST(ImageSlicerContainers, AnAccumulatorCollectsInDoublingChunksAndIteratorsWalkBothWays) {
    RDAccumulator acc(4);
    // The address passed is the same loop variable each time, so the values must be copied at the
    // call.
    for (int32_t v = 0; v < 3000; ++v) ASSERT_TRUE(acc.Accumulate(&v));
    EXPECT_EQ(acc.Chunks(), 2) << "1024 then 2048";
    RDArray* all = acc.MakeRDArray();
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->GetSize(), 3000);
    for (int32_t i = 1; i <= 3000; ++i) ASSERT_EQ(*static_cast<int32_t*>(all->At(i)), i - 1);

    RDArrayReverseIterator back(all);
    EXPECT_EQ(*static_cast<int32_t*>(back.First()), 2999);
    // Starts at 1 because First has already delivered an item.
    int32_t steps = 1;
    while (back.Next()) ++steps;
    EXPECT_EQ(steps, 3000);
    EXPECT_FALSE(back.More());
    // With false the reverse iterator walks upwards, here from position 2998, which holds 2997.
    RDArrayReverseIterator from(all, false, 2998);
    EXPECT_EQ(*static_cast<int32_t*>(from.First()), 2997);
    EXPECT_EQ(*static_cast<int32_t*>(from.Next()), 2998);
    EXPECT_EQ(*static_cast<int32_t*>(from.Next()), 2999);
    EXPECT_EQ(from.Next(), nullptr);
    EXPECT_FALSE(from.More());
    delete all;

    int x[3] = {};
    RDList l;
    for (int& v : x) l.InsertLast(&v);
    RDListIterator forward(&l);
    EXPECT_EQ(forward.First(), &x[0]);
    EXPECT_EQ(forward.Next(), &x[1]);
    EXPECT_EQ(forward.Next(), &x[2]);
    EXPECT_EQ(forward.Next(), nullptr);
    // A list iterator takes the item to start from, not its position.
    RDListReverseIterator reverse(&l, true, &x[1]);
    EXPECT_EQ(reverse.First(), &x[1]);
    EXPECT_EQ(reverse.Next(), &x[0]);
    EXPECT_EQ(reverse.Next(), nullptr);
    RDListReverseIterator none(nullptr);
    EXPECT_FALSE(none.More());
    EXPECT_EQ(none.First(), nullptr);
}
