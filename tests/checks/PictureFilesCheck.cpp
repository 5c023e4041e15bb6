/*
 * Walks the running program through making, saving, damaging, closing and opening picture files,
 * one numbered step at a time. At the main loop's waits at_wait hands kSteps to check_steps_wait;
 * that table pairs run, which performs a step's action, with unseen, which returns what was
 * missing afterwards. The steps share gCheck and depend on their order: the stripes step stores
 * the document's pixels and size, and the save steps compare their files, read back from disk,
 * with that copy. The opening steps compare the document and the screen with made_pixel, the same
 * formula that fed ImageMagick.
 */
#include "tests/checks/PictureFilesCheck.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "fileio/formats/FlatImageFiles.h"
#include "fileio/formats/PICTFiles.h"
#include "fileio/formats/PNGFiles.h"
#include "fileio/formats/TIFFFiles.h"
#include "fileio/formats/TIFFReading.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"

// POSIX leaves this array for the program to declare. It is passed to posix_spawn so that convert
// runs with this process's environment.
extern char** environ;

namespace {

// The order matters. kStripes must come before the saves, which compare with the pixels it stores,
// and kPICT must be the last save, because kDamaged expects saved.pct to be the current document's
// name.
enum {
    kNew, kStripes, kTIFF, kBMP, kPCX, kTarga, kPNG, kPICT, kDamaged, kClose, kOpen, kOpenTIFF,
    kOpenPNG, kStepCount
};
// One line for each step, in the enum's order. The size is fixed by kStepCount, so a step added
// without its line leaves a null pointer here and no compile error.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "colour stripes lie over the canvas",
    "File > Save As offered TIFF, BMP, PCX, Targa and PNG and saved a TIFF file",
    "File > Save As saved a BMP file",
    "File > Save As saved a PCX file",
    "File > Save As saved a Targa file",
    "File > Save As saved a PNG file",
    "File > Save As saved a PICT file",
    "File > Open refused a damaged BMP file with its alert",
    "File > Close closed the document",
    "File > Open opened a BMP file ImageMagick made",
    "File > Open opened an LZW TIFF file ImageMagick made",
    "File > Open opened a transparent PNG file ImageMagick made as a layer over a hidden background",
};

constexpr UInt32 kWhite = 0x00FFFFFF;
// The BMP ImageMagick makes; its left columns may lie under the window's neighbours.
constexpr int kMadeWidth = 97, kMadeHeight = 61, kHiddenColumns = 48, kClearColumns = 60;

// What one step leaves for later ones: pixels, width and height are set once, after the stripes
// are drawn, and stay the reference for the six saves.
struct Check : CheckProgress {
    std::vector<UInt32> pixels;  // the document's as saved
    short width = 0, height = 0;
    std::string made_failure;  // why ImageMagick's BMP could not be made
};
// Null until start_picture_files_check runs. The step functions receive just the document and step
// number, so they reach their shared state through this pointer.
Check* gCheck = nullptr;

void pick(const std::string& title, const std::string& item) {
    check_pick(*gCheck, "picture files", title, item);
}

// Blocks 12 pixels wide and 16 high, moving on one colour with each block to the right or down. At
// (20, 30) the index is 20 / 12 + 30 / 16 = 1 + 1 = 2, giving 0x2040C0. The same function paints
// the canvas and checks the screen.
UInt32 stripe(int x, int y) {
    static const UInt32 colours[] = {0xC02020, 0x20A040, 0x2040C0, 0xE0C020};
    return colours[(x / 12 + y / 16) % 4];
}

// Needs gCheck set, as the folder is read through it.
std::string file(const char* name) { return gCheck->folder + "/" + name; }

// kTarga is answered by the default case, so any step that is not a save would also get saved.tga;
// callers pass save steps.
const char* kind_file(int step) {
    switch (step) {
        case kTIFF:
            return "saved.tif";
        case kBMP:
            return "saved.bmp";
        case kPCX:
            return "saved.pcx";
        case kPNG:
            return "saved.png";
        case kPICT:
            return "saved.pct";
        default:
            return "saved.tga";
    }
}

