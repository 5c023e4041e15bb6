/*
 * Shows the splash screen: a picture with transparent parts in an overlay window, up to four
 * sample photographs behind it and lines of text over it. CBrandedWindow finds the files, reads
 * the layout, makes the window and paints it; CSplashScreen supplies the file names and adds the
 * photographs around the base class's steps. Init loads the layout and pictures, DoDialog then
 * makes the window and draws it, and SetInfo redraws it with new lines. The free functions at the
 * end own the current splash screen and the last closed one, and can have the picture decoded on
 * another thread before Init needs it.
 */
#include "app/startup/BrandedWindow.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <future>
#include <random>
#include <system_error>

#include "app/contents/ContentsManager.h"
#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/resources/IndexStrings.h"
#include "core/KVStringUTF8.h"
#include "fileio/formats/JPEGMaps.h"
#include "framework/XMLFileReading.h"
#include "framework/strings/StringTable.h"
#include "platform/fonts/Fonts.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDText.h"

using Vexlo::Lumivar::XML::Document;
using Vexlo::Lumivar::XML::Node;

namespace {

constexpr int kVersionMajor = 1, kVersionMinor = 0, kVersionBuild = 36;
// The family the lines fall back to when their face names none that is installed.
constexpr short kFallbackFamily = 21;
// Pictures larger than this on a side are not the program's own.
constexpr int kLargestPicture = 4096;
constexpr short kLargestSample = 4096;

bool is_folder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int int_attribute(const Node& e, const char* key) {
    return std::atoi(e.attributes[key].c_str());
}

float float_attribute(const Node& e, const char* key) {
    return float(std::atof(e.attributes[key].c_str()));
}

// ShowSplash creates this object, CloseSplash moves it to pClosedSplash, and DisposeSplash deletes
// both.
CSplashScreen* pSplash = nullptr;
// Closed, off the screen, and not yet freed.
CSplashScreen* pClosedSplash = nullptr;

}  // namespace

CBrandedWindow::CBrandedWindow() {
    // Boxes that hold until the layout replaces them, as top, left, bottom, right in the order of
    // the item indexes: the first is 150 wide and 20 high.
    const short bounds[kItemCount][4] = {
        {320, 380, 340, 530}, {340, 380, 360, 530}, {320, 530, 340, 605}, {365, 30, 465, 605}};
    for (int i = 0; i < kItemCount; ++i) {
        items_[i].top = bounds[i][0];
        items_[i].left = bounds[i][1];
        items_[i].bottom = bounds[i][2];
        items_[i].right = bounds[i][3];
    }
}

CBrandedWindow::~CBrandedWindow() {
    DisposeImages();
    DisposeWindow(window_);
}

// Failures are not reported here: without a layout the constructor's boxes stand, and without a
// picture DoBaseDialog returns false.
void CBrandedWindow::Init() {
    LoadLayout(kLayoutFile, items_);
    LoadImages();
    items_[kVersion].text = BuildVersionString();
}

bool CBrandedWindow::GetFSRef(std::string& folder) {
    // The folder is looked up first, its localised copy before the plain one.
    TKVStringUTF8 found;
    if (!getLocalizedResource(TKVStringUTF8("Splash Screen/Default"), found)) return false;
    folder = std::string(found);
    return is_folder(folder);
}

// The result is true only for an existing regular file with a path of at most 1023 bytes. The path
// may be filled in even when the result is false, so callers use it only after true.
bool CBrandedWindow::FilePath(file_name_id kind, std::string& path) {
    std::string folder;
    if (!GetFSRef(folder)) return false;
    const std::string page = GetString(kPageFolder);
    if (!page.empty()) {
        folder += "/" + page;
        if (!is_folder(folder)) return false;
    }
    path = folder + "/" + GetString(kind);
    return path.size() <= 1023 && is_file(path);
}

bool CBrandedWindow::LoadImages() {
    std::string path;
    if (!FilePath(kPictureFile, path)) return false;
    // Decoded into a new image first, so a failed read leaves picture_ as it was.
    auto image = std::make_unique<PNGImage>();
    if (!ReadPictureFile(path, image.get())) return false;
    picture_ = std::move(image);
    return true;
}

