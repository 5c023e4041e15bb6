// Makes the shipped brush library's variants, their nib and stroke pictures and its category
// icons at build time, in the program itself: the variants of the table are written by the
// library's own writer and must read back equal, and every variant of the library is painted by
// the program's own engine into a fresh document, a dab for its nib and a curve for its stroke.
// Any failure ends the run with status 1, and the build with it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/startup/AppleEventHandlers.h"
#include "app/startup/ProgramRun.h"
#include "brushes/BrushAttributes.h"
#include "brushes/BrushDefinition.h"
#include "brushes/controls/MethodPopups.h"
#include "brushes/engine/BrushEngineTypes.h"
#include "brushes/engine/ImageHoseState.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/VariantFiles.h"
#include "commands/menus/WindowMenu.h"
#include "core/CRandom.h"
#include "core/KVRandom.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/ae/AppleEvents.h"
#include "platform/core/PascalStrings.h"
#include "platform/core/Ticks.h"
#include "platform/system/Processes.h"
#include "tools/brush/DefaultNozzle.h"
#include "tools/stroke/StrokeDrawing.h"
#include "tools/stroke/StrokePlayback.h"
#include "tools/stroke/StrokeTokens.h"
#include "window/document/DocumentCreation.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLibrary = "Lumivar Brushes";
constexpr short kNibSide = 30, kStrokeRows = 24, kStrokeColumns = 151;
// Painted at this many times the picture's size and averaged down.
constexpr int kScale = 2;
constexpr float kLargestShownRadius = 9.0f, kNibRadius = 22.0f;
constexpr UInt32 kPictureInk = 0x00203C8C;
constexpr short kCloningCategory = 5;  // the methods' category that paints from a clone source

bool gPassed = true;

void fail(const std::string& why) {
    gPassed = false;
    std::fprintf(stderr, "brush library maker: %s\n", why.c_str());
}

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::vector<std::string> split(const std::string& s, char by) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, by);) out.push_back(trim(part));
    return out;
}

bool read_variant(const fs::path& file, const std::string& name, BrushDefinition& out) {
    std::ifstream in(file, std::ios::binary);
    return in && out.open_from_XML(in, name.c_str());
}

// The first line in which two variants' files differ, for the failure's message.
std::string first_difference(BrushDefinition a, BrushDefinition b) {
    std::ostringstream x, y;
    a.save_to_XML(x, true);
    b.save_to_XML(y, true);
    std::istringstream xs(x.str()), ys(y.str());
    for (std::string l, m; std::getline(xs, l);)
        if (!std::getline(ys, m) || l != m) return " (written " + trim(l) + ", read " + trim(m) + ")";
    for (size_t i = 0; i < kBrushAttributeRows; ++i) {
        const BrushAttribute& row = kBrushAttributes[i];
        if (!brush_attribute_is_number(row.kind)) continue;
        const size_t size = brush_attribute_size(row.kind);
        if (std::memcmp(reinterpret_cast<const char*>(&a) + row.offset,
                        reinterpret_cast<const char*>(&b) + row.offset, size) != 0)
            return std::string(" (its ") + row.name + " is not written as it is)";
    }
    return " (their files are alike, the records are not)";
}

// One table line made into its variant file; false (said) when any part of it fails.
bool make_variant(const fs::path& source, const fs::path& library, const std::string& line) {
    const std::vector<std::string> cells = split(line, '|');
    if (cells.size() != 4 || cells[0].empty() || cells[1].empty()) {
        fail("a table line is not category | variant | base | changes: " + line);
        return false;
    }
    const std::string& category = cells[0];
    const std::string& variant = cells[1];
    if (category.size() > 63 || variant.size() > 63) {
        fail("a name longer than a variant name can be: " + line);
        return false;
    }
    const size_t slash = cells[2].find('/');
    BrushDefinition brush;
    if (slash == std::string::npos ||
        !read_variant(source / cells[2].substr(0, slash) / (cells[2].substr(slash + 1) + ".xml"),
                      cells[2].substr(slash + 1), brush)) {
        fail(variant + ": its base " + cells[2] + " does not read");
        return false;
    }
    for (const std::string& change : split(cells[3], ';')) {
        if (change.empty()) continue;
        const size_t eq = change.find('=');
        short number = -1;
        if (eq == std::string::npos || !brush_attribute_number(trim(change.substr(0, eq)), number) ||
            !brush.set_attribute(number, trim(change.substr(eq + 1)).c_str())) {
            fail(variant + ": the change \"" + change + "\" is not an attribute and a value of it");
            return false;
        }
    }
    CopyCStringToPascal(variant.c_str(), brush.variant_name, sizeof brush.variant_name);
    brush.substitution_table = -1;
    brush.substitution_index = -1;
    const fs::path folder = library / category, file = folder / (variant + ".xml");
    std::error_code ec;
    fs::create_directories(folder, ec);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        brush.save_to_XML(out, false);
        if (!out) {
            fail(variant + ": " + file.string() + " could not be written");
            return false;
        }
    }
    BrushDefinition back;
    if (!read_variant(file, variant, back) || !(back == brush)) {
        fail(variant + ": its file does not read back as the variant written" +
             first_difference(brush, back));
        return false;
    }
    return true;
}

