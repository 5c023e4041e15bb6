// The scrap kept in step with the system clipboard: a copy promises a PNG picture that is made
// only when some program asks for it (and puts copied shapes' vector art beside it), and a picture
// another program put there comes in as a flat scrap over white the next time the program looks
// (start-up, coming back to the front, command keys, clicks in the menu bar).
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/fill/TransparencyMask.h"
#include "editing/selection/Clipboard.h"
#include "platform/core/MacMemory.h"
#include "platform/dnd/Scrap.h"
#include "platform/qd/PNGImages.h"

// Consulted when the promised picture is asked for, not when the copy is made, so the setting at
// the moment of the request decides.
bool gClipboardWithAlphaTransparency = false;

namespace {

const DocumentServices& dsvc() { return document_services(); }

constexpr short kScrapNameItem = 357;
constexpr OSStatus kClipboardBusy = -42;
// Rows are read a band of this many bytes at a time, at least one row.
constexpr long kBandBytes = 512000;
// Compared with the uncompressed size, four bytes a pixel, to choose the promise callback's return
// value.
constexpr long kLargeImageBytes = 524288;

// Null until InitPasteboard succeeds, and the functions below check for that before using it.
ScrapRef gPasteboard = nullptr;
// The system clipboard's change count when it was last read.
UInt32 g_read_changes = 0;

void stop_alert(short n) {
    if (dsvc().stop_alert) dsvc().stop_alert(n);
}

// The scraps that can be turned into a PNG. Shapes and groups are not among them; they go out as
// vector art instead.
bool renders(const cruiser* s) {
    return s && dynamic_cast<const layer*>(s) &&
           (s->kind == kCruiserPicture || s->kind == kCruiserPlugin || s->kind == kCruiserWatercolor ||
            s->kind == kCruiserLiquidInk);
}

bool is_shapes(const cruiser* s) {
    return s && (s->kind == kCruiserShape || s->kind == kCruiserGroup);
}

}  // namespace

void InitPasteboard() {
    if (!gPasteboard) GetCurrentScrap(&gPasteboard);
}

// Returns -1 without a clipboard. Just the busy error raises an alert; other errors are left to
// the caller.
OSStatus zero_mac_scrap() {
    if (!gPasteboard) return -1;
    const OSStatus status = ClearCurrentScrap();
    // The cast compares the low 16 bits alone, so -42 is recognised even when it arrives
    // unextended as 65494.
    if (SInt16(status) == kClipboardBusy) stop_alert(kClipboardClearAlert);
    return status;
}

void finalize_copy() {
    if (gPasteboard) {
        // Put before the picture's promise, so that the system clipboard lists both.
        std::vector<UInt8> art;
        // Scraps other than shapes leave art empty, and no vector flavor is then listed.
        if (is_shapes(scrap_cruiser) && clipboard_services().copy_vector_art)
            clipboard_services().copy_vector_art(art);
        if (!art.empty())
            PutScrapFlavor(gPasteboard, kScrapFlavorTypeVectorArt, kScrapFlavorMaskNone,
                           Size(art.size()), art.data());
        // The keeper is set before the promise is put, so that a request for the picture finds a
        // callback to answer it. The unknown size and null data are what make the flavor a
        // promise.
        SetScrapPromiseKeeper(gPasteboard, MyPromiseKeeperCallback, nullptr);
        PutScrapFlavor(gPasteboard, kScrapFlavorTypePNG, kScrapFlavorMaskNone, kScrapFlavorSizeUnknown,
                       nullptr);
    }
    pend_write_mac_scrap();
    if (clipboard_services().update_cut_copy_paste_state) clipboard_services().update_cut_copy_paste_state();
}

