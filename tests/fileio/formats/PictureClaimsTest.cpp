// Picture files whose header claims far more than the file holds: every reader refuses them
// before it allocates for the claim. Each is opened in a child process whose address space is
// held to what it had and 200 MB more, so that a reader that allocates for the claim runs out
// of memory there and says so, instead of refusing.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/formats/FlatImageFiles.h"
#include "fileio/formats/FormatFixture.h"
#include "fileio/formats/FormatSupport.h"
#include "fileio/formats/PICTFiles.h"
#include "fileio/formats/PSDFiles.h"
#include "fileio/formats/TIFFFiles.h"
#include "fileio/formats/TIFFReading.h"
#include "fileio/formats/gif/GIFFormat.h"

namespace {

std::string le16(unsigned long v) { return std::string{char(v & 255), char((v >> 8) & 255)}; }
std::string le32(unsigned long v) { return le16(v & 0xFFFF) + le16(v >> 16); }
std::string be16(unsigned long v) { return std::string{char((v >> 8) & 255), char(v & 255)}; }
std::string be32(unsigned long v) { return be16(v >> 16) + be16(v & 0xFFFF); }
unsigned long side16(unsigned long side) { return side > 0xFFFF ? 0xFFFF : side; }

using Opener = canvas* (*)(std::istream&, const TKVStringUTF8&);

// Each kind's smallest header that claims side × side, with a few bytes of data after it.
struct Kind {
    const char* name;
    std::string (*file)(unsigned long side);
    Opener open;
};

const Kind kKinds[] = {
    {"GIF",
     [](unsigned long side) {
         const std::string s = le16(side16(side));
         return "GIF89a" + s + s + std::string("\x80\0\0", 3) + std::string(6, '\0') + "\x2C" +
                le16(0) + le16(0) + s + s + std::string("\0\x02\x02\x4C\x01\0;", 7);
     },
     [](std::istream& in, const TKVStringUTF8& n) { return open_GIF(in, n, false, false); }},
    {"PICT",
     [](unsigned long side) {
         return std::string(512, '\0') + be16(0) + be16(0) + be16(0) + be16(side16(side) & 0x7FFF) +
                be16(side16(side) & 0x7FFF) + be16(0x0011) + be16(0x02FF) + be16(0x00FF);
     },
     [](std::istream& in, const TKVStringUTF8& n) { return open_PICT(in, n, false, false); }},
    {"TIFF",
     [](unsigned long side) {
         const unsigned long tags[][3] = {{256, 4, side}, {257, 4, side}, {258, 3, 8},
                                          {259, 3, 1},    {262, 3, 1},    {273, 4, 8},
                                          {277, 3, 1},    {278, 4, side}, {279, 4, side * side}};
         std::string s = "II" + le16(42) + le32(8) + le16(9);
         for (const auto& t : tags) s += le16(t[0]) + le16(t[1]) + le32(1) + le32(t[2]);
         return s + le32(0) + std::string(16, '\0');
     },
     [](std::istream& in, const TKVStringUTF8& n) {
         return open_TIFF(in, n, false, false, false, false);
     }},
    {"PSD",
     [](unsigned long side) {
         return "8BPS" + be16(1) + std::string(6, '\0') + be16(3) + be32(side) + be32(side) +
                be16(8) + be16(3) + be32(0) + be32(0) + be32(0) + be16(1) + std::string(16, '\0');
     },
     [](std::istream& in, const TKVStringUTF8& n) {
         return open_PhotoShop(in, n, false, false, false, false, true);
     }},
    {"BMP",
     [](unsigned long side) {
         // The rows of a side of 64, which the file then holds.
         return "BM" + le32(0) + le32(0) + le32(54) + le32(40) + le32(side) + le32(side) + le16(1) +
                le16(24) + le32(0) + std::string(20, '\0') + std::string(64 * 192, '\0');
     },
     [](std::istream& in, const TKVStringUTF8& n) { return open_BMP(in, n, false, false); }},
    {"PCX",
     [](unsigned long side) {
         std::string h(128, '\0');
         h[0] = 10, h[1] = 5, h[2] = 1, h[3] = 8, h[65] = 1;
         h.replace(8, 2, le16(side16(side) - 1));
         h.replace(10, 2, le16(side16(side) - 1));
         h.replace(66, 2, le16(side16(side)));
         return h + std::string(16, '\xC1');
     },
     [](std::istream& in, const TKVStringUTF8& n) { return open_PCX(in, n, false, false); }},
    {"Targa",
     [](unsigned long side) {
         std::string h(18, '\0');
         h[2] = 10, h[16] = 24;
         h.replace(12, 2, le16(side16(side)));
         h.replace(14, 2, le16(side16(side)));
         return h + std::string("\xFF\1\2\3", 4);
     },
     [](std::istream& in, const TKVStringUTF8& n) { return open_Targa(in, n, false, false); }},
};

class PictureClaims : public FormatTest {
protected:
    // What opening the bytes does, in a child held to 200 MB more than it has: whether a
    // document was made and the alerts shown; "killed" when the child did not end by itself.
    std::string OpenHeld(const Kind& kind, const std::string& bytes) {
        int out[2];
        if (pipe(out) != 0) return "no pipe";
        const pid_t child = fork();
        if (child == 0) {
            close(out[0]);
            long pages = 0;
            if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
                std::fclose(statm);
            }
            const rlim_t held = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(200) << 20);
            const rlimit limit{held, held};
            setrlimit(RLIMIT_AS, &limit);
            std::istringstream in(bytes);
            canvas* doc = kind.open(in, TKVStringUTF8(At("claim").c_str()));
            std::string said = doc ? "opened" : "refused";
            for (short a : calls.alerts) said += " " + std::to_string(a);
            if (write(out[1], said.data(), said.size()) < 0) _exit(2);
            _exit(0);
        }
        close(out[1]);
        std::string said;
        char buffer[256];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, size_t(n));
        close(out[0]);
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : "killed";
    }
};