// The document's composite averaged down by kScale into rows x columns pixels.
std::vector<UInt32> shown_pixels(canvas* doc, short rows, short columns) {
    const short h = short(rows * kScale), w = short(columns * kScale);
    std::vector<UInt32> full(size_t(h) * w, 0x00FFFFFF);
    const Rect all{0, 0, h, w};
    pb_get_composited_bitmap(doc, full.data(), h, w, all);
    std::vector<UInt32> out(size_t(rows) * columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            UInt32 sum[3] = {0, 0, 0};
            for (int dr = 0; dr < kScale; ++dr)
                for (int dc = 0; dc < kScale; ++dc) {
                    const UInt32 p = full[size_t(r * kScale + dr) * w + size_t(c * kScale + dc)];
                    for (int k = 0; k < 3; ++k) sum[k] += (p >> (16 - 8 * k)) & 0xFF;
                }
            const UInt32 n = kScale * kScale;
            out[size_t(r) * columns + size_t(c)] = (sum[0] / n) << 16 | (sum[1] / n) << 8 | sum[2] / n;
        }
    return out;
}

// How a picture's stroke is laid: a dab is one point at the middle; a nudge a short move
// there, for the brushes that paint only between points far enough apart; a curve crosses it.
enum class Laid { Dab, Nudge, Curve };

// The saved stroke: a gentle curve across width x height (document pixels), the pressure rising
// and falling as a painter's does.
void sample_stroke(int width, int height, Laid laid) {
    Vexlo::Lumivar::Tools::start_stroke();
    const int points = laid == Laid::Dab ? 1 : laid == Laid::Nudge ? 4 : 60;
    for (int i = 0; i < points; ++i) {
        const double t = points == 1 ? 0.5 : double(i) / (points - 1);
        double x = width * (0.08 + 0.84 * t), y = height * (0.5 + 0.22 * std::sin(t * 2 * M_PI));
        double pressure = 0.35 + 0.65 * std::sin(t * M_PI);
        if (laid != Laid::Curve) {
            // Steps of a little over a quarter of the radius, the least a computed brush paints.
            x = width / 2.0 + (t - 0.5) * std::max(2.0, 0.9 * bdef.radius);
            y = height / 2.0;
            pressure = 1.0;
        }
        Vexlo::Lumivar::Tools::save_stroke(BrushSavePnt{SInt32(x * 65536), SInt32(y * 65536), SInt32(i),
                                                        SInt32(pressure * 65536), 0, 0, 0, 0});
    }
    Vexlo::Lumivar::Tools::center_stroke();
}

// Lays the current brush's stroke once into the document as a played stroke: the method's
// procedures chosen, the layer a wet or ink brush needs made, the stroke laid with its middle
// at the picture's.
void lay_stroke(canvas* doc, short h, short w, Laid laid) {
    sample_stroke(w, h, laid);
    const Rect centre{short(h / 2), short(w / 2), short(h / 2 + 1), short(w / 2 + 1)};
    Rect changed;
    Vexlo::Lumivar::Tools::choose_pen_procedures();
    if (picture* target = Vexlo::Lumivar::Tools::stroke_target_checks() ? get_drawing_buffer() : nullptr)
        Vexlo::Lumivar::Tools::auto_stroker(doc, target, &centre, &changed, true, 1);
}

