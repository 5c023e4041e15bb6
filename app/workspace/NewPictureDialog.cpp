#include "app/workspace/NewPictureDialog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/dialogs/DialogPlacement.h"
#include "app/files/FileCommands.h"
#include "app/resources/IndexStrings.h"
#include "document/pictures/PictureMaker.h"
#include "platform/color/ColorPicker.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "window/document/DocumentCreation.h"

namespace {

enum : DialogItemIndex {
    kOK = 1,
    kCancel = 2,
    kWidth = 4,
    kWidthUnit = 5,
    kHeight = 7,
    kHeightUnit = 8,
    kResolution = 10,
    kResolutionUnit = 11,
    kPaperSwatch = 13,
    kPicture = 14,
    kMovie = 15,
    kMemory = 16,
    kFrames = 18,
};

constexpr double kCentimetresPerInch = 2.54;
constexpr short kMessageList = 1, kMemoryPrefix = 522, kKilobytes = 83, kMegabytes = 84;

const char* const kUnitNames[] = {"pixels", "inches", "cm", "points", "picas", "columns", "percent"};

std::string text_of(short list, short index, const char* fallback) {
    TKVStringUTF8 s;
    if (GetIndexString(s, list, index) && s.Length() > 0) return s.StrGet();
    return fallback;
}

std::string number_text(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// A number typed into a field: the whole text must be one, within the range.
bool read_number(DialogRef d, DialogItemIndex item, double low, double high, double* out) {
    const std::string text = GetDialogItemString(d, item);
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (!end || *end || !std::isfinite(v) || v < low || v > high) return false;
    *out = v;
    return true;
}

struct Choice {
    double width = 0, height = 0, resolution = 0;  // in their units
    long pixelsWide = 0, pixelsHigh = 0;
    double dpu = 0;  // pixels per inch
    UInt32 paper = 0;
    bool movie = false;
    double frames = 1;
};

// The fields as they stand; false while a value is missing or out of range or the size in
// pixels lies outside 1 to 16,382 (OK is disabled then).
bool read_choice(DialogRef d, Choice& c) {
    if (!read_number(d, kWidth, 0.2, 100000.0, &c.width) ||
        !read_number(d, kHeight, 0.2, 100000.0, &c.height) ||
        !read_number(d, kResolution, 0.2, 10000.0, &c.resolution))
        return false;
    c.dpu = new_picture_resol_unit == 2 ? c.resolution * kCentimetresPerInch : c.resolution;
    const double w = unit_to_pixels(c.width, new_picture_width_unit, c.dpu, new_picture_width);
    const double h = unit_to_pixels(c.height, new_picture_height_unit, c.dpu, new_picture_height);
    c.pixelsWide = std::lround(w);
    c.pixelsHigh = std::lround(h);
    if (c.movie && !read_number(d, kFrames, 1, 32767, &c.frames)) return false;
    return c.pixelsWide >= 1 && c.pixelsWide <= kMaxPictureSide && c.pixelsHigh >= 1 &&
           c.pixelsHigh <= kMaxPictureSide;
}

void set_radio(DialogRef d, DialogItemIndex item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}

void refresh(DialogRef d, Choice& c) {
    const bool ok = read_choice(d, c);
    ControlRef button = nullptr;
    if (GetDialogItemAsControl(d, kOK, &button) == noErr && button)
        HiliteControl(button, ok ? 0 : 255);
    std::string line = text_of(kMessageList, kMemoryPrefix, "Memory needed:");
    if (c.pixelsWide > 0 && c.pixelsHigh > 0) line += " " + picture_memory_text(c.pixelsWide, c.pixelsHigh);
    SetDialogItemString(d, kMemory, line);
    set_radio(d, kPicture, !c.movie);
    set_radio(d, kMovie, c.movie);
    if (c.movie)
        ShowDialogItem(d, kFrames);
    else
        HideDialogItem(d, kFrames);
}

void draw_swatch(DialogRef d, UInt32 paper) {
    DialogItemType type;
    Handle h;
    Rect r;
    GetDialogItem(d, kPaperSwatch, &type, &h, &r);
    GrafPtr saved;
    GetPort(&saved);
    SetPortDialogPort(d);
    const RGBColor c{UInt16(((paper >> 16) & 0xFF) * 257), UInt16(((paper >> 8) & 0xFF) * 257),
                     UInt16((paper & 0xFF) * 257)};
    RGBForeColor(&c);
    PaintRect(&r);
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
    FrameRect(&r);
    SetPort(saved);
}

const char* unit_name(short unit) { return unit >= 1 && unit <= 7 ? kUnitNames[unit - 1] : ""; }

}  // namespace

double unit_to_pixels(double v, short unit, double dpu, double reference) {
    switch (unit) {
        case 2: return v * dpu;
        case 3: return v * dpu / kCentimetresPerInch;
        case 4: return v * dpu / 72.27;
        case 5: return v * dpu / 6.0225;
        case 6: return v * 2 * dpu;
        case 7: return v * reference / 100.0;
        default: return v;
    }
}

double pixels_to_unit(double px, short unit, double dpu, double reference) {
    const double one = unit_to_pixels(1.0, unit, dpu, reference);
    return one > 0 ? px / one : px;
}

std::string picture_memory_text(long width, long height) {
    const double bytes = double(width) * double(height) * 4.0;
    char text[64];
    if (bytes < 1048576.0)
        std::snprintf(text, sizeof text, "%.0f%s", std::ceil(bytes / 1024.0),
                      text_of(kMessageList, kKilobytes, "K").c_str());
    else
        std::snprintf(text, sizeof text, "%.0f%s", std::ceil(bytes / 1048576.0),
                      text_of(kMessageList, kMegabytes, "MB").c_str());
    return text;
}

bool new_picture_size(TKVStringUTF8& name) {
    DialogRef d = GetPositionDialogNoShow(kNewPictureDialog, nullptr, reinterpret_cast<WindowRef>(-1), 25);
    if (!d) return false;
    SetDialogDefaultItem(d, kOK);
    SetDialogCancelItem(d, kCancel);
    const double dpu = new_picture_dpu > 0 ? new_picture_dpu : 72.0;
    const double shownResolution = new_picture_resol_unit == 2 ? dpu / kCentimetresPerInch : dpu;
    SetDialogItemString(d, kWidth, number_text(pixels_to_unit(new_picture_width, new_picture_width_unit, dpu, new_picture_width)));
    SetDialogItemString(d, kHeight, number_text(pixels_to_unit(new_picture_height, new_picture_height_unit, dpu, new_picture_height)));
    SetDialogItemString(d, kResolution, number_text(shownResolution));
    SetDialogItemString(d, kWidthUnit, unit_name(new_picture_width_unit));
    SetDialogItemString(d, kHeightUnit, unit_name(new_picture_height_unit));
    SetDialogItemString(d, kResolutionUnit, new_picture_resol_unit == 2 ? "pixels per cm" : "pixels per inch");
    SetDialogItemString(d, kFrames, std::to_string(new_movie_frames > 0 ? new_movie_frames : 1));
    Choice c;
    c.paper = new_picture_paper_color & 0x00FFFFFF;
    c.movie = new_is_movie;
    refresh(d, c);
    ShowWindow(GetDialogWindow(d));
    draw_swatch(d, c.paper);
    bool accepted = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kCancel) break;
        if (hit == kPicture || hit == kMovie) c.movie = hit == kMovie;
        if (hit == kPaperSwatch) {
            const RGBColor in{UInt16(((c.paper >> 16) & 0xFF) * 257),
                              UInt16(((c.paper >> 8) & 0xFF) * 257), UInt16((c.paper & 0xFF) * 257)};
            RGBColor out = in;
            if (GetColor(Point{-1, -1}, reinterpret_cast<const unsigned char*>("\x0CPaper colour"), &in, &out))
                c.paper = UInt32(out.red >> 8) << 16 | UInt32(out.green >> 8) << 8 | UInt32(out.blue >> 8);
            draw_swatch(d, c.paper);
        }
        refresh(d, c);
        // A disabled OK is no answer.
        if (hit == kOK && read_choice(d, c)) {
            accepted = true;
            break;
        }
    }
    if (accepted) {
        new_picture_width = SInt16(c.pixelsWide);
        new_picture_height = SInt16(c.pixelsHigh);
        new_picture_dpu = c.dpu;
        new_picture_paper_color = 0xFF000000u | c.paper;
        new_is_movie = c.movie;
        new_movie_frames = SInt16(c.movie ? std::lround(c.frames) : 1);
        name = get_untitled_name();
    }
    DisposeDialog(d);
    return accepted;
}