// Uses no window state, which lets the thread started by ReadSplashPictureAhead call it.
bool CBrandedWindow::ReadPictureFile(const std::string& path, PNGImage* out) {
    return ReadPNGImage(path, out, kLargestPicture);
}

void CBrandedWindow::DisposeImages() { picture_.reset(); }

bool CBrandedWindow::LoadLayout(file_name_id kind, TextItem* items) {
    std::string path;
    Document layout;
    if (!FilePath(kind, path) || !layout.load(path) || !layout.top()) return false;
    ProcessXML(*layout.top(), items);
    return true;
}

Node* CBrandedWindow::ChooseElement(Node& root, const std::string& name) {
    // A layout may hold two elements of one name for different platforms. The first is taken when
    // it is marked mac, otherwise the next one, whatever its mark; a single element marked for
    // another platform gives null and the item keeps its values.
    Node* first = root.children.firstOf(name);
    if (!first || first->attributes["platform"] == "mac") return first;
    return root.children.nextOf(name);
}

void CBrandedWindow::ProcessXML(Node& root, TextItem* items) {
    // The names stand in the order of the item indexes, so names[i] describes items[i]; a new item
    // needs its name at the matching place.
    const char* names[kItemCount] = {"major-message", "minor-message", "version", "copyright"};
    for (int i = 0; i < kItemCount; ++i) {
        Node* e = ChooseElement(root, names[i]);
        if (!e) continue;
        if (i == kCopyright)
            items[i].text =
                Vexlo::Lumivar::Framework::String::Table::instance().getString(L"Branding", L"Copyright");
        LoadXmlNode(items[i], *e);
    }
}

// A child element that is absent leaves its part of the item unchanged, so a layout can give a
// colour alone and keep the box.
void CBrandedWindow::LoadXmlNode(TextItem& item, Node& element) {
    if (const Node* font = element.children.firstOf("font")) {
        item.size = float(int_attribute(*font, "size"));
        item.face = font->attributes["face"];
    }
    if (const Node* color = element.children.firstOf("color")) {
        // Packed as alpha, red, green, blue from the top byte down: 255, 16, 32, 48 give
        // 0xFF102030. The masks keep a large value out of the next channel, so 256 becomes 0.
        item.color = (UInt32(int_attribute(*color, "alpha") & 0xFF) << 24) |
                     (UInt32(int_attribute(*color, "red") & 0xFF) << 16) |
                     (UInt32(int_attribute(*color, "green") & 0xFF) << 8) |
                     UInt32(int_attribute(*color, "blue") & 0xFF);
    }
    if (const Node* layout = element.children.firstOf("layout")) {
        const int x = int_attribute(*layout, "x"), y = int_attribute(*layout, "y");
        item.left = short(x);
        item.top = short(y);
        item.right = short(x + int_attribute(*layout, "width"));
        item.bottom = short(y + int_attribute(*layout, "height"));
    }
}

bool CBrandedWindow::DoBaseDialog(bool show) {
    if (!picture_) return false;
    // The window is made once, at the picture's size, and later calls use it again. After a
    // failure window_ is null, so the next call tries anew.
    if (!window_) {
        const Rect bounds = {0, 0, short(picture_->height), short(picture_->width)};
        if (CreateNewWindow(kOverlayWindowClass, 0, &bounds, &window_) != noErr || !window_) {
            window_ = nullptr;
            return false;
        }
    }
    CenterWindow(window_);
    if (show) ShowWindow(window_);
    return true;
}

void CBrandedWindow::SetLines(const std::wstring& major, const std::wstring& minor) {
    // An empty string keeps the line as it is, so a line cannot be blanked through this method.
    if (!major.empty()) items_[kMajorMessage].text = major;
    if (!minor.empty()) items_[kMinorMessage].text = minor;
}

void CBrandedWindow::SetInfo(const std::wstring& major, const std::wstring& minor) {
    // Neither line changes: the window shows what it would draw again.
    if (major.empty() && minor.empty()) return;
    SetLines(major, minor);
    DrawWindow(255);
}

