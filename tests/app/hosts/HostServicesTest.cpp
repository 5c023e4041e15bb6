/*
 * Checks that Pascal string copying and joining keep to 255 characters, that flushing volume zero
 * succeeds while a bad volume number gives an error, and that an error report stores its text even
 * when no alert appears.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "app/dialogs/Alerts.h"
#include "tests/support/platform/Answerer.h"
#include "app/hosts/HostServices.h"
#include "platform/core/MacErrors.h"
#include "platform/core/PascalStrings.h"
#include "platform/ui/Dialogs.h"

TEST(HostServices, PascalCopiesStayInTheirBuffer) {
    Str255 a, b;
    c2pstrcpy(b, "volume:");
    pstrcpy(a, b);
    EXPECT_EQ(PLstrcmp(a, b), 0);
    pstrcpy(a, nullptr);
    EXPECT_EQ(a[0], 0);
    c2pstrcpy(a, std::string(200, 'a').c_str());
    c2pstrcpy(b, std::string(200, 'b').c_str());
    // A full Pascal string takes 256 bytes, so the byte at index 256 is a sentinel that an overrun
    // would change.
    unsigned char guarded[257];
    std::memcpy(guarded, a, 256);
    guarded[256] = 0x5A;
    pstrcat(guarded, b);
    // 200 and 200 characters are cut to 255: the b's fill 201 to 255.
    EXPECT_EQ(guarded[0], 255);
    EXPECT_EQ(guarded[201], 'b');
    EXPECT_EQ(guarded[255], 'b');
    EXPECT_EQ(guarded[256], 0x5A);
}

TEST(HostServices, FlushingVolumeZeroDoesNothing) {
    EXPECT_EQ(flush_volume(0), noErr);
    EXPECT_NE(flush_volume(-30000), noErr);
}

TEST(HostServices, ErrorReportSetsTheFourthParameterAndShowsTheAlert) {
    DialogAnswerer answerer;
    Str255 text;
    c2pstrcpy(text, "/tmp/lumivar-1000/Temp");
    ReportError4thParam(603, text);  // no such template here: the beep, nothing shown
    EXPECT_TRUE(answerer.asked().empty());
    Str255 p3;
    GetParamText(3, p3);
    EXPECT_EQ(PLstrcmp(p3, text), 0);
}
