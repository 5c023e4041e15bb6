#include "fileio/documents/OpenDialogInfo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/TempFolder.h"

namespace {

void Write(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
}

// The memory line is the pixels at four bytes each, in kilobytes rounded up; kinds without a
// size reader show 0 by 0, other kinds and missing files nothing.
TEST(OpenDialogInfo, TheSizeReadersGiveTheLines) {
    TestTempFolder tmp;
    const std::string gif = tmp / "a.gif", psd = tmp / "a.psd", eps = tmp / "a.eps";
    Write(gif, {'G', 'I', 'F', '8', '9', 'a', 100, 0, 50, 0});
    std::vector<unsigned char> header(26, 0);
    header[0] = '8', header[1] = 'B', header[2] = 'P', header[3] = 'S';
    header[17] = 50, header[21] = 100;  // height, then width
    Write(psd, header);
    Write(eps, {'%', '!'});
    const OpenFileInfo g = open_file_info(gif, FOUR_CHAR_CODE("GIFf"));
    EXPECT_TRUE(g.shown);
    EXPECT_EQ(g.height, 50);
    EXPECT_EQ(g.width, 100);
    EXPECT_EQ(g.kilobytes, 20u);  // (100 * 4 * 50 + 1023) / 1024
    const OpenFileInfo p = open_file_info(psd, FOUR_CHAR_CODE("8BPS"));
    EXPECT_EQ(p.height, 50);
    EXPECT_EQ(p.width, 100);
    const OpenFileInfo e = open_file_info(eps, FOUR_CHAR_CODE("EPSF"));
    EXPECT_TRUE(e.shown);
    EXPECT_EQ(e.kilobytes, 0u);
    EXPECT_FALSE(open_file_info(gif, FOUR_CHAR_CODE("TEXT")).shown);
    EXPECT_FALSE(open_file_info(tmp / "gone.gif", FOUR_CHAR_CODE("GIFf")).shown);
    // A damaged header claims nothing.
    Write(gif, {'G', 'I'});
    const OpenFileInfo d = open_file_info(gif, FOUR_CHAR_CODE("GIFf"));
    EXPECT_EQ(d.height, 0);
    EXPECT_EQ(d.kilobytes, 0u);
}

}  // namespace