// Encodes the layer's pd as a PNG. An invalid or empty layer, or lack of memory for the band,
// gives false with png empty.
bool encode_scrap_png(const layer* scrap, bool with_alpha, std::vector<UInt8>& png) {
    png.clear();
    if (!scrap || !scrap->pd.valid() || scrap->width <= 0 || scrap->height <= 0) return false;
    const int w = scrap->width, h = scrap->height;
    // A width of 1000 takes 4000 bytes a row, so a band holds 128 rows. A picture of 40 rows needs
    // just 40.
    const long rows_per_band = std::max(1L, std::min(kBandBytes / (long(w) * 4), long(h)));
    std::vector<UInt32> band;
    try {
        band.resize(size_t(rows_per_band) * size_t(w));
    } catch (const std::bad_alloc&) {
        return false;
    }
    picture_database plane = scrap->pd;
    // Minus one means that no band has been read yet.
    long band_top = -1;
    return EncodePNG(w, h, with_alpha, [&](int y, UInt32* out) {
        // A new band is read when y passes the end of the current one, which relies on rows being
        // asked for in rising order. With 300 rows and bands of 128, bands start at 0, 128 and
        // 256, and the last holds 44 rows.
        if (band_top < 0 || y >= band_top + rows_per_band) {
            band_top = y;
            const long k = std::min(rows_per_band, long(h) - y);
            for (long i = 0; i < k; ++i)
                RIP_pb_get(plane, short(y + i), 0, short(w), band.data() + size_t(i) * size_t(w));
        }
        const UInt32* from = band.data() + size_t(y - band_top) * size_t(w);
        for (int x = 0; x < w; ++x) {
            const UInt32 v = from[x];
            // The top byte is transparency, the reverse of PNG alpha: 0 becomes 255, and 0x40
            // becomes 0xBF.
            const UInt32 t = v >> 24;
            if (with_alpha) {
                out[x] = ((255 - t) << 24) | (v & 0x00FFFFFFu);
            } else {
                short tt, r, g, b;
                // Without alpha the colour comes from trans_mask_decode and the pixel is written
                // fully opaque.
                trans_mask_decode(v, tt, r, g, b);
                out[x] = 0xFF000000u | (UInt32(r) << 16) | (UInt32(g) << 8) | UInt32(b);
            }
        }
    }, png);
}

// Answers the promise from whatever the scrap is at the time of the request. private_scrap_write
// is cleared on each way out. A scrap that cannot be rendered gives 0 and puts no data.
OSStatus MyPromiseKeeperCallback(ScrapRef scrap, ScrapFlavorType, void*) {
    auto* s = dynamic_cast<layer*>(scrap_cruiser);
    if (!renders(scrap_cruiser) || !s) {
        private_scrap_write = false;
        return 0;
    }
    // Depends on size, not on success: 400 by 400 is 640000 bytes and gives 1, 300 by 300 is
    // 360000 and gives 0. The product is taken in double because two large sides times four would
    // overflow 32 bits.
    const OSStatus result = double(s->width) * s->height * 4 > kLargeImageBytes ? 1 : 0;
    if (dsvc().set_cursor) dsvc().set_cursor(4);
    std::vector<UInt8> png;
    const bool made = encode_scrap_png(s, gClipboardWithAlphaTransparency, png);
    if (dsvc().set_cursor) dsvc().set_cursor(-1);
    private_scrap_write = false;
    if (!made) {
        stop_alert(kPromiseFailedAlert);
        return result;
    }
    PutScrapFlavor(scrap, kScrapFlavorTypePNG, kScrapFlavorMaskNone, Size(png.size()), png.data());
    return result;
}