void CBrandedWindow::DrawWindowBackground(std::span<UInt32> pixels) {
    if (!picture_) return;
    // The picture over what lies beneath it, by its own transparency (premultiplied).
    for (size_t i = 0; i < pixels.size() && i < picture_->pixels.size(); ++i) {
        const UInt32 src = picture_->pixels[i], dst = pixels[i];
        const UInt32 a = src >> 24;
        // What the blend below gives at either end of the coverage, to the bit.
        if (a == 255) {
            pixels[i] = src;
            continue;
        }
        if (a == 0) continue;
        // The picture's colours are not yet multiplied by their alpha while the window's are, and
        // adding 127 before the division rounds to the nearest value. With 0x80FF0000 over a clear
        // pixel, a is 128, red is (255 * 128 + 127) / 255 = 128 and the result is 0x80800000. Over
        // opaque white the result is 0xFFFF7F7F.
        UInt32 out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const UInt32 s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
            out |= std::min<UInt32>(255, (s * a + d * (255 - a) + 127) / 255) << shift;
        }
        const UInt32 da = dst >> 24;
        out |= std::min<UInt32>(255, a + (da * (255 - a) + 127) / 255) << 24;
        pixels[i] = out;
    }
}

// The argument is not used. Pixels come first, then text, then the flush, because painting the
// background overwrites any text already in the window.
bool CBrandedWindow::DrawWindow(UInt8) {
    if (!window_ || !picture_) return false;
    CGrafPtr port = GetWindowPort(window_);
    PixMapHandle map = GetPortPixMap(port);
    if (!map || !(*map)->baseAddr) return false;
    const PixMap& pm = **map;
    // Where nothing is drawn the window is clear: its pixels carry their coverage in the top
    // byte, premultiplied, as the window system shows overlay windows. Every drawing starts
    // from a clear window. The picture is painted straight into the window's pixels when they
    // are its rows, one buffer touched where a kept copy of it was a second one, filled and
    // copied.
    const size_t count = picture_->pixels.size();
    // The high bits of a PixMap's rowBytes are flags, hence the mask. For a picture 600 pixels
    // wide, rows of 2400 bytes hold 600 pixels and allow direct painting; rows of 2432 bytes hold
    // 608, so the padding would shift each following row and the copy below is used.
    const size_t row_pixels = (pm.rowBytes & kPixMapRowBytesMask) / sizeof(UInt32);
    if (picture_->width > 0 && count == size_t(picture_->width) * size_t(picture_->height) &&
        pm.bounds.right - pm.bounds.left == picture_->width &&
        pm.bounds.bottom - pm.bounds.top == picture_->height &&
        row_pixels == size_t(picture_->width)) {
        const std::span<UInt32> pixels(reinterpret_cast<UInt32*>(pm.baseAddr), count);
        // The window still holds the last drawing; without this, half-transparent pixels would
        // blend over themselves and grow denser with each SetInfo.
        std::fill(pixels.begin(), pixels.end(), 0u);
        DrawWindowBackground(pixels);
    } else {
        std::vector<UInt32> pixels(count, 0);
        DrawWindowBackground(pixels);
        // When the sizes differ, only the area common to picture and window is copied, stepping by
        // the window's own row length.
        const int rows = std::min(picture_->height, pm.bounds.bottom - pm.bounds.top);
        const int columns = std::min(picture_->width, pm.bounds.right - pm.bounds.left);
        for (int v = 0; v < rows; ++v) {
            auto* row =
                reinterpret_cast<UInt32*>(pm.baseAddr + v * (pm.rowBytes & kPixMapRowBytesMask));
            std::copy_n(pixels.begin() + long(v) * picture_->width, columns, row);
        }
    }
    // QuickDraw draws into the current port, so the caller's port is kept and set again after the
    // text.
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(window_);
    DisplayText(items_, kItemCount);
    QDFlushPortBuffer(port, nullptr);
    SetPort(saved);
    return true;
}

