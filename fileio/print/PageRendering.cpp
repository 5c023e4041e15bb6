/*
 * Lays out one page in points and renders the document onto it, either as pixel bands for the
 * raster job or as PostScript sent through the writer. inner_print drives the work: it gets the
 * layout first, then prepares temporary rasters for shapes and text, sends the picture row by row,
 * and adds vectors, annotations and, for separations, marks and colour bars on top. The raster
 * path hands everything to quickprint, which draws into the job held in gRasterJob. Cancelling is
 * reported through the shared print_aborted flag, which lets callers tell a user's stop from a
 * failure. Temporary rasters made for a page are released before inner_print returns.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/TemporaryRasters.h"
#include "effects/tonal/Separations.h"
#include "fileio/print/PSWriter.h"
#include "fileio/print/Printing.h"
#include "platform/print/PrintJobs.h"
#include "platform/resources/Resources.h"

namespace {

// Both pointers stay null until install_print_annotations runs, and inner_print tests both before
// sending anything.
PrintAnnotationServices g_annotations;

void alert(bool alerts, short n) {
    if (alerts && document_services().stop_alert) document_services().stop_alert(n);
}

// The page PostScript the resources may add after the picture.
constexpr short kPageExtrasList = 31, kPageExtrasItem = 3;

// Str255 holds its length in byte 0 and its text from byte 1. The zeroed buffer makes the result
// empty when no string service is installed.
std::string list_string(short list, short index) {
    Str255 s{};
    if (document_services().get_index_string) document_services().get_index_string(s, list, index);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

bool cancelled() { return document_services().test_abort && document_services().test_abort(); }

void progress_start(short title_index) {
    if (!document_services().wk_start) return;
    Str255 s{};
    if (document_services().get_index_string) document_services().get_index_string(s, 1, title_index);
    document_services().wk_start(s);
}
// True means the user asked to stop. Without a progress service it is false, so printing goes on.
bool progress(float f) { return document_services().wk_fraction && document_services().wk_fraction(f); }
void progress_done() {
    if (document_services().wk_done) document_services().wk_done();
}

// Shapes and text printed as vectors: shown and not marked for rasterising.
int count_vectors(cruiser_group* g) {
    // The list is circular and the group's own children member is its head, so the walk ends on
    // returning there. A null next means the list was never linked and counts as empty. A hidden
    // or raster-marked group is skipped with all its contents.
    int n = 0;
    if (!g->children.next) return 0;
    for (queue* q = g->children.next; q != &g->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        if (c->flags & (kCruiserNeedsRaster | kCruiserHidden)) continue;
        if (c->kind == kCruiserShape || c->kind == kCruiserText) ++n;
        else if (c->kind == kCruiserGroup) n += count_vectors(static_cast<cruiser_group*>(c));
    }
    return n;
}

// Applies the same skip test as count_vectors. The two must agree, since that count decides
// whether the shape procedures and the shape layer are sent at all.
void print_vectors(IPSWriter* w, cruiser_group* g, float sx, float sy, short separation) {
    if (!g->children.next) return;
    for (queue* q = g->children.next; q != &g->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        if (c->flags & (kCruiserNeedsRaster | kCruiserHidden)) continue;
        if (c->kind == kCruiserShape) {
            print_shape(w, static_cast<shape*>(c), sx, sy, separation);
        } else if (c->kind == kCruiserText) {
            // Text goes out as outlines: it is converted into a temporary group, printed as shapes
            // and disposed of at once, leaving the document's own text object in place. If the
            // group cannot be made, this text is skipped.
            if (cruiser_group* temp = make_empty_cruiser_group(nullptr, TKVStringUTF8(""))) {
                convert_text_to_shapes_temporary(static_cast<text_cruiser*>(c), temp);
                print_shape_group(w, temp, sx, sy, separation);
                dispose_cruiser(temp);
            }
        } else if (c->kind == kCruiserGroup) {
            print_vectors(w, static_cast<cruiser_group*>(c), sx, sy, separation);
        }
    }
}

// The page drawn as pixels into the raster job.
bool quickprint(canvas* doc, PMRasterJob* job, const PageLayout& L, std::vector<UInt32>& row) {
    const int n = L.sy >= 2.0 ? int(L.sy) : 1;
    int img_h = doc->height, img_w = doc->width, skip_rows = 0, skip_cols = 0;
    double dev_w = double(L.dev_width), dev_h = double(L.dev_height);
    double top = L.top + L.yoff, left = L.left + L.xoff;
    // A page smaller than the image crops it rather than shrinking it.
    if (L.yoff <= 0) {
        // The overhang is in points, so dividing by sy turns it into document rows: 100 points too
        // many at sy 0.5 drops 200 rows. The negative offset is converted the same way into the
        // rows to skip at the top.
        img_h -= int((dev_h - L.maxheight) / L.sy + 0.5);
        skip_rows = int(-L.yoff / L.sy + 0.5);
        dev_h = L.maxheight;
        top = L.top;
    }
    if (L.xoff <= 0) {
        img_w -= int((dev_w - L.maxwidth) / L.sx + 0.5);
        skip_cols = int(-L.xoff / L.sx + 0.5);
        dev_w = L.maxwidth;
        left = L.left;
    }
    // Returns false without setting print_aborted, so inner_print shows the page alert.
    if (img_h <= 0 || img_w <= 0) return false;
    (void)n;
    // Bands hold about 64 KB of four-byte pixels: 1000 columns give 16 rows at a time. Above 16384
    // columns the division gives 0, and the outer max keeps it at one row so that the loop still
    // advances.
    const long band_rows = std::max(1L, std::min<long>(65536 / (4L * img_w), img_h));
    std::vector<UInt32> band(size_t(band_rows) * size_t(img_w));
    // Band edges are computed from the row number and not by adding up heights, so the bottom of
    // one band is exactly the top of the next, with no gap or drift.
    const double row_h = dev_h / img_h;
    for (int y = 0; y < img_h;) {
        const int rows = int(std::min<long>(band_rows, img_h - y));
        for (int r = 0; r < rows; ++r) {
            pb_get_composited(doc, short(skip_rows + y + r), 0, doc->width, row.data(), false, false, true);
            // The whole document width is composited into row, then only the columns that remain
            // after cropping are copied. The mask clears the top byte of each pixel.
            for (int x = 0; x < img_w; ++x) band[size_t(r) * size_t(img_w) + size_t(x)] = row[size_t(skip_cols + x)] & 0xFFFFFF;
            if (cancelled()) {
                print_aborted = true;
                return false;
            }
        }
        // A failed draw leaves print_aborted false, unlike a cancel, so the user is told about it.
        if (!PMRasterDrawBand(job, band.data(), img_w, rows, left, top + y * row_h, left + dev_w, top + (y + rows) * row_h))
            return false;
        y += rows;
        progress(float(y) / float(img_h));
    }
    return true;
}

std::string short_date(bool seconds) {
    const time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    char out[64];
    // The vertical bar separates date from time because the locale's own forms may contain spaces;
    // swop_bar splits the text there.
    std::strftime(out, sizeof out, seconds ? "%x|%X" : "%x|%H:%M", &t);
    return out;
}

}  // namespace

void install_print_annotations(const PrintAnnotationServices& services) {
    g_annotations = services;
}

// Set by printloop before the page is rendered and cleared there afterwards. inner_print only
// borrows it.
PMRasterJob* gRasterJob = nullptr;

// Drops the top byte and writes bits 16 to 23 first: 0x00336699 becomes 0x33, 0x66, 0x99. The
// output needs three bytes for each pixel.
void convert4to3(const UInt32* pixels, UInt8* out, long count) {
    for (long i = 0; i < count; ++i) {
        out[3 * i] = UInt8(pixels[i] >> 16);
        out[3 * i + 1] = UInt8(pixels[i] >> 8);
        out[3 * i + 2] = UInt8(pixels[i]);
    }
}

void luminance_extract(const UInt32* pixels, UInt8* out, long count) {
    for (long i = 0; i < count; ++i) {
        const UInt32 p = pixels[i];
        // The weights add up to 100, so equal channels keep their value and the result never
        // exceeds 255. A pixel of 0xFF0000 gives 255 * 30 / 100 = 76.
        out[i] = UInt8((((p >> 8) & 255) * 59 + ((p >> 16) & 255) * 30 + (p & 255) * 11) / 100);
    }
}

void invertbuf(UInt8* bytes, long count) {
    for (long i = 0; i < count; ++i) bytes[i] = UInt8(~bytes[i]);
}

bool layout_page(canvas* doc, PMPageFormat format, short type, bool size_to_fit, bool fit_check, PageLayout* out,
                 short* why) {
    PageLayout L;
    PMRect r;
    *why = 0;
    if (!doc || doc->width <= 0 || doc->height <= 0 || PMGetAdjustedPageRect(format, &r) != noErr ||
        PMGetResolution(format, &L.h_res, &L.v_res) != noErr) {
        *why = 89;
        return false;
    }
    // Points throughout: PostScript and the raster job both work in them.
    L.top = r.top * 72.0 / L.h_res;
    L.left = r.left * 72.0 / L.h_res;
    L.bottom = r.bottom * 72.0 / L.v_res;
    L.right = r.right * 72.0 / L.h_res;
    // From here on the rectangle is in points, so the resolution becomes 72 as well. Later
    // products such as 0.6 * h_res are therefore inches expressed in points.
    L.h_res = L.v_res = 72;
    L.maxwidth = SInt16(L.right - L.left);
    L.maxheight = SInt16(L.bottom - L.top);
    const double page_w = L.maxwidth / L.h_res, page_h = L.maxheight / L.v_res;
    // Scale is inches per document pixel. Type 3 first sets aside 2 inches of height and 1.5 of
    // width for marks and bars. On a 612 by 792 point page, a 1000 by 1000 image of another type
    // gets 8.5 / 1000 * 0.995, so sx is about 0.609 and dev_width is 609.
    if (size_to_fit) {
        if (type == 3)
            L.scale = std::min((page_h - 2.0) / doc->height, (page_w - 1.5) / doc->width);
        else
            L.scale = std::min(page_h / doc->height, page_w / doc->width);
        L.scale *= 0.995;
    } else {
        // At 300 pixels per inch sx becomes 0.24, so 1200 pixels cover 288 points. A document
        // without a positive resolution counts as 72.
        L.scale = 1.0 / (doc->resolution > 0 ? doc->resolution : 72.0);
    }
    L.sx = L.scale * L.h_res;
    L.sy = L.scale * L.v_res;
    L.dev_width = int(doc->width * L.sx + 0.5);
    L.dev_height = int(doc->height * L.sy + 0.5);
    L.xoff = SInt16((L.maxwidth - L.dev_width) / 2);
    L.yoff = SInt16((L.maxheight - L.dev_height) / 2);
    if (type == 3) {
        // Keeps at least 43 points on the left for the register mark, even if that moves the image
        // off centre.
        L.xoff = SInt16(std::max<int>(L.xoff, int(0.6 * L.h_res + 0.5)));
        // Keeps 72 points free past the image's bottom edge, where inner_print places the colour
        // bar and the lower marks.
        if (L.dev_height + L.yoff + L.v_res > L.bottom) L.yoff = SInt16(L.bottom - (L.dev_height + L.v_res));
    } else {
        if (L.xoff < 1) L.xoff = SInt16(L.left + 1);
        if (L.dev_height + L.yoff > L.bottom) L.yoff = SInt16(L.bottom - L.dev_height);
        // Comes after the bottom test because that one can push yoff below zero for a tall image.
        // The start just inside the top edge then wins.
        if (L.yoff < 1) L.yoff = SInt16(L.top + 1);
    }
    *out = L;
    // Separations are tested only when the caller asks, and printloop asks for page 1 alone, so
    // the marks alert is not repeated for each plate. The layout has already been copied out, even
    // if the test then fails.
    if (type != 3 || fit_check) {
        double right = L.xoff + L.dev_width, top = L.yoff;
        // Taken before the room for the marks is added, so that an image that fits by itself can
        // be told from one that does not. In the first case the page still prints and why carries
        // 213 as a notice.
        const bool image_fits = !(right > L.right || top < L.top);
        if (type == 3) {
            right += 0.6 * L.h_res;
            top -= 0.6 * L.v_res;
        }
        if (right > L.right || top < L.top) {
            if (type == 3 && image_fits) {
                *why = 213;
                return true;
            }
            *why = 214;
            return false;
        }
    }
    return true;
}

void register_mark(IPSWriter* w, double x, double y, double mw, double mh) {
    post_string(w, 8, sendstring);
    post_string(w, 9, sendstring);
    post_string_format(w, 1, sendstring, x - 0.5 * mw, y, x + 0.5 * mw, y);
    post_string_format(w, 1, sendstring, x, y - 0.5 * mh, x, y + 0.5 * mh);
    post_string_three_doubles(w, 2, sendstring, x, y, 0.2 * mw);
    post_string(w, 10, sendstring);
    post_string_format(w, 1, sendstring, x - 0.2 * mw, y, x + 0.2 * mw, y);
    post_string_format(w, 1, sendstring, x, y - 0.2 * mh, x, y + 0.2 * mh);
    post_string(w, 9, sendstring);
}

void swop_bar(IPSWriter* w, canvas* doc, short s, double x, double y, double pw, double ph) {
    post_string_format(w, 3, sendstring, pw);
    post_string_format(w, 4, sendstring, ph);
    post_string(w, 5, sendstring);
    post_string(w, 6, sendstring);
    // The bar has four groups of six patches, and each plate draws its greys in its own group.
    // With patches 13.5 points wide, plate 2 starts 162 points from x.
    const double x0 = x + 6 * pw * s;
    static const double greys[6] = {0, 0, 0.95, 0.75, 0.5, 0.25};
    for (int k = 0; k < 6; ++k) post_string_three_doubles(w, 7, sendstring, greys[k], x0 + k * pw, y);
    post_string(w, 43, sendstring);
    post_string(w, 44, sendstring);
    post_string_two_doubles(w, 47, sendstring, x0 + 0.2 * pw, y - 0.7 * ph);
    const double y2 = y - ph;
    short label = 52;
    switch (s) {
        case 0:
            post_string(w, 48, sendstring);
            post_string_three_doubles(w, 38, sendstring, 0.5, x, y2);
            post_string_three_doubles(w, 38, sendstring, 0.5, x + 6 * pw, y2);
            post_string_three_doubles(w, 38, sendstring, 0.55, x + 12 * pw, y2);
            label = 52;
            break;
        case 1:
            post_string(w, 49, sendstring);
            post_string_three_doubles(w, 38, sendstring, 0.5, x, y2);
            post_string_three_doubles(w, 38, sendstring, 0.5, x + 6 * pw, y2);
            post_string_three_doubles(w, 38, sendstring, 0.45, x + 12 * pw, y2);
            label = 53;
            break;
        case 2:
            post_string(w, 50, sendstring);
            post_string_three_doubles(w, 38, sendstring, 0.5, x, y2);
            post_string_three_doubles(w, 38, sendstring, 0.4, x + 6 * pw, y2);
            post_string_three_doubles(w, 38, sendstring, 0.35, x + 12 * pw, y2);
            label = 54;
            break;
        default:
            post_string(w, 51, sendstring);
            post_string_three_doubles(w, 38, sendstring, 0.5, x + 18 * pw, y2);
            label = 55;
            break;
    }
    post_string_two_doubles(w, 45, sendstring, x + 6 * pw, y - 2 * ph);
    post_string_two_doubles(w, 45, sendstring, x + 18 * pw, y - 2 * ph);
    // The four group labels go on every plate, whichever group that plate fills.
    for (int k = 0; k < 4; ++k)
        post_string_two_doubles(w, short(56 + k), sendstring, x + 0.2 * pw + 6 * pw * k, y - 2.7 * ph);
    post_string_two_doubles(w, 60, sendstring, x + 0.2 * pw, y + 0.3 * ph);
    std::string name = doc && doc->getFileName().Length() ? doc->getFileName().StrGet() : list_string(1, 6);
    const std::string when = short_date(true);
    const size_t bar = when.find('|');
    const std::string label_text = get_post_string(label);
    // Every text goes in escaped and on one line: a name cannot end the string early.
    post_string_format(w, 63, sendstring, ps_one_line(name).c_str(), ps_one_line(when.substr(0, bar)).c_str(),
                       ps_one_line(when.substr(bar + 1)).c_str(), ps_one_line(label_text).c_str());
}

bool inner_print(canvas* doc, IPSWriter* w, short separation, bool fit_check, short title_index, bool print,
                 bool alerts) {
    // Cleared for each page, so a stop on an earlier job cannot affect this one.
    print_aborted = false;
    if (!doc) return false;
    std::vector<UInt32> row;
    std::vector<UInt8> bytes;
    try {
        row.resize(size_t(doc->width) + 4);
        // Four bytes per pixel cover the largest row the loop sends, which is three per pixel for
        // type 2.
        bytes.resize(size_t(doc->width) * 4 + 16);
    } catch (const std::bad_alloc&) {
        alert(alerts, kPrintMemoryAlert);
        return false;
    }
    const short type = print_type;
    PageLayout L;
    short why = 0;
    const bool laid = layout_page(doc, print_page_format(), type, sizeToFit, fit_check, &L, &why);
    if (!laid) {
        alert(alerts, why == 89 ? kPrintPageAlert : kPrintFitAlert);
        print_aborted = true;
        return false;
    }
    // Only a notice: the layout succeeded and the page is still printed.
    if (why == 213) alert(alerts, kPrintMarksAlert);
    ps_line_width_scale = float(L.sy);
    ps_print_type = type;
    int vectors = 0;
    if (type == 1) {
        rasterize_all_shapes_temporary(doc, false);
    } else {
        // The order matters: marking sets the flags, rasterising works on the marked objects, and
        // count_vectors then counts what is left to send as vectors.
        mark_cruisers_needing_rasterization(doc, false);
        rasterize_needed_shapes_temporary(doc);
        vectors = count_vectors(doc);
    }
    // A run without printing still does the layout and the rasterising, but must release the
    // rasters here because it leaves before the common ending.
    if (!print) {
        release_all_shapes_temporary(doc);
        return true;
    }
    progress_start(title_index);
    bool ok = true;
    if (type == 1) {
        // Each step runs only if the one before succeeded. The alert below stays silent after a
        // cancel, since print_aborted is set by then.
        ok = gRasterJob && PMRasterNewPage(gRasterJob) && quickprint(doc, gRasterJob, L, row);
        if (!ok && !print_aborted) alert(alerts, kPrintPageAlert);
    } else if (!w) {
        print_aborted = true;
        alert(alerts, kPrintNoPostScriptAlert);
        ok = false;
    } else {
        w->StartPageHeader(L.maxwidth, L.maxheight);
        // Definitions are sent only while the prologue is being formed, and the shape procedures
        // only when this page has vectors to use them.
        if (w->FormingPrologue()) {
            if (vectors) send_postscript_TEXT_resource(w, kShapeProcedures);
            post_string_format(w, 12, sendstring, int(doc->width), int(doc->height), L.sx);
            // The 3 or 1 matches the bytes per pixel that the row loop sends: three for colour,
            // one for a plate or grey.
            post_string_format(w, 42, sendstring, type == 2 ? 3 : 1);
            post_string(w, 14, sendstring);
            post_string(w, 17, sendstring);
            post_string(w, type == 2 ? 67 : 65, sendstring);
            post_string(w, 20, sendstring);
        }
        w->EndPageHeader();
        post_string_format(w, 64, sendstring, int(L.maxheight));
        post_string(w, type == 2 ? 15 : 16, sendstring);
        post_string_format(w, 21, sendstring, int(L.xoff), int(L.yoff));
        post_string(w, 22, sendstring);
        for (short y = 0; y < doc->height && ok; ++y) {
            pb_get_composited(doc, y, 0, doc->width, row.data(), true, false, true);
            long n = doc->width;
            if (type == 2) {
                convert4to3(row.data(), bytes.data(), n);
                n *= 3;
            } else if (type == 3) {
                colorconvertcomponent(row.data(), bytes.data(), n, separation);
                // Flips every bit, so 0 becomes 255 and 64 becomes 191.
                invertbuf(bytes.data(), n);
            } else {
                luminance_extract(row.data(), bytes.data(), n);
            }
            sendhexdata(w, bytes.data(), n);
            // Here a true answer from progress also stops the job. The closing strings and EndPage
            // below still run, so the page is ended even when cut short.
            if (cancelled() || progress(float(y + 1) / float(doc->height))) {
                print_aborted = true;
                ok = false;
            }
        }
        post_string(w, 24, sendstring);
        if (ok) {
            if (vectors) {
                sendstring(w, "%% begin shape layer\r");
                char move[96];
                // Moves the origin to xoff and to yoff plus height times fact, then flips y so
                // that shape coordinates count downwards. The names height and fact must already
                // be defined by the PostScript sent before this.
                std::snprintf(move, sizeof move, "gsave %d %d height fact mul add translate 1 -1 scale\r", int(L.xoff),
                              int(L.yoff));
                sendstring(w, move);
                print_vectors(w, doc, float(L.sx), float(L.sy), separation);
                sendstring(w, "grestore\r%% end shape layer\r");
            }
            // The page's own PostScript, when the resources give one: read from the list itself,
            // since the program's string lookup answers a missing entry with a stand-in.
            Str255 extra{};
            GetIndString(extra, kPageExtrasList, kPageExtrasItem);
            if (extra[0])
                sendstring(w, std::string(reinterpret_cast<const char*>(extra + 1), extra[0]).c_str());
            if (g_annotations.shown && g_annotations.send && g_annotations.shown(doc)) {
                const double x0 = L.xoff, y0 = L.yoff;
                post_string_format(w, 23, sendstring, int(L.maxheight), x0, y0);
                g_annotations.send(w, doc, L.sx, L.sy);
                post_string_format(w, 39, sendstring, x0, y0, int(L.maxheight));
                post_string(w, 24, sendstring);
            }
            if (type == 3) {
                post_string(w, 25, sendstring);
                set_postscript_screen(w, &main_halftones, sendstring, separation);
                post_string(w, 16, sendstring);
                // Limits the image's box to the page, so the marks are placed around the part that
                // can be seen.
                const double L0 = std::max<double>(L.xoff, L.left), T = std::max<double>(L.top, L.yoff);
                const double B = std::min<double>(L.bottom, L.yoff + L.dev_height);
                const double R = std::min<double>(L.right, L.xoff + L.dev_width);
                const double mx = 0.375 * L.h_res, my = 0.375 * L.v_res;
                const double cx = (L0 + R) / 2, cy = (T + B) / 2;
                register_mark(w, R + mx, cy, mx, my);
                register_mark(w, L0 - mx, cy, mx, my);
                register_mark(w, cx, T - my, mx, my);
                // The bar is 24 patches of 13.5 points, 324 in all, so starting 162 points left of
                // cx centres it.
                swop_bar(w, doc, separation, cx - 2.25 * L.h_res, B + 0.75 * L.v_res, 0.1875 * L.h_res,
                         0.1875 * L.v_res);
                // Sits 189 points from the centre: half the bar plus one mark width, which leaves
                // 13.5 points between the mark and the bar's end.
                register_mark(w, cx - 2.625 * L.h_res, B + my, mx, my);
                register_mark(w, cx + 2.625 * L.h_res, B + my, mx, my);
                post_string(w, 24, sendstring);
            }
            post_string(w, 24, sendstring);
        }
        w->EndPage();
    }
    progress_done();
    release_all_shapes_temporary(doc);
    return ok && !print_aborted;
}