// Paper of soft coloured bands, for the brushes that show only where there is paint to move,
// lift or take away.
void lay_bands(canvas* doc) {
    constexpr UInt32 bands[] = {0x00E8B04C, 0x00D8584C, 0x004C8CD8, 0x0060B070};
    std::vector<UInt32> row(size_t(doc->width));
    for (size_t c = 0; c < row.size(); ++c) row[c] = bands[(c * 4 / row.size()) % 4];
    for (short r = 0; r < doc->height; ++r) RIP_pb_put(doc->pd, r, 0, doc->width, row.data());
}

// The document's selection: the top byte of its pixels, row by row.
std::vector<UInt8> mask_bytes(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    std::vector<UInt8> out(size_t(doc->width) * size_t(doc->height));
    for (short r = 0; r < doc->height; ++r) {
        RIP_pb_get(doc->pd, r, 0, doc->width, row.data());
        for (size_t c = 0; c < row.size(); ++c) out[size_t(r) * row.size() + c] = UInt8(row[c] >> 24);
    }
    return out;
}

// A masking brush paints the selection, which the composite does not show: where the mask
// changed the picture takes the ink, as far as it changed (averaged down like the pixels).
void show_mask_change(std::vector<UInt32>& pixels, const std::vector<UInt8>& before,
                      const std::vector<UInt8>& after, short rows, short columns) {
    const size_t w = size_t(columns) * kScale;
    if (before.size() != after.size() || before.size() != w * size_t(rows) * kScale || before == after) return;
    for (size_t r = 0; r < size_t(rows); ++r)
        for (size_t c = 0; c < size_t(columns); ++c) {
            int change = 0;
            for (size_t dr = 0; dr < size_t(kScale); ++dr)
                for (size_t dc = 0; dc < size_t(kScale); ++dc) {
                    const size_t at = (r * kScale + dr) * w + c * kScale + dc;
                    change += std::abs(int(after[at]) - int(before[at]));
                }
            const int f = change / (kScale * kScale);  // 0..255
            UInt32& p = pixels[r * size_t(columns) + c];
            UInt32 mixed = 0;
            for (int k = 0; k < 24; k += 8) {
                const int a = int((p >> k) & 0xFF), b = int((kPictureInk >> k) & 0xFF);
                mixed |= UInt32(a + (b - a) * f / 255) << k;
            }
            p = mixed;
        }
}

bool white(const std::vector<UInt32>& pixels) {
    return std::all_of(pixels.begin(), pixels.end(), [](UInt32 p) { return (p & 0x00FFFFFF) == 0x00FFFFFF; });
}

// Every picture is painted from the same chances: the generators the brushes draw from, and the
// clock the brushes' own generators are seeded from, start alike for each, so that the same
// source makes the same bytes in every build.
void same_chances() {
    constexpr UInt32 kTicks = 1000;
    constexpr SInt32 kSeed = 19088743;
    StopClockAt(kTicks);
    set_eng_seed(kSeed);
    set_rnd_seed(kSeed);
    KVSetRandomSeed(UInt32(kSeed));
}

// Paints the current brush into a fresh document of rows x columns (times kScale), white or
// banded, and gives what it shows (the paper alone unless painted); empty when no document
// could be made.
std::vector<UInt32> paint_picture(short rows, short columns, Laid laid, bool banded, bool painted = true) {
    same_chances();
    const short h = short(rows * kScale), w = short(columns * kScale);
    // A cloner paints from a banded source of the same size, as File > Clone Source sets it.
    canvas* source = nullptr;
    if ((bdef.clone_sample || get_methods_category() == kCloningCategory) &&
        new_file(w, h, 72.0, 1, 1, 1, 0xFFFFFF, 0, nullptr)) {
        source = canvas::main_buffer;
        lay_bands(source);
    }
    const auto close_source = [&] {
        if (!source) return;
        make_buffer_active(source);
        source->changed = false;
        close_file(false);
    };
    if (!new_file(w, h, 72.0, 1, 1, 1, 0xFFFFFF, 0, nullptr) || !canvas::main_buffer ||
        canvas::main_buffer == source) {
        close_source();
        return {};
    }
    canvas* doc = canvas::main_buffer;
    if (source) set_clone_source(source);
    if (banded) lay_bands(doc);
    const std::vector<UInt8> maskBefore = mask_bytes(doc);
    if (painted) lay_stroke(doc, h, w, laid);
    std::vector<UInt32> pixels = shown_pixels(doc, rows, columns);
    show_mask_change(pixels, maskBefore, mask_bytes(doc), rows, columns);
    doc->changed = false;
    close_file(false);
    close_source();
    return pixels;
}

