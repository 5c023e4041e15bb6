// Print jobs read back by outside renderers for the printing tests and checks: PostScript by
// Ghostscript at 72 dots an inch, PDF by pdftoppm at four times that (where it stops smoothing
// pictures), each page sampled at the middle of a point.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RunCommand.h"
#include "platform/core/MacTypes.h"

struct RenderedPage {
    int width = 0, height = 0, channels = 3;
    int scale = 1;  // device pixels a point
    std::vector<UInt8> bytes;
    // Channel c of the pixel at the middle of the point (x, y); 255 outside the page.
    int at(int x, int y, int c) const {
        x = x * scale + scale / 2;
        y = y * scale + scale / 2;
        if (x < 0 || y < 0 || x >= width || y >= height) return 255;
        return bytes[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(channels > 1 ? c : 0)];
    }
};

// A binary PPM or PGM, comment lines in its header allowed.
inline RenderedPage read_pnm(const std::string& path) {
    RenderedPage im;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int fields[3] = {0, 0, 0};
    in >> magic;
    for (int& f : fields) {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        in >> f;
    }
    im.width = fields[0];
    im.height = fields[1];
    in.get();
    im.channels = magic == "P5" ? 1 : 3;
    if (im.width <= 0 || im.height <= 0 || im.width > 20000 || im.height > 20000) return RenderedPage{};
    im.bytes.resize(size_t(im.width) * size_t(im.height) * size_t(im.channels));
    in.read(reinterpret_cast<char*>(im.bytes.data()), std::streamsize(im.bytes.size()));
    if (!in || (magic != "P5" && magic != "P6")) im = RenderedPage{};
    return im;
}

// The pages of a PostScript or PDF file at path, rendered in folder; said gets what the
// renderer printed (nothing when all went well).
inline std::vector<RenderedPage> render_pages(const std::string& path, const std::string& folder, bool pdf, bool grey,
                                              std::string* said = nullptr) {
    std::vector<RenderedPage> pages;
    const std::string stem = folder + "/rendered";
    for (int p = 1; p <= 8; ++p) {
        unlink((stem + std::to_string(p) + ".pnm").c_str());
        unlink((stem + "-" + std::to_string(p) + (grey ? ".pgm" : ".ppm")).c_str());
    }
    const std::string out =
        pdf ? run_command("pdftoppm -r 288 " + std::string(grey ? "-gray '" : "'") + path + "' '" + stem + "' 2>&1")
            : run_command("gs -q -dSAFER -dBATCH -dNOPAUSE -r72 -sDEVICE=" + std::string(grey ? "pgmraw" : "ppmraw") +
                           " -sOutputFile='" + stem + "%d.pnm' '" + path + "' 2>&1");
    if (said) *said = out;
    for (int p = 1; p <= 8; ++p) {
        RenderedPage im = read_pnm(pdf ? stem + "-" + std::to_string(p) + (grey ? ".pgm" : ".ppm")
                                       : stem + std::to_string(p) + ".pnm");
        if (!im.width) break;
        if (pdf) im.scale = 4;
        pages.push_back(std::move(im));
    }
    return pages;
}

// The largest difference, over every channel, between the expected values (rows of w pixels of
// `channels` bytes each, h rows) and the page from the point (x0, y0) on.
inline int worst_difference(const RenderedPage& page, int x0, int y0, const std::vector<UInt8>& expected, int w, int h,
                            int channels) {
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                const int want = expected[(size_t(y) * size_t(w) + size_t(x)) * size_t(channels) + size_t(c)];
                const int d = page.at(x0 + x, y0 + y, c) - want;
                worst = std::max(worst, d < 0 ? -d : d);
            }
    return worst;
}
