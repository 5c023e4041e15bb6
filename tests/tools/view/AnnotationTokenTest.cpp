// Token 87: the annotation's text form and token, the values bounded to exactly four shorts, and
// playback without a document window doing nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/canvas/Canvas.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/text/ScriptTextInput.h"
#include "tools/view/Annotations.h"

namespace {

class AnnotationToken : public ScriptHandlersFile {
protected:
    AnnotationToken() : ScriptHandlersFile(install_annotation_scripts) {}
};

TEST_F(AnnotationToken, ItsTextReadsBackAndOnlyWholeTokensPlay) {
    const std::vector<UInt8> t = ToToken("annotation source x 40 y -50 dest x -32768 y 32767");
    ASSERT_EQ(t.size(), 16u);
    EXPECT_EQ(t[1], 87);
    EXPECT_EQ(t[7], 16);
    EXPECT_EQ(ToText(t), "annotation source x 40 y -50 dest x -32768 y 32767\n");
    for (const char* bad : {"annotation source x 1 y 2 dest x 3", "annotation x 1 y 2 dest x 3 y 4",
                            "annotation source x 1 y 2 dest x 3 y 4 more"})
        EXPECT_TRUE(ToToken(bad).empty()) << bad;
    // Played with no document window it adds nothing and succeeds; cut short it fails.
    canvas* saved = canvas::main_buffer;
    canvas::main_buffer = nullptr;
    EXPECT_TRUE(Run(t, kScriptPlay));
    std::vector<UInt8> cut(t.begin(), t.end() - 2);
    cut[7] = 14;
    EXPECT_FALSE(Run(cut, kScriptPlay));
    EXPECT_EQ(ToText(cut), "(failed)");
    canvas::main_buffer = saved;
}

}  // namespace
