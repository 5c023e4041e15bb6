// Answerers installed one in front of another end in any order: after each one ends, the
// current answerer is the newest one still living, or none.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "tests/support/platform/Answerer.h"

namespace {

TEST(DialogAnswering, AnswerersEndingInAnyOrderLeaveTheNewestLivingOneCurrent) {
    ASSERT_EQ(DialogAnswering::Current(), nullptr);
    std::array<int, 3> order{0, 1, 2};
    do {
        SCOPED_TRACE("ended in the order " + std::to_string(order[0]) + std::to_string(order[1]) +
                     std::to_string(order[2]));
        std::array<std::unique_ptr<DialogAnswerer>, 3> made;
        for (auto& a : made) a = std::make_unique<DialogAnswerer>();
        for (int ending : order) {
            made[size_t(ending)].reset();
            DialogAnswering* newest = nullptr;
            for (auto& a : made)
                if (a) newest = a.get();
            EXPECT_EQ(DialogAnswering::Current(), newest);
        }
        EXPECT_EQ(DialogAnswering::Current(), nullptr);
    } while (std::next_permutation(order.begin(), order.end()));
    // One made after an earlier one ended is current in front of those still living.
    auto first = std::make_unique<DialogAnswerer>();
    auto second = std::make_unique<DialogAnswerer>();
    first.reset();
    auto third = std::make_unique<DialogAnswerer>();
    EXPECT_EQ(DialogAnswering::Current(), third.get());
    third.reset();
    EXPECT_EQ(DialogAnswering::Current(), second.get());
    second.reset();
    EXPECT_EQ(DialogAnswering::Current(), nullptr);
}

}  // namespace
