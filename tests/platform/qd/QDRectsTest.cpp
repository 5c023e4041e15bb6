#include <gtest/gtest.h>

#include "platform/qd/QDRects.h"

namespace {

bool Same(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

TEST(QDRects, SectRect) {
    const Rect a{0, 0, 10, 20}, b{5, 15, 30, 40}, apart{10, 0, 20, 20}, none{0, 0, 0, 0};
    Rect out{1, 1, 1, 1};
    EXPECT_TRUE(SectRect(&a, &b, &out));
    EXPECT_TRUE(Same(out, Rect{5, 15, 10, 20}));
    EXPECT_FALSE(SectRect(&a, &apart, &out));  // touching edges share nothing
    EXPECT_TRUE(Same(out, none));
    Rect in = a;
    EXPECT_TRUE(SectRect(&in, &b, &in));  // into one of its own arguments
    EXPECT_TRUE(Same(in, Rect{5, 15, 10, 20}));
    EXPECT_TRUE(EmptyRect(&none));
    EXPECT_FALSE(EmptyRect(&a));
}

}  // namespace
