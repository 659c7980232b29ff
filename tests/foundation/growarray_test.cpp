/*
 * Checks growth, search, removal and the mirrored pointer of GrowArray through its free functions,
 * reading count, capacity and data directly. Each array passes through arrayinit before any other
 * call. Adding and removing may both reallocate, so a raw pointer to the elements stays valid only
 * if it is attached as the mirror.
 */
#include "foundation/growarray.h"

#include <gtest/gtest.h>

using foundation::GrowArray;

namespace {

struct Pair {
    std::int32_t a, b;
};

GrowArray<int> filled(std::initializer_list<int> values) {
    GrowArray<int> arr;
    foundation::arrayinit(arr);
    for (int v : values) foundation::arrayadd(arr, v);
    return arr;
}

TEST(GrowArray, FreshArrayGrowsFromOneSlot) {
    GrowArray<int> arr;
    foundation::arrayinit(arr);
    EXPECT_EQ(arr.count, 0u);
    EXPECT_EQ(arr.capacity, 1u);
    int* first = arr.data.get();
    EXPECT_EQ(foundation::arrayadd(arr, 7), 0u);
    EXPECT_EQ(arr.data.get(), first) << "the first add fits the initial slot";
    EXPECT_EQ(foundation::arrayadd(arr, 8), 1u);
    // The add found one element in one slot, so the new capacity is trunc((1+1)/0.8) = trunc(2.5)
    // = 2.
    EXPECT_EQ(arr.capacity, 2u);
    EXPECT_EQ(arr[0], 7);
    EXPECT_EQ(arr[1], 8);
}

TEST(GrowArray, CapacityFollowsTheLoadRule) {
    GrowArray<int> arr;
    foundation::arrayinit(arr);
    for (int i = 0; i < 1000; ++i) {
        foundation::arrayadd(arr, i);
        ASSERT_LE(arr.count, arr.capacity);
    }
    // The last growth happened at some count c with capacity trunc((c+1)/0.8).
    EXPECT_GE(arr.capacity, 1000u);
    // The latest possible growth is at count 999, giving trunc(1000/0.8) = 1250.
    EXPECT_LE(arr.capacity, 1250u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(arr[i], i);
}

TEST(GrowArray, FindReturnsHighestMatchingIndex) {
    auto arr = filled({4, 9, 4, 1});
    EXPECT_EQ(foundation::arrayfind(arr, 4), 2);
    EXPECT_EQ(foundation::arrayfind(arr, 1), 3);
    EXPECT_EQ(foundation::arrayfind(arr, 5), -1);
    GrowArray<int> empty;
    foundation::arrayinit(empty);
    // The one slot of a fresh array lies beyond count, so it is not searched, whatever it holds.
    EXPECT_EQ(foundation::arrayfind(empty, 0), -1);
}

TEST(GrowArray, RemoveMovesLastElementIntoGap) {
    auto arr = filled({10, 11, 12});
    // The order is not kept: 12 now sits at index 0, so a loop that removes while walking upwards
    // must look at the same index again.
    foundation::arrayremove(arr, 0);
    ASSERT_EQ(arr.count, 2u);
    EXPECT_EQ(arr[0], 12);
    EXPECT_EQ(arr[1], 11);
    foundation::arrayremove(arr, 1);  // the last: nothing to copy
    ASSERT_EQ(arr.count, 1u);
    EXPECT_EQ(arr[0], 12);
}

TEST(GrowArray, RemoveOutsideRangeChangesNothing) {
    auto arr = filled({1, 2});
    // A failed find gives -1, which arrayremove ignores, so the two can be chained without a
    // check.
    foundation::arrayremove(arr, foundation::arrayfind(arr, 99));
    foundation::arrayremove(arr, 2);
    EXPECT_EQ(arr.count, 2u);
    GrowArray<int> empty;
    foundation::arrayinit(empty);
    foundation::arrayremove(empty, 0);
    EXPECT_EQ(empty.count, 0u);
    EXPECT_EQ(empty.capacity, 1u);
}

TEST(GrowArray, ShrinksButNeverBelowMinimumCapacity) {
    GrowArray<int> arr;
    foundation::arrayinit(arr);
    for (int i = 0; i < 100; ++i) foundation::arrayadd(arr, i);
    std::uint32_t full = arr.capacity;
    while (arr.count > 10) foundation::arrayremove(arr, 0);
    EXPECT_LT(arr.capacity, full);
    // At 10 elements a load of at least 0.6 allows a capacity of 16 (0.625) but not 17 (0.588).
    // The small term absorbs rounding.
    EXPECT_GE(double(arr.count) / arr.capacity, 0.6 - 1e-9);
    while (arr.count > 0) foundation::arrayremove(arr, 0);
    EXPECT_EQ(arr.capacity, arr.mincapacity);
}

TEST(GrowArray, MirrorFollowsEveryReallocation) {
    GrowArray<Pair> arr;
    foundation::arrayinit(arr);
    Pair* view = nullptr;
    EXPECT_EQ(foundation::arrayattach(arr, &view), nullptr);
    EXPECT_EQ(view, arr.data.get());
    for (int i = 0; i < 50; ++i) {
        foundation::arrayadd(arr, Pair{i, -i});
        ASSERT_EQ(view, arr.data.get());
    }
    while (arr.count > 1) {
        foundation::arrayremove(arr, 0);
        ASSERT_EQ(view, arr.data.get());
    }
    Pair* other = nullptr;
    // An array has one mirror at a time: attaching returns the address of the one it replaces, and
    // attaching null leaves none.
    EXPECT_EQ(foundation::arrayattach(arr, &other), &view);
    EXPECT_EQ(foundation::arrayattach(arr, static_cast<Pair**>(nullptr)), &other);
}

}  // namespace