// The pixel (x, y) of the BMP file ImageMagick makes.
UInt32 made_pixel(int x, int y) {
    // Each channel has its own formula, so swapped channels or rows read upside down give other
    // values. At (60, 10) red is 2330 & 255 = 26, green 830 & 255 = 62 and blue 607 & 255 = 95,
    // together 0x1A3E5F.
    return UInt32((x * 37 + y * 11) & 255) << 16 | UInt32((x * 5 + y * 53) & 255) << 8 |
           UInt32((x * y + 7) & 255);
}

// A picture of kMadeWidth x kMadeHeight that ImageMagick writes to name (a BMP in its own
// default form, a TIFF in LZW strips) from a PPM of the pattern written here; empty, with the
// reason in why, when it could not be made.
std::string made_by_imagemagick(const char* name, std::string& why) {
    // Despite its name, bmp is the path of the wanted file whatever its kind; the extension in
    // name decides that below.
    const std::string ppm = file("made.ppm"), bmp = file(name);
    const bool tiff = std::string(name).find(".tif") != std::string::npos;
    const bool png = std::string(name).find(".png") != std::string::npos;
    {
        // The enclosing block closes this stream at its end, so the whole PPM is written out
        // before convert reads it.
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << kMadeWidth << " " << kMadeHeight << "\n255\n";
        for (int y = 0; y < kMadeHeight; ++y)
            for (int x = 0; x < kMadeWidth; ++x) {
                const UInt32 p = made_pixel(x, y);
                // Binary PPM takes one byte per channel in the order red, green, blue, with no
                // padding at the end of a row.
                out << char((p >> 16) & 255) << char((p >> 8) & 255) << char(p & 255);
            }
    }
    // A file left by an earlier run must not be taken for the one convert writes now.
    std::remove(bmp.c_str());
    const char* const convert = "/usr/bin/convert";
    // Tested ahead of the spawn so that a missing program gets a message saying what to install,
    // not the general failure below.
    if (access(convert, X_OK) != 0) {
        why = "ImageMagick is missing (/usr/bin/convert): install imagemagick";
        return "";
    }
    // The prefix sets ImageMagick's output format regardless of the extension; PNG32 keeps an
    // alpha channel in the file.
    std::string target = (tiff ? "TIFF:" : png ? "PNG32:" : "BMP:") + bmp;
    std::string compress = "-compress", lzw = "LZW";
    // The PNG's columns left of kClearColumns are clear.
    std::string alpha = "-alpha", set = "set", region = "-region",
                area = std::to_string(kClearColumns) + "x" + std::to_string(kMadeHeight) + "+0+0",
                transparent = "transparent", end_region = "+region";
    // posix_spawn wants pointers to changeable characters, so the arguments live in local strings
    // and argv points into them. Those strings must stay unchanged and in scope until the spawn.
    // By custom the first entry is the program itself.
    std::vector<char*> argv{const_cast<char*>(convert), const_cast<char*>(ppm.c_str())};
    if (tiff) argv.insert(argv.end(), {compress.data(), lzw.data()});
    // The first -alpha switches the channel on for the whole picture. The region, 60x61+0+0, then
    // confines the second -alpha to the left columns, and +region ends that limit.
    if (png)
        argv.insert(argv.end(), {alpha.data(), set.data(), region.data(), area.data(),
                                 alpha.data(), transparent.data(), end_region.data()});
    // The output comes after the options that apply to it, and the null pointer ends the list.
    argv.insert(argv.end(), {target.data(), nullptr});
    // The tests run left to right, so waitpid is reached only when the spawn succeeded. The wait
    // blocks until convert ends, and a death by signal or a nonzero exit code counts as failure.
    pid_t pid = -1;
    int status = -1;
    if (posix_spawn(&pid, convert, nullptr, nullptr, argv.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = std::string("ImageMagick could not write ") + name;
        return "";
    }
    return bmp;
}

// Any step other than kOpen and kOpenTIFF gets the PNG's name, so this is for the three opening
// steps.
const char* made_name(int step) {
    return step == kOpen ? "made.bmp" : step == kOpenTIFF ? "made.tif" : "made.png";
}

// The image layer a transparent picture opened into.
layer* first_layer(canvas* doc) {
    CruiserIterator it(&doc->children, false, true);
    // The cast to layer holds only for this kind of cruiser, so the kind is tested first. Without
    // a picture among the children the result is null, which callers must handle.
    while (cruiser* c = it.next_item())
        if (c->kind == kCruiserPicture) return static_cast<layer*>(c);
    return nullptr;
}

// Starts a step's action and judges nothing itself; the outcome is read by unseen. kStripes needs
// a document, while the other cases do not touch doc.
void run(canvas* doc, int step) {
    switch (step) {
        case kNew:
            pick("File", "New...");
            break;
        case kStripes: {
            // One row buffer is refilled for each line. The top byte set here plays no part in
            // later comparisons, because pixels_of masks it off.
            std::vector<UInt32> row(size_t(doc->width));
            for (short y = 0; y < doc->height; ++y) {
                for (int x = 0; x < doc->width; ++x) row[size_t(x)] = stripe(x, y) | 0xFF000000u;
                RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
            }
            // The rows went straight into the pixel buffer, so the document is marked changed and
            // asked to redraw here; unseen then looks for the stripes on the screen.
            doc->changed = true;
            doc->Invalidate();
            break;
        }
        case kTIFF:
        case kBMP:
        case kPCX:
        case kTarga:
        case kPNG:
        case kPICT:
            // With the old file gone, read_back cannot succeed on one from an earlier run if this
            // save writes nothing.
            std::remove(file(kind_file(step)).c_str());
            pick("File", "Save As...");
            gCheck->answers->SaveAs(file(kind_file(step)));
            break;
        case kDamaged: {
            // The length 6 is given because a string built from the literal alone would stop at
            // its first zero byte. The file is 66 bytes long, and the temporary stream closes it
            // at the end of this statement, before File > Open is picked.
            std::ofstream(file("damaged.bmp"), std::ios::binary)
                << std::string("BM\0\0\0\0", 6) << std::string(60, '\x01');
            pick("File", "Open...");
            gCheck->answers->OpenFiles({file("damaged.bmp")});
            gCheck->answers->PressButton(AskKind::Alert, 1);
            break;
        }
        case kClose:
            pick("File", "Close");
            break;
        case kOpen:
        case kOpenTIFF:
        case kOpenPNG: {
            const std::string made =
                made_by_imagemagick(made_name(step), gCheck->made_failure);
            // Nothing is opened when the picture could not be made; unseen reports the reason kept
            // in made_failure.
            if (made.empty()) break;
            pick("File", "Open...");
            gCheck->answers->OpenFiles({made});
            break;
        }
        default:
            break;
    }
}

// The document's pixels, or its layer's over a hidden background.
std::vector<UInt32> pixels_of(canvas* doc) {
    // doc must not be null. The result holds its rows from the top without gaps, so pixel (x, y)
    // is at y * width + x.
    std::vector<UInt32> out(size_t(doc->width) * size_t(doc->height));
    layer* l = doc->IsHidden() ? first_layer(doc) : nullptr;
    // A layer's buffer has its own origin, so its rows and columns are shifted by data_top and
    // data_left; the document's own buffer starts at 0.
    for (short y = 0; y < doc->height; ++y)
        RIP_pb_get(l ? l->pd : doc->pd, short(y + (l ? l->data_top : 0)), l ? l->data_left : 0,
                   doc->width, out.data() + size_t(y) * size_t(doc->width));
    // Only the colour is compared, so the top byte is cleared on both sides.
    for (UInt32& p : out) p &= 0x00FFFFFF;
    return out;
}

// The saved file's size as its size reader gives it, and its pixels as its reader reads them.
bool read_back(int step, short& height, short& width, std::vector<UInt32>& pixels) {
    // Returns false when the file is missing or its reader gives no canvas; pixels is then left as
    // it was, though height and width may already be set.
    std::ifstream in(file(kind_file(step)), std::ios::binary);
    if (!in) return false;
    switch (step) {
        case kTIFF:
            read_TIFF_size(in, &height, &width);
            break;
        case kBMP:
            read_BMP_size(in, &height, &width);
            break;
        case kPCX:
            read_PCX_size(in, &height, &width);
            break;
        case kPNG:
            read_PNG_size(in, &height, &width);
            break;
        case kPICT:
            read_PICT_size(in, &height, &width);
            break;
        default:
            read_Targa_size(in, &height, &width);
            break;
    }
    // The size reader may have run into the end of the file. seekg does nothing on a stream marked
    // failed, so the flags are cleared before going back to the start.
    in.clear();
    in.seekg(0);
    const TKVStringUTF8 name(file(kind_file(step)).c_str());
    canvas* back = step == kTIFF  ? open_TIFF(in, name, false, false, false, false)
                   : step == kBMP ? open_BMP(in, name, false, false)
                   : step == kPCX ? open_PCX(in, name, false, false)
                   : step == kPNG ? open_PNG(in, name, false, false, false, false)
                   : step == kPICT ? open_PICT(in, name, false, false)
                                  : open_Targa(in, name, false, false);
    if (!back) return false;
    // The pixels are copied out before the canvas that holds them is disposed of.
    pixels = pixels_of(back);
    dispose_picture(back);
    return true;
}

// Joins the text of the questions of one kind, each line followed by " | ". Without an answerer
// the result is empty.
std::string asked_lines(AskKind kind) {
    std::string shown;
    if (gCheck->answers)
        for (const Asked& a : gCheck->answers->asked())
            if (a.kind == kind)
                for (const std::string& l : a.lines) shown += l + " | ";
    return shown;
}

// Grabs the screen first, then gathers into out whatever the step should have shown and did not.
std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    switch (step) {
        case kStripes: {
            int match = 0;
            // Looks at columns 20 to 67 of row 30. At least 41 of the 48 must match exactly, which
            // leaves room for a few covered or blended pixels.
            for (int x = 0; x < 48; ++x)
                match += check_shown_pixel(screen, doc, 20 + x, 30, kWhite) == stripe(20 + x, 30);
            need(match > 40, "the stripes on the screen");
            // Taken from the document, not the screen, so the saved files can be held to an exact
            // match.
            gCheck->pixels = pixels_of(doc);
            gCheck->width = doc->width;
            gCheck->height = doc->height;
            break;
        }
        case kTIFF:
        case kBMP:
        case kPCX:
        case kTarga:
        case kPNG:
        case kPICT: {
            if (step == kTIFF) {
                const std::string offered = asked_lines(AskKind::PutFile);
                check_say("  the Save dialog offered: " + offered);
                // The type pop-up names the kinds; PICT is saved by its name's extension.
                for (const char* kind : {"TIFF", "BMP", "PCX", "Targa", "PNG"})
                    need(offered.find(kind) != std::string::npos,
                         std::string("the ") + kind + " kind offered");
            }
            short h = 0, w = 0;
            std::vector<UInt32> px;
            // If the reading fails px stays empty, so the pixel comparison fails along with the
            // size.
            const bool read = read_back(step, h, w, px);
            check_say("  " + std::string(kind_file(step)) + " is " + std::to_string(w) + " x " +
                      std::to_string(h) +
                      (px == gCheck->pixels ? ", its pixels the document's"
                                            : ", its pixels not the document's"));
            need(read && h == gCheck->height && w == gCheck->width, "the file's size");
            need(px == gCheck->pixels, "the file's pixels");
            need(doc && std::string(doc->getFileName().StrGet()) == kind_file(step),
                 "the document named after it");
            break;
        }
        case kDamaged: {
            const std::string alert = asked_lines(AskKind::Alert);
            check_say("  the alert read: " + alert);
            need(alert.find("The BMP file cannot be read") != std::string::npos,
                 "the BMP alert's text");
            // The PICT save came last, so a refused open must leave that document in front under
            // its name.
            need(doc && std::string(doc->getFileName().StrGet()) == "saved.pct",
                 "the saved document still current");
            break;
        }
        case kClose:
            need(doc == nullptr, "no document left");
            break;
        case kOpen:
        case kOpenTIFF:
        case kOpenPNG: {
            need(gCheck->made_failure.empty(), gCheck->made_failure);
            need(doc && std::string(doc->getFileName().StrGet()) == made_name(step),
                 "the document named after the file");
            need(doc && doc->width == kMadeWidth && doc->height == kMadeHeight,
                 "a document of the file's size");
            // The loops below read the full made size, so a missing document or one of another
            // size ends the step here.
            if (!doc || doc->width != kMadeWidth || doc->height != kMadeHeight) break;
            // A transparent picture lies in a layer over a hidden background: its clear
            // columns show the window's backdrop, not white paper.
            layer* l = step == kOpenPNG ? first_layer(doc) : nullptr;
            if (step == kOpenPNG) {
                need(doc->IsHidden(), "the background hidden");
                need(l != nullptr, "the picture in a layer");
                if (!l) break;
            }
            // same counts matches in the stored pixels, shown counts matches on the screen among
            // the looked ones, and clear counts transparent layer pixels.
            int same = 0, shown = 0, looked = 0, clear = 0;
            for (int y = 0; y < kMadeHeight; ++y)
                for (int x = 0; x < kMadeWidth; ++x) {
                    UInt32 p = 0;
                    if (l) {
                        RIP_pb_get(l->pd, short(y + l->data_top), short(x + l->data_left), 1, &p);
                        if (x < kClearColumns) {
                            // In a layer's pixel a top byte of 255 means fully clear. These
                            // columns are left out of the other three counts.
                            clear += (p >> 24) == 255;
                            continue;
                        }
                        p &= 0x00FFFFFF;
                    } else {
                        p = check_canvas_pixel(doc, x, y) & 0x00FFFFFF;
                    }
                    same += p == made_pixel(x, y);
                    // The stored pixel has been compared by now; these columns are skipped just
                    // for the screen.
                    if (x < kHiddenColumns) continue;
                    ++looked;
                    shown += check_near(check_shown_pixel(screen, doc, x, y, kWhite),
                                        made_pixel(x, y), 2);
                }
            if (l) {
                check_say("  " + std::to_string(clear) + " of " +
                          std::to_string(kClearColumns * kMadeHeight) + " pixels clear in the layer");
                need(clear == kClearColumns * kMadeHeight, "the clear columns clear");
                // 37 columns by 61 rows, 2257 pixels. The clear part tested above is 60 by 61, or
                // 3660.
                const int covered = (kMadeWidth - kClearColumns) * kMadeHeight;
                check_say("  " + std::to_string(same) + " of " + std::to_string(covered) +
                          " covered pixels as ImageMagick wrote them, " + std::to_string(shown) +
                          " of " + std::to_string(looked) + " looked at so on the screen");
                need(same == covered, "ImageMagick's pixels");
                need(shown * 10 >= looked * 9, "the pixels on the screen");
                break;
            }
            check_say("  " + std::to_string(same) + " of " +
                      std::to_string(kMadeWidth * kMadeHeight) +
                      " pixels as ImageMagick wrote them, " + std::to_string(shown) + " of " +
                      std::to_string(looked) + " looked at so on the screen");
            need(same == kMadeWidth * kMadeHeight, "ImageMagick's pixels");
            // Nine in ten is enough on the screen, while the stored pixels must all match. With 49
            // columns by 61 rows, 2989 looked at, shown must reach 2691.
            need(shown * 10 >= looked * 9, "the pixels on the screen");
            break;
        }
        default:
            break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "picture files"); }

const CheckSteps kSteps{"picture-files", kSaid, kStepCount, run, unseen, finish, kOpen};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

// The static object outlives this call, as the later waits need. gCheck is set before check_begin
// receives at_wait, which dereferences it.
void start_picture_files_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the start, and also while steps remain, since step must have reached kStepCount.
bool picture_files_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