void CBrandedWindow::DisplayText(const TextItem* items, int count) {
    for (int i = 0; i < count; ++i) {
        const TextItem& item = items[i];
        if (item.text.empty()) continue;
        // Multiplying by 257 spreads a byte over 16 bits: 0xFF becomes 0xFFFF and 0x80 becomes
        // 0x8080. The alpha byte has no effect on text.
        const RGBColor colour = {UInt16(((item.color >> 16) & 0xFF) * 257),
                                 UInt16(((item.color >> 8) & 0xFF) * 257),
                                 UInt16((item.color & 0xFF) * 257)};
        RGBForeColor(&colour);
        Str255 face;
        const size_t n = std::min<size_t>(item.face.size(), 255);
        face[0] = UInt8(n);
        std::copy_n(item.face.begin(), n, face + 1);
        short family = 0;
        if (n) GetFNum(face, &family);
        TextFont(family ? family : kFallbackFamily);
        TextSize(short(item.size));
        const std::string text(TKVStringUTF8(item.text).StrGet());
        // Over the picture, centred in the line's box; nothing of the box is erased.
        TextMode(srcOr);
        FontInfo info;
        GetFontInfo(&info);
        const short length = short(std::min<size_t>(text.size(), 32767));
        const short width = TextWidth(text.data(), 0, length);
        const short box = short(item.right - item.left);
        // MoveTo sets the baseline, so the ascent is added to put the top of the letters at the
        // top of the box. A text 90 wide in a box 150 wide starts 30 from the left; one wider than
        // the box starts at its left edge and runs past the right.
        MoveTo(short(item.left + std::max(0, (box - width) / 2)), short(item.top + info.ascent));
        DrawText(text.data(), 0, length);
    }
    const RGBColor black = {0, 0, 0};
    RGBForeColor(&black);
}

std::wstring CBrandedWindow::BuildVersionString() {
    wchar_t text[32];
    // The build number is padded to three digits: 1, 0 and 36 give 1.0.036.
    std::swprintf(text, 32, L"%d.%d.%03d", kVersionMajor, kVersionMinor, kVersionBuild);
    return text;
}

CSplashScreen::~CSplashScreen() = default;

std::string CSplashScreen::GetString(file_name_id kind) {
    switch (kind) {
        case kLayoutFile:
            return "splash.layout";
        case kPictureFile:
            return "splash.png";
        case kPageFolder:
            return std::string();
    }
    error("Unknown file type.");
    return std::string();
}

void CSplashScreen::ProcessXML(Node& root, TextItem* items) {
    CBrandedWindow::ProcessXML(root, items);
    Node* shots = ChooseElement(root, "gloryshots");
    if (!shots) return;
    auto rect = [](const Node& e) {
        return Thumbnails::RectF{float_attribute(e, "x"), float_attribute(e, "y"),
                                 float_attribute(e, "width"), float_attribute(e, "height")};
    };
    if (const Node* source = shots->children.firstOf("source")) thumbnails_.source = rect(*source);
    // Each destination fills the opening its order names, 0 to 3; other orders are skipped and a
    // repeated order replaces the earlier one. The index is a position in the list from
    // GetGloryShots.
    for (Node* c = shots->children.firstOf("destination"); c;
         c = shots->children.nextOf("destination")) {
        const int order = int_attribute(*c, "order");
        if (order < 0 || order > 3) continue;
        thumbnails_.indices[order] = UInt16(int_attribute(*c, "index"));
        thumbnails_.destinations[order] = rect(*c);
    }
}

std::vector<std::string> CSplashScreen::GetGloryShots() {
    std::vector<std::string> shots;
    TKVStringUTF8 name, html;
    if (!GetIndexString(name, 9880, 4) || !getLocalizedResource(name, html)) return shots;
    const std::string folder = std::string(html) + "/images/GloryShots";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return shots;
    // readdir promises no order, and the layout's indexes count in the returned list. The names
    // are therefore sorted below, and adding a file can change which picture an index means.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string file = entry->d_name;
        if (file.size() > 4 && ::strcasecmp(file.c_str() + file.size() - 4, ".jpg") == 0)
            names.push_back(file);
    }
    ::closedir(dir);
    // The listing order of the folder: by name.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) shots.push_back(folder + "/" + n);
    return shots;
}

bool CSplashScreen::IsFirstLaunch() {
    const ContentsManager& contents = ContentsManager::GetInstance();
    return !is_folder(contents.GetUserFolder()) || !is_file(contents.GetLumivarSettingsPath());
}