// Pen types of the erasers of wet paint, and the wet brushes whose wash each lifts.
constexpr SInt32 kWetRemoveDensity = 23, kDigitalWetRemoveDensity = 36;
const char* wash_for_eraser() {
    if (bdef.pen_type == kWetRemoveDensity) return "Wet Diffuse";
    if (bdef.pen_type == kDigitalWetRemoveDensity) return "Digital Wet Diffuse";
    return nullptr;
}

bool choose_brush(const std::string& category, const std::string& variant) {
    Str255 c, v;
    CopyCStringToPascal(category.c_str(), c);
    CopyCStringToPascal(variant.c_str(), v);
    return goto_brush_by_key(c, v);
}

// An eraser of wet paint shows only where paint is wet: the picture of its stroke lifting a
// wash its wet brush laid first. The eraser is the brush again after it; empty when either
// brush or the document could not be had.
std::vector<UInt32> paint_over_wash(short rows, short columns, Laid laid, const std::string& category,
                                    const std::string& variant, const char* wash) {
    const short h = short(rows * kScale), w = short(columns * kScale);
    std::vector<UInt32> pixels;
    if (new_file(w, h, 72.0, 1, 1, 1, 0xFFFFFF, 0, nullptr) && canvas::main_buffer) {
        canvas* doc = canvas::main_buffer;
        if (choose_brush("Wet", wash)) {
            lay_stroke(doc, h, w, Laid::Curve);
            if (choose_brush(category, variant)) {
                lay_stroke(doc, h, w, laid);
                pixels = shown_pixels(doc, rows, columns);
            }
        }
        doc->changed = false;
        close_file(false);
    }
    choose_brush(category, variant);
    return pixels;
}

bool save_picture(const fs::path& file, short rows, short columns, const std::vector<UInt32>& pixels) {
    return pixels.size() == size_t(rows) * columns &&
           save_JPEG_icon_from_memory(rows, columns, pixels.data(), TKVStringUTF8(file.string())) == 0;
}

// The nib and stroke pictures of one variant of the library, painted with it; the nib also
// given back for the category's icon.
bool make_pictures(const fs::path& library, const std::string& category, const std::string& variant,
                   std::vector<UInt32>& nib) {
    Str255 c, v;
    CopyCStringToPascal(category.c_str(), c);
    CopyCStringToPascal(variant.c_str(), v);
    Str255 key;
    if (!goto_brush_by_key(c, v) || !get_selected_variant_key(key) ||
        std::string(reinterpret_cast<const char*>(key + 1), key[0]) != variant) {
        fail(category + " > " + variant + " could not be made the brush");
        return false;
    }
    std::printf("brush library maker: painting %s > %s\n", category.c_str(), variant.c_str());
    std::fflush(stdout);
    // The nib shows the dab's shape across most of its square; the stroke the brush's
    // character at its height, not its full breadth. A brush that shows nothing on white
    // paper is painted again over coloured bands, and one that paints nothing at a single
    // point is nudged.
    const float radius = bdef.radius;
    bdef.radius = kNibRadius;
    build_current_variant(false);
    nib = paint_picture(kNibSide, kNibSide, Laid::Dab, false);
    if (white(nib)) nib = paint_picture(kNibSide, kNibSide, Laid::Nudge, false);
    bdef.radius = std::min(radius, kLargestShownRadius);
    build_current_variant(false);
    std::vector<UInt32> stroke = paint_picture(kStrokeRows, kStrokeColumns, Laid::Curve, false);
    bool shows = !white(nib) && !white(stroke);
    if (white(stroke)) {
        stroke = paint_picture(kStrokeRows, kStrokeColumns, Laid::Curve, true);
        shows = stroke != paint_picture(kStrokeRows, kStrokeColumns, Laid::Curve, true, false);
        bdef.radius = kNibRadius;
        build_current_variant(false);
        nib = paint_picture(kNibSide, kNibSide, Laid::Nudge, true);
    }
    bdef.radius = radius;
    build_current_variant(false);
    if (const char* wash = shows ? nullptr : wash_for_eraser()) {
        std::vector<UInt32> lifted = paint_over_wash(kStrokeRows, kStrokeColumns, Laid::Curve, category, variant, wash);
        std::vector<UInt32> lifting = paint_over_wash(kNibSide, kNibSide, Laid::Nudge, category, variant, wash);
        if (!lifted.empty() && !lifting.empty()) {
            stroke = std::move(lifted);
            nib = std::move(lifting);
            shows = true;
        }
    }
    // A variant that changes nothing, on white paper or coloured, is told, though its
    // pictures are kept.
    if (!shows)
        std::printf("brush library maker: %s > %s paints nothing on fresh paper\n", category.c_str(),
                    variant.c_str());
    const fs::path folder = library / category;
    if (!save_picture(folder / (variant + ".nib"), kNibSide, kNibSide, nib) ||
        !save_picture(folder / (variant + ".stk"), kStrokeRows, kStrokeColumns, stroke)) {
        fail(category + " > " + variant + ": its pictures could not be painted and written");
        return false;
    }
    return true;
}

