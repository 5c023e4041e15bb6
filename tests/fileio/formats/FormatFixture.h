// Documents saved to and read from picture files in a folder of their own, with the alerts the
// formats show recorded, and the outside readers and writers the files are checked with:
// ImageMagick and Pillow (picture_tools.py) for every kind, libtiff's tools for TIFF, and a small
// writer of the tests' own (flat_images.py) for layouts those tools never write.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "RunCommand.h"
#include "SourceTree.h"
#include "document/DocumentFixture.h"
#include "document/compositing/Composite.h"
#include "editing/selection/SelectionRecords.h"
#include "tests/support/platform/TempFolder.h"

// Progress reports a test has seen (FormatTest::RecordProgress).
struct ProgressSeen {
    int cancellable = 0;
    std::vector<float> uncancelled;
};

class FormatTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        InstallRecorder();
        DocumentServices s = document_services();
        install_selection_document_services(s);
        install_document_services(&s);
    }
    void TearDown() override {
        for (canvas* c : made) dispose_picture(c);
        DocumentTest::TearDown();
    }
    canvas* Keep(canvas* c) {
        if (c) made.push_back(c);
        return c;
    }
    std::string At(const std::string& name) const { return tmp.path() + "/" + name; }
    // The progress reports of the work that follows: those that may take a cancel (the user
    // asks to stop at each) counted, the fractions of the others kept.
    inline static ProgressSeen progress_seen;
    void RecordProgress() {
        progress_seen = {};
        DocumentServices s = document_services();
        s.wk_start = [](const unsigned char*) {};
        s.wk_done = [] {};
        s.wk_fraction = [](float) {
            ++progress_seen.cancellable;
            return true;
        };
        s.wk_fraction_uncancelled = [](float f) { progress_seen.uncancelled.push_back(f); };
        install_document_services(&s);
    }

    static UInt32 Pattern(int y, int x) {
        return UInt32((x * 37 + y * 11) & 255) << 16 | UInt32((x * 5 + y * 53) & 255) << 8 |
               UInt32((x * y + 7) & 255);
    }
    // A document of h x w holding the pattern, named to be saved as name.
    canvas* Picture(short h, short w, const std::string& name, float resolution = 72.0f) {
        canvas* doc = Keep(make_picture(h, w, TKVStringUTF8(At(name).c_str()), 0xFFFFFFFF, false));
        doc->resolution = resolution;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) Put(doc->pd, y, x, Pattern(y, x) | 0xFF000000u);
        return doc;
    }
    // A channel of the document holding values v(y, x).
    template <class Values>
    user_mask* Channel(canvas* doc, Values v) {
        user_mask* m = new_user_mask(doc, doc, nullptr);
        for (int y = 0; y < doc->height; ++y)
            for (int x = 0; x < doc->width; ++x) {
                UInt8 value = UInt8(v(y, x));
                RIP_pb_put_mask_packed(m->pixels, short(y), short(x), 1, &value);
            }
        return m;
    }
    static std::vector<UInt32> Pixels(canvas* doc) {
        std::vector<UInt32> out(size_t(doc->width) * size_t(doc->height));
        for (short y = 0; y < doc->height; ++y)
            RIP_pb_get(doc->pd, y, 0, doc->width, out.data() + size_t(y) * size_t(doc->width));
        return out;
    }
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Run(const std::string& command) { return run_command(command); }
    // Debian's Python, where python3-pil is installed.
    static std::string Python(const std::string& script, const std::string& args) {
        return Run("/usr/bin/python3 -I " + SourceTreePath("tests/fileio/formats/" + script) + " " +
                   args + " 2>&1");
    }
    // What the tests' own writer of hand-laid files prints for a kind it writes.
    static std::string Independent(const std::string& args) {
        return Python("flat_images.py", args);
    }
    // The listing ImageMagick ("magick") or Pillow ("pil") reads from a file ("read TOOL FILE
    // [alpha]"), or writes a test picture of a kind to one ("write TOOL KIND FILE"); a missing
    // tool prints which package to install, so the comparison fails saying so.
    static std::string Tool(const std::string& args) { return Python("picture_tools.py", args); }
    // The listing flat_images.py prints for pixels (RRGGBB, with alpha RRGGBBAA).
    static std::string Listing(short w, short h, const std::vector<UInt32>& px,
                               const UInt8* alpha = nullptr) {
        std::ostringstream out;
        out << w << " " << h << "\n";
        char hex[16];
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const UInt32 p = px[size_t(y) * size_t(w) + size_t(x)];
                std::snprintf(hex, sizeof hex, "%06X", p & 0xFFFFFF);
                out << hex;
                if (alpha) {
                    std::snprintf(hex, sizeof hex, "%02X",
                                  alpha[size_t(y) * size_t(w) + size_t(x)]);
                    out << hex;
                }
            }
            out << "\n";
        }
        return out.str();
    }
    // A 40 x 24 RGBA PNG ImageMagick writes: a disc whose transparency is blurred, so that most
    // of its edge is partly covered.
    std::string SoftEdgedPNG(const std::string& name) const {
        const std::string path = At(name);
        Run("/usr/bin/convert -size 40x24 xc:none -fill '#C8400A' -draw 'circle 20,12 20,3' "
            "-channel A -blur 0x3 +channel PNG32:" +
            path);
        return path;
    }
    // What a document shows as an RRGGBBAA listing: its composite keeping transparency.
    static std::string ShownWithAlpha(canvas* doc) {
        std::vector<UInt32> px(size_t(doc->width) * size_t(doc->height));
        for (short y = 0; y < doc->height; ++y)
            pb_get_composited(doc, y, 0, doc->width, px.data() + size_t(y) * size_t(doc->width),
                              false, doc->IsHidden(), false);
        std::vector<UInt8> alpha(px.size());
        for (size_t i = 0; i < px.size(); ++i)
            alpha[i] = doc->IsHidden() ? UInt8(255 - (px[i] >> 24)) : 255;
        return Listing(doc->width, doc->height, px, alpha.data());
    }
    // The alpha bytes of an RRGGBBAA listing, row after row, as hex.
    static std::string AlphaOf(const std::string& listing) {
        std::istringstream in(listing);
        std::string line, out;
        std::getline(in, line);
        while (std::getline(in, line))
            for (size_t i = 6; i + 2 <= line.size(); i += 8) out += line.substr(i, 2);
        return out;
    }
    // The largest difference of one colour byte between two RRGGBBAA listings of one size, where
    // the first shows anything (its alpha is not 0); 256 for listings of different shapes.
    static int MostColourStep(const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return 256;
        const size_t body = a.find('\n') + 1;
        auto byte = [](const std::string& s, size_t at) {
            return int(std::stoul(s.substr(at, 2), nullptr, 16));
        };
        int most = 0;
        for (size_t i = body; i + 8 <= a.size();) {
            if (a[i] == '\n') {
                ++i;
                continue;
            }
            if (a.compare(i + 6, 2, "00") != 0)
                for (size_t c = 0; c < 6; c += 2)
                    most = std::max(most, std::abs(byte(a, i + c) - byte(b, i + c)));
            i += 8;
        }
        return most;
    }
    std::vector<short> Alerts() const { return calls.alerts; }

    TestTempFolder tmp;
    std::vector<canvas*> made;
};