bool CSplashScreen::GetInitialImages(const std::vector<std::string>& shots,
                                     std::vector<std::string>& out) const {
    out.clear();
    for (UInt16 index : thumbnails_.indices) {
        // One index past the end rejects the whole set. The list may then be partly filled, which
        // GetRandomImages clears.
        if (index >= shots.size()) return false;
        out.push_back(shots[index]);
    }
    return true;
}

void CSplashScreen::GetRandomImages(std::vector<std::string> shots, std::vector<std::string>& out) {
    std::minstd_rand random(UInt32(std::time(nullptr)));
    // The first value follows the seed closely: seeds one second apart differ by 48271 in a range
    // of about two billion, so the first pick would hardly change from one start to the next. It
    // is dropped.
    random();
    out.clear();
    if (shots.size() < 4) return;
    for (int i = 0; i < 4; ++i) {
        // r runs from 0 to just under 1. With 10 shots and r = 0.37, k is 3; that shot is erased
        // from this function's own list, so the next draw is among 9 and no entry is picked twice.
        const double r = double(random() - random.min()) / double(random.max() - random.min() + 1.0);
        const size_t k = std::min(size_t(r * double(shots.size())), shots.size() - 1);
        out.push_back(shots[k]);
        shots.erase(shots.begin() + long(k));
    }
}

namespace {

// The splash picture read on a thread of its own: decoding it is most of the splash screen's
// showing, and it needs nothing but its file.
struct PictureAhead {
    std::string path;
    // Valid from the start of a read until its result is taken, so it also tells whether a read is
    // pending.
    std::future<std::unique_ptr<PNGImage>> picture;
};
PictureAhead gPictureAhead;

// What was read ahead from that path; null when nothing was or it was read from elsewhere.
std::unique_ptr<PNGImage> TakePictureAhead(const std::string& path) {
    if (!gPictureAhead.picture.valid()) return nullptr;
    // Waits for the thread if it is still decoding, and leaves the future invalid, so a second
    // call gives null. A picture from another path is dropped.
    std::unique_ptr<PNGImage> picture = gPictureAhead.picture.get();
    if (gPictureAhead.path != path) picture.reset();
    gPictureAhead.path.clear();
    return picture;
}

}  // namespace

bool CSplashScreen::LoadImages() {
    std::unique_ptr<PNGImage> ahead;
    if (gPictureAhead.picture.valid()) {
        std::string path;
        // When the read ahead failed or was for another path, this gives null and the base class
        // reads the picture here.
        ahead = TakePictureAhead(PicturePath(path) ? path : std::string());
    }
    bool loaded = ahead != nullptr;
    if (loaded)
        picture_ = std::move(ahead);
    else
        loaded = CBrandedWindow::LoadImages();
    const std::vector<std::string> shots = GetGloryShots();
    std::vector<std::string> chosen;
    // The layout's own choice is used on a first launch only; later launches, or a list too short
    // for its indexes, get random shots.
    if (!IsFirstLaunch() || !GetInitialImages(shots, chosen)) GetRandomImages(shots, chosen);
    for (size_t i = 0; i < chosen.size() && i < 4; ++i) {
        Thumbnails::Image& image = thumbnails_.images[i];
        // A shot that cannot be decoded is reset to an empty image, which drawing skips. It does
        // not change the result, which reports the splash picture alone.
        if (chosen[i].size() > 1023 ||
            jDecompressPixMap(chosen[i], image.height, image.width, image.pixels, false,
                              kLargestSample, kLargestSample) != kJPEGNoErr)
            image = Thumbnails::Image{};
    }
    return loaded;
}

bool CSplashScreen::DoDialog(bool show) {
    if (!DoBaseDialog(show)) return false;
    DrawWindow(255);
    return true;
}

