// Documents saved to and read from picture files in a folder of their own, with the alerts the
// formats show recorded, and the outside readers and writers the files are checked with:
// ImageMagick and Pillow (picture_tools.py) for every kind, libtiff's tools for TIFF, and a small
// writer of the tests' own (flat_images.py) for layouts those tools never write.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "RunCommand.h"
#include "SourceTree.h"
#include "document/DocumentFixture.h"
#include "editing/selection/SelectionRecords.h"
#include "platform/testing/TempFolder.h"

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
    std::vector<short> Alerts() const { return calls.alerts; }

    TestTempFolder tmp;
    std::vector<canvas*> made;
};
