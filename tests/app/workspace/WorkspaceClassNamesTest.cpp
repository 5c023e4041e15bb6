#include "app/workspace/WorkspaceClassNames.h"

#include <gtest/gtest.h>

// Each class name is one string made once: two calls, also on two objects, give the same one.
TEST(WorkspaceClassNames, EachIsOneStringMadeOnce) {
    const CWSMBrushCategory categories, other;
    EXPECT_EQ(categories.getClassName(), "brushcategory");
    EXPECT_EQ(&categories.getClassName(), &other.getClassName());
    const CWSMPapers papers;
    EXPECT_EQ(papers.getClassName(), "papers");
    EXPECT_EQ(&papers.getClassName(), &CWSMPapers().getClassName());
}