std::vector<std::string> xml_names(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        if (p.extension() == ".xml" && p.filename().string().rfind("c_", 0) != 0)
            out.push_back(p.stem().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Values: the shipped library's source folder, the table, the library folder to make.
void make_library(ProgramOptionValues values) {
    const fs::path source = values[0], table = values[1], library = values[2];
    std::ifstream in(table);
    if (!in) fail("the table " + table.string() + " does not read");
    // Each category's icon comes from its first variant: the table's first, else by name.
    std::map<std::string, std::string> iconVariant;
    for (std::string line; std::getline(in, line);) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (make_variant(source, library, line)) {
            const std::vector<std::string> cells = split(line, '|');
            iconVariant.emplace(cells[0], cells[1]);
        }
    }
    // Every category of the library made, the shipped folders' own too.
    CopyCStringToPascal(kLibrary, brush_library_name, sizeof brush_library_name);
    std::error_code ec;
    std::vector<std::string> categories;
    for (fs::directory_iterator it(library, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory()) categories.push_back(it->path().filename().string());
    std::sort(categories.begin(), categories.end());
    // A category is listed by its icon: each has a blank one until its own is painted.
    const std::vector<UInt32> blank(size_t(kNibSide) * kNibSide, 0x00FFFFFF);
    for (const std::string& category : categories)
        if (!save_picture(library / (category + ".jpg"), kNibSide, kNibSide, blank))
            fail(category + ": its icon could not be written");
    CBrushCategorySelector::Reset();
    // The pictures are painted in a deep blue on white paper.
    set_color_rgb(kPictureInk, true);
    // The image hose's pictures are painted with the nozzle it paints with in the program.
    if (!load_default_image_hose_nozzle()) fail("no nozzle for the image hose's pictures");
    int variants = 0;
    for (const std::string& category : categories) {
        const std::vector<std::string> names = xml_names(library / category);
        if (names.empty()) continue;
        const std::string first = iconVariant.count(category) ? iconVariant[category] : names.front();
        std::vector<UInt32> icon;
        for (const std::string& variant : names) {
            std::vector<UInt32> nib;
            if (!make_pictures(library, category, variant, nib)) continue;
            ++variants;
            // The first variant's nib, unless it is blank: then the first that is not.
            if (!white(nib) && (variant == first || icon.empty())) icon = nib;
        }
        if (icon.empty()) icon = blank;
        if (!save_picture(library / (category + ".jpg"), kNibSide, kNibSide, icon))
            fail(category + ": its icon could not be written");
    }
    clear_image_hose_nozzle();
    std::printf("brush library maker: %zu categories, %d variants with their pictures.\n",
                categories.size(), variants);
    std::fflush(stdout);
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    SendAppleEvent(kCoreEventClass, kAEQuitApplication, self, typeNull, nullptr, 0);
}

bool made() { return gPassed; }

const ProgramOption kOptions[] = {
    {"--make-library", "SOURCE TABLE LIBRARY",
     "make the table's variants in LIBRARY from those of SOURCE, and every variant's pictures\n",
     true, nullptr, make_library, made},
};

// It paints with the program's own engine alone: the plug-in modules, which find the host's
// symbols only in the program itself, are not loaded, and nothing is noted beside it.
const char* const kLeftOut[] = {"plug-ins"};

}  // namespace

int main(int argc, char** argv) {
    // The generators made at start-up seed themselves from the clock too.
    StopClockAt(1000);
    return run_program(argc, argv, kOptions,
                       {"lumivar-library-maker",
                        "Makes the shipped brush library's variants and pictures.\n", kLeftOut});
}