// Returns a new layer that the caller owns, or null when the data is refused or memory runs out.
layer* read_scrap_png(const UInt8* data, size_t size) {
    layer* scrap = nullptr;
    std::vector<UInt32> row;
    const PNGReadResult result = ReadPNGRowsFromMemory(
        data, size, int(kLargestClipboardSide), kLargestClipboardPixels,
        [&](int w, int h) {
            // A side of one pixel is refused. The row buffer is allocated before the scrap, so its
            // failure leaves nothing to dispose of.
            if (w < 2 || h < 2) return false;
            try {
                row.resize(size_t(w));
            } catch (const std::bad_alloc&) {
                return false;
            }
            scrap = make_picture_scrap(short(h), short(w), 0xFF000000u);
            return scrap != nullptr;
        },
        [&](int y, const UInt32* pixels) {
            // Flattened over white, opaque.
            for (size_t x = 0; x < row.size(); ++x) {
                const UInt32 v = pixels[x], a = v >> 24;
                // Adding 127 rounds the division by 255. For c 100 and a 128 the sum is 12800 +
                // 32385 + 127 = 45312, which gives 177. The packed result has a zero top byte, the
                // scrap's value for opaque.
                auto over = [a](UInt32 c) { return (c * a + 255 * (255 - a) + 127) / 255; };
                row[x] = (over((v >> 16) & 0xFF) << 16) | (over((v >> 8) & 0xFF) << 8) | over(v & 0xFF);
            }
            RIP_pb_put(scrap->pd, short(y), 0, short(row.size()), row.data());
        });
    // Reading can fail after the scrap was made, for example in the middle of the rows, and the
    // partial scrap is then disposed of.
    if (result != PNGReadResult::Read) {
        if (scrap) dispose_picture_scrap(scrap);
        return nullptr;
    }
    set_plain_picture_layer(scrap);
    unsigned char name[256] = {0};
    if (dsvc().get_index_string) dsvc().get_index_string(name, 1, kScrapNameItem);
    scrap->name = TKVStringUTF8(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    return scrap;
}

void read_mac_scrap() {
    InitPasteboard();
    if (!gPasteboard) return;
    Boolean ours = true;
    UInt32 changes = 0;
    if (GetScrapState(gPasteboard, &ours, &changes) != noErr) return;
    // While we hold the clipboard our own scrap, with its planes, paths and kind, stays.
    if (ours || changes == g_read_changes) return;
    // Noted before the data is fetched, so contents that cannot be read are not tried again until
    // the clipboard changes.
    g_read_changes = changes;
    private_scrap_write = false;
    Size size = 0;
    std::vector<UInt8> png;
    if (GetScrapFlavorSize(gPasteboard, kScrapFlavorTypePNG, &size) == noErr && size > 0) {
        try {
            png.resize(size_t(size));
        } catch (const std::bad_alloc&) {
            png.clear();
        }
        if (!png.empty() && GetScrapFlavorData(gPasteboard, kScrapFlavorTypePNG, &size, png.data()) == noErr)
            png.resize(size_t(size));
        else
            png.clear();
    }
    // Vector art from another program is pasted as shapes in preference to its picture.
    scrap_vector_art.clear();
    Size art_size = 0;
    if (GetScrapFlavorSize(gPasteboard, kScrapFlavorTypeVectorArt, &art_size) == noErr && art_size > 0) {
        try {
            scrap_vector_art.resize(size_t(art_size));
        } catch (const std::bad_alloc&) {
            scrap_vector_art.clear();
        }
        if (scrap_vector_art.empty() ||
            GetScrapFlavorData(gPasteboard, kScrapFlavorTypeVectorArt, &art_size, scrap_vector_art.data()) != noErr)
            scrap_vector_art.clear();
        else
            scrap_vector_art.resize(size_t(art_size));
    }
    // The old scrap goes whatever was found: if another program put only text there, the scrap
    // ends up empty.
    dispose_cruiser(scrap_cruiser);
    scrap_cruiser = nullptr;
    // With vector art present the scrap stays null, since paste() turns to the art only when there
    // is no scrap object.
    if (png.empty() || !scrap_vector_art.empty()) return;
    if (dsvc().set_cursor) dsvc().set_cursor(4);
    scrap_cruiser = read_scrap_png(png.data(), png.size());
    if (dsvc().set_cursor) dsvc().set_cursor(-1);
}

void update_private_scrap() {
    read_mac_scrap();
    if (clipboard_services().update_cut_copy_paste_state) clipboard_services().update_cut_copy_paste_state();
}

// Writes nothing and reports success; finalize_copy has already put the data or its promise on the
// clipboard.
bool write_mac_scrap() { return true; }

void write_text_scrap(const char* text) {
    InitPasteboard();
    if (!gPasteboard || !text) return;
    // The text replaces what the clipboard held: a picture or vector art copied before must not
    // be pasted in its place.
    zero_mac_scrap();
    // The length leaves out the terminating zero.
    PutScrapFlavor(gPasteboard, kScrapFlavorTypeText, kScrapFlavorMaskNone, Size(std::strlen(text)), text);
}

// Returns the number of bytes, with data resized to match. No text or a failed read gives 0 and an
// empty vector.
long read_text_pasteboard(std::vector<char>& data) {
    data.clear();
    InitPasteboard();
    Size size = 0;
    if (!gPasteboard || GetScrapFlavorSize(gPasteboard, kScrapFlavorTypeText, &size) != noErr || size <= 0)
        return 0;
    data.resize(size_t(size));
    if (GetScrapFlavorData(gPasteboard, kScrapFlavorTypeText, &size, data.data()) != noErr) {
        data.clear();
        return 0;
    }
    data.resize(size_t(size));
    return long(size);
}

// Returns a new handle holding the text and a closing zero, one byte more than the text. The
// caller owns it; null means no text or no memory.
Handle read_text_scrap() {
    std::vector<char> text;
    const long n = read_text_pasteboard(text);
    if (n <= 0) return nullptr;
    Handle h = NewHandle(Size(n + 1));
    if (!h) return nullptr;
    std::copy(text.begin(), text.end(), *h);
    (*h)[n] = 0;
    return h;
}

// Fetches the whole text to learn its length, so it costs as much as reading it.
long read_text_scrap_size() {
    std::vector<char> text;
    return read_text_pasteboard(text);
}
