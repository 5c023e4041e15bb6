// The build's own tool that draws the shipped pattern and nozzle libraries from their one-line
// descriptions (resources/patterns/patterns.txt) and writes them through the library container's
// writer: lumivar_material_library_compiler <description> <pattern library> <nozzle library>.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "brushes/engine/ImageHoseState.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "materials/FloatingItems.h"
#include "materials/PortfolioFile.h"

namespace {

// One line of the description. The four numbers change meaning with kind, so save must look at
// kind before using them.
struct Item {
    std::string kind, name, drawing;
    int a = 0, b = 0, c = 0, d = 0;  // pattern: height width type shift; nozzle: cell h, w, columns, rows
    UInt32 ink = 0, ground = 0;
};

// Expects the kind, a quoted name, four numbers, the drawing and two hexadecimal colours, in that
// order. Quotes let the name hold spaces, so it is cut out by position and the rest is read as a
// new stream.
bool parse(const std::string& line, Item& item) {
    std::istringstream in(line);
    if (!(in >> item.kind)) return false;
    std::string rest;
    std::getline(in, rest);
    // With no quote at all, open + 1 wraps to 0 and the second search fails too, so the test below
    // catches both cases.
    const size_t open = rest.find('"'), close = rest.find('"', open + 1);
    if (open == std::string::npos || close == std::string::npos || close - open - 1 > 63) return false;
    item.name = rest.substr(open + 1, close - open - 1);
    std::istringstream fields(rest.substr(close + 1));
    std::string ink, ground;
    if (!(fields >> item.a >> item.b >> item.c >> item.d >> item.drawing >> ink >> ground)) return false;
    // Pixels are 0x00RRGGBB: a zero top byte is fully there.
    item.ink = UInt32(std::stoul(ink, nullptr, 16) & 0xFFFFFF);
    item.ground = UInt32(std::stoul(ground, nullptr, 16) & 0xFFFFFF);
    return item.a > 0 && item.b > 0 && item.a <= 1024 && item.b <= 1024;
}

// The colour of a drawing at (x, y) of a tile of h x w; cell tints the ink of a nozzle's cell.
UInt32 colour_at(const Item& item, int x, int y, int h, int w, int cell) {
    // Cell 0 keeps the plain ink. Each later cell shifts the channels modulo 256: black ink in
    // cell 1 has a turn of 47 and becomes 0x2F5ED0 (47, 94, 208).
    UInt32 ink = item.ink;
    if (cell > 0) {
        const int turn = cell * 47;
        const UInt32 r = (ink >> 16) & 0xFF, g = (ink >> 8) & 0xFF, b = ink & 0xFF;
        ink = ((r + UInt32(turn)) & 0xFF) << 16 | ((g + UInt32(turn * 2)) & 0xFF) << 8 | ((b + 255 - UInt32(turn)) & 0xFF);
    }
    const std::string& d = item.drawing;
    bool on = false;
    if (d == "checker") {
        // Each product is 0 or 1, so the tile splits into quarters, with ink at top left and
        // bottom right.
        on = ((x * 2 / w) + (y * 2 / h)) % 2 == 0;
    } else if (d == "stripes") {
        // Four vertical bands, with ink in the first and third.
        on = (x * 4 / w) % 2 == 0;
    } else if (d == "bricks") {
        // Mortar lines: one across the middle and bottom, one down each brick's end.
        const int row = y * 2 / h, yy = y % (h / 2), xx = (x + (row ? w / 2 : 0)) % w;
        // For h = 64 the ground shows on rows 0 to 2 and 32 to 34, and the lower course is shifted
        // by half the width.
        on = !(yy < 3 || xx < 3);
    } else if (d == "dots" || d == "rings") {
        // Adding 0.5 measures from pixel centres, which keeps the figure symmetrical. On a 100 x
        // 100 tile R is 40, so a ring runs from 24 to 40.
        const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0, r = std::sqrt(dx * dx + dy * dy), R = std::min(w, h) * 0.4;
        on = d == "dots" ? r < R : (r < R && r > R * 0.6);
    }
    // A drawing name that matches no branch leaves the whole tile in the ground colour.
    return on ? ink : item.ground;
}

// Draws the item into a scrap layer row by row, sets the fields its kind needs, then stores it in
// the port under its name.
bool save(portfolio_port* port, const Item& item) {
    const bool nozzle = item.kind == "nozzle";
    // A nozzle is one sheet of all its cells: cells of 32 x 32 in 4 columns and 3 rows make it 96
    // high and 128 wide.
    const int height = nozzle ? item.a * item.d : item.a, width = nozzle ? item.b * item.c : item.b;
    layer* l = make_picture_scrap(short(height), short(width), 0);
    if (!l) return false;
    l->bounds = Rect{0, 0, short(height), short(width)};
    std::vector<UInt32> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Cells are numbered along the rows. On that sheet x = 40, y = 70 gives 2 * 4 + 1 =
            // cell 9, drawn at its own x = 8, y = 6.
            const int cell = nozzle ? (y / item.a) * item.c + x / item.b : 0;
            row[size_t(x)] = nozzle ? colour_at(item, x % item.b, y % item.a, item.a, item.b, cell)
                                    : colour_at(item, x, y, height, width, 0);
        }
        RIP_pb_put(l->pd, short(y), 0, short(width), row.data());
    }
    if (nozzle) {
        // The cell layout goes into globals, as the arguments of save_floating_item carry none of
        // it, so they must be set before that call.
        structured_clone_item_height = short(item.a);
        structured_clone_item_width = short(item.b);
        structured_clone_rank_1_items = short(item.c * item.d);
        structured_clone_rank_2_items = structured_clone_rank_3_items = 1;
        structured_clone_index_rank = 1;
        structured_clone_grid = 0;
    } else {
        l->pattern_flag = 1;
        l->pattern_type = short(item.c);
        l->pattern_shift = short(item.d);
    }
    Str255 name;
    // The length fits the byte because parse refuses names over 63 bytes.
    name[0] = UInt8(item.name.size());
    std::memcpy(name + 1, item.name.data(), name[0]);
    attr_pointer at;
    save_floating_item(port, l, name, true, 0, 0, &at);
    // The layer is released whether or not the item was stored; success is read from at alone.
    dispose_cruiser(l);
    return !at.null();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <description> <pattern library> <nozzle library>\n", argv[0]);
        return 2;
    }
    if (!RIP_instance()->init() || !composite_init()) return 1;
    InstallMipServices();
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    portfolio_port* ports[2] = {};
    const OSType types[2] = {kPortPatterns, kPortNozzles};
    for (int i = 0; i < 2; ++i) {
        const std::string path = argv[2 + i];
        std::error_code e;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), e);
        // An existing library is removed first, so that each run builds from empty files. Errors
        // from these two calls are dropped, since the creation below reports a path that cannot be
        // used.
        std::filesystem::remove(path, e);
        if (!create_port_file(path, types[i]) || !(ports[i] = open_port_file(path))) {
            std::fprintf(stderr, "%s: cannot write\n", path.c_str());
            return 1;
        }
    }
    int status = 0, number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Skipped lines have already been counted, so messages give the line's true place in the
        // description.
        if (line.empty() || line[0] == '#') continue;
        Item item;
        if (!parse(line, item) || (item.kind != "pattern" && item.kind != "nozzle")) {
            std::fprintf(stderr, "%s:%d: not an item\n", argv[1], number);
            // A bad line does not end the run: later lines are still tried, and the exit status
            // tells the build that something failed.
            status = 1;
            continue;
        }
        if (!save(ports[item.kind == "nozzle" ? 1 : 0], item)) {
            std::fprintf(stderr, "%s:%d: not saved\n", argv[1], number);
            status = 1;
        }
    }
    close_port_file(ports[0]);
    close_port_file(ports[1]);
    return status;
}