// A claim within a document's largest side is refused as more than the file holds (a BMP's
// rows must all be there, as ever); one past it as no document's size. Never "not enough
// memory": nothing was had for the claim.
TEST_F(PictureClaims, AHeaderClaimingMoreThanTheFileHoldsIsRefusedBeforeAnythingIsHad) {
    for (const Kind& k : kKinds) {
        const short claims =
            k.name == std::string("BMP") ? kBMPSizeAlert : kFormatClaimsTooMuchAlert;
        EXPECT_EQ(OpenHeld(k, k.file(16382)), "refused " + std::to_string(claims)) << k.name;
        const std::string past = OpenHeld(k, k.file(100000));
        EXPECT_EQ(past.rfind("refused ", 0), 0u) << k.name << ": " << past;
        EXPECT_EQ(past.find(' ', 8), std::string::npos) << k.name << ": one alert, not " << past;
        EXPECT_NE(past, "refused " + std::to_string(kFormatMemoryAlert)) << k.name;
    }
}

// What the Open dialog shows of such a file: no size (none given, or 0), as opening refuses
// the claim; a claim the file can hold is given.
TEST_F(PictureClaims, TheSizeReadersGiveNoSizeTheFileCannotHold) {
    using SizeReader = void (*)(std::istream&, short*, short*, bool*);
    const SizeReader readers[] = {read_GIF_size,  read_PICT_size, read_TIFF_size, read_plopper_size,
                                  read_BMP_size,  read_PCX_size,  read_Targa_size};
    static_assert(std::size(readers) == std::size(kKinds), "a size reader for every kind");
    for (size_t k = 0; k < std::size(kKinds); ++k) {
        SCOPED_TRACE(kKinds[k].name);
        for (const unsigned long side : {16382ul, 64ul}) {
            std::istringstream in(kKinds[k].file(side));
            short h = -1, w = -1;
            bool too_large = true;
            readers[k](in, &h, &w, &too_large);
            if (side == 64) {
                EXPECT_EQ(h, 64);
                EXPECT_EQ(w, 64);
            } else {
                EXPECT_LE(h, 0);
                EXPECT_LE(w, 0);
            }
            EXPECT_FALSE(too_large);
        }
    }
}

}  // namespace