// The photographs are painted first and opaque, then the base class blends the picture over them,
// so they show only where the picture is transparent.
void CSplashScreen::DrawWindowBackground(std::span<UInt32> pixels) {
    if (!picture_) return;
    const int width = picture_->width, height = picture_->height;
    for (int i = 0; i < 4; ++i) {
        const Thumbnails::Image& image = thumbnails_.images[i];
        if (image.pixels.empty() || image.width <= 0 || image.height <= 0) continue;
        const Thumbnails::RectF& src = thumbnails_.source;
        const Thumbnails::RectF& dst = thumbnails_.destinations[i];
        // The drawing rectangle: the whole sample, scaled so that the source part fills the
        // opening (in the window's upward coordinates).
        float x = 0, y = 0, w = image.width, h = image.height;
        // With a source part at x 10, width 100, and an opening at x 200, width 50, sx is 0.5 and
        // x is 195: the source's left edge lands at 195 + 10 * 0.5 = 200. Without a source part
        // the sample keeps its own size at the window's lower left corner.
        if (src.width > 0 && src.height > 0) {
            const float sx = dst.width / src.width, sy = dst.height / src.height;
            x = dst.x - src.x * sx;
            y = dst.y - src.y * sy;
            w = image.width * sx;
            h = image.height * sy;
        }
        if (w <= 0 || h <= 0) continue;
        // Edges are rounded outward to cover partly filled pixels, so x 10.4 with width 20 spans
        // columns 10 to 30, and then clamped to the picture.
        const int left = std::max(0, int(std::floor(dst.x)));
        const int right = std::min(width, int(std::ceil(dst.x + dst.width)));
        const int low = std::max(0, int(std::floor(dst.y)));
        const int high = std::min(height, int(std::ceil(dst.y + dst.height)));
        for (int up = low; up < high; ++up) {
            const int row = height - 1 - up;  // rows run downward
            // Adding 0.5 samples at the pixel's centre. v counts upward from the sample's bottom
            // and is turned into a downward row below.
            const int v = int((float(up) + 0.5f - y) / h * image.height);
            if (v < 0 || v >= image.height) continue;
            const int sample_row = image.height - 1 - v;
            for (int hpos = left; hpos < right; ++hpos) {
                const int u = int((float(hpos) + 0.5f - x) / w * image.width);
                if (u < 0 || u >= image.width) continue;
                pixels[size_t(row) * width + hpos] =
                    0xFF000000u | (image.pixels[size_t(sample_row) * image.width + u] & 0xFFFFFF);
            }
        }
    }
    CBrandedWindow::DrawWindowBackground(pixels);
}

bool ShowSplash(const std::wstring& first_line) {
    // first_line is used only when the object is created; later calls show the existing one with
    // the lines it has.
    if (!pSplash) {
        pSplash = new CSplashScreen;
        pSplash->Init();
        // Its first drawing shows the line: none is drawn without it first.
        pSplash->SetLines(first_line, L"");
    }
    if (pSplash->DoDialog(true)) return true;
    DisposeSplash();
    return false;
}

void ReadSplashPictureAhead() {
    // Has an effect only before ShowSplash creates the splash screen. gPictureAhead has no lock,
    // so this has to run on the same thread as the functions that take the picture.
    if (pSplash || gPictureAhead.picture.valid()) return;
    std::string path;
    if (!CSplashScreen().PicturePath(path)) return;
    try {
        // The thread works on its own copy of the path and a new image, so it shares nothing with
        // the splash screen until the future hands the picture over.
        gPictureAhead.picture = std::async(std::launch::async, [path] {
            auto picture = std::make_unique<PNGImage>();
            if (!CBrandedWindow::ReadPictureFile(path, picture.get())) picture.reset();
            return picture;
        });
        gPictureAhead.path = path;
    } catch (const std::system_error&) {
        // Without a thread the splash screen reads its picture itself.
    }
}

void CloseSplash() {
    if (!pSplash) return;
    if (WindowRef window = pSplash->window()) HideWindow(window);
    // At most one closed splash screen is kept: the one from an earlier close is freed here, the
    // current one is hidden and freed later.
    delete pClosedSplash;
    pClosedSplash = pSplash;
    pSplash = nullptr;
}

// Also waits for a read ahead that is still running, since dropping its picture means taking it
// first.
void DisposeSplash() {
    delete pSplash;
    pSplash = nullptr;
    delete pClosedSplash;
    pClosedSplash = nullptr;
    // A picture read ahead for a splash screen that did not show is not kept.
    TakePictureAhead(std::string());
}

// Null before ShowSplash and after CloseSplash; the pointer stays owned here and ends with
// DisposeSplash.
CSplashScreen* CurrentSplash() { return pSplash; }

void set_splash_screen_info(const std::wstring& major, const std::wstring& minor) {
    if (pSplash) pSplash->SetInfo(major, minor);
}
