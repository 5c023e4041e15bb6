#include "app/workspace/Templates.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Truncated(std::string name, unsigned length) {
    name.resize(name.size() + 1);
    truncate_file_name(name.data(), length);
    return name.c_str();
}

TEST(Templates, LongNamesLoseTheirMiddle) {
    EXPECT_EQ(Truncated("Watercolor Paper Portrait Large", 25), "Watercolor ...trait Large");
    EXPECT_EQ(Truncated("Watercolor Paper Portrait Large", 25).size(), 25u);
    EXPECT_EQ(Truncated("Short name", 25), "Short name");
    EXPECT_EQ(Truncated("A name of twenty-five chars", 17), "A name of twenty-five chars");  // 17 keeps all
    // Characters, not bytes: a letter of two bytes is never cut.
    EXPECT_EQ(Truncated("\xC3\xA9t\xC3\xA9 \xC3\xA0 la campagne, le matin t\xC3\xB4t", 25),
              "\xC3\xA9t\xC3\xA9 \xC3\xA0 la ca...e matin t\xC3\xB4t");
}

}  // namespace
