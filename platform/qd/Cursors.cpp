/*
 * Keeps one cursor state for the whole program and turns each change into a picture the screen
 * side can read. The setters fill the image and then call Changed, which settles whether it is
 * hidden, raises the serial and runs the hook. GetCursor and GetCCursor fetch resource bytes
 * through the current source and pass them to parsers that check sizes before reading. The state
 * is shared and has no lock, so callers must keep to one thread.
 */
#include "platform/qd/Cursors.h"

#include <algorithm>
#include <cstring>

#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"

namespace {

struct State {
    CursorImage image;
    int hideCount = 0;
    bool obscured = false;
    CursorResourceSource source = nullptr;
    void (*changed)() = nullptr;
    // Indexed directly by the ids 1 to 4. The bits stay zero: only the addresses matter, as
    // SetCursor recognises these cursors by them.
    Cursor standard[5] = {};
    CursPtr standardPtr[5] = {};
    std::vector<std::pair<short, CursHandle>> loaded;  // GetCursor's, kept for the program
    void Unload() {
        for (auto& entry : loaded) DisposeCursorHandle(entry.second);
        loaded.clear();
    }
    ~State() { Unload(); }
};

State& S() {
    static State s;
    return s;
}

// Must come after the image's fields are filled in, because the hook runs at once and may read
// them. Hiding and obscuring are separate reasons, and either one hides the cursor.
void Changed() {
    State& s = S();
    s.image.hidden = s.hideCount > 0 || s.obscured;
    ++s.image.serial;
    if (s.changed) s.changed();
}

// Resource data is big-endian; putting it together byte by byte works on any host and at odd
// addresses.
UInt16 Be16(const UInt8* p) { return UInt16((p[0] << 8) | p[1]); }
UInt32 Be32(const UInt8* p) {
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | p[3];
}

// Without a source of its own the layer reads the resource files that are open, as the
// Resource Manager finds them. The resource stays loaded: its handle may be someone else's too.
bool ResourceManagerSource(ResType type, short id, std::vector<UInt8>* data) {
    Handle h = GetResource(type, ResID(id));
    if (!h || !*h) return false;
    const auto* bytes = reinterpret_cast<const UInt8*>(*h);
    data->assign(bytes, bytes + GetHandleSize(h));
    return true;
}

CursorResourceSource Source() { return S().source ? S().source : ResourceManagerSource; }

// The leftmost pixel is the top bit: h = 0 shifts by 15, h = 15 by 0.
bool Bit(const UInt16* rows, int h, int v) { return (rows[v] >> (15 - h)) & 1; }

// The black-and-white form as pixels: black, white, clear, and inverting shown as black.
void BitsToImage(const UInt16* data, const UInt16* mask, std::vector<UInt32>* out) {
    out->assign(256, 0);
    for (int v = 0; v < 16; ++v)
        for (int h = 0; h < 16; ++h) {
            // The data bit is tested first, so a set data bit gives black whatever the mask says.
            const bool d = Bit(data, h, v), m = Bit(mask, h, v);
            (*out)[v * 16 + h] = d ? 0xFF000000u : m ? 0xFFFFFFFFu : 0u;
        }
}

void ReadBits(const UInt8* p, UInt16* rows) {
    for (int i = 0; i < 16; ++i) rows[i] = Be16(p + 2 * i);
}

}  // namespace

void InitCursor() {
    State& s = S();
    s.hideCount = 0;
    s.obscured = false;
    s.image.standard = 0;
    s.image.argb.clear();
    s.image.width = s.image.height = 0;
    s.image.hotSpot = {0, 0};
    Changed();
}

void SetArrowCursor() {
    State& s = S();
    s.image.standard = 0;
    s.image.argb.clear();
    s.image.width = s.image.height = 0;
    s.image.hotSpot = {0, 0};
    Changed();
}

// A standard cursor must arrive as the very pointer GetCursor gave out; a copy of it would be
// drawn from its zero bits and come out fully clear.
void SetCursor(const Cursor* c) {
    if (!c) return;
    State& s = S();
    // The standard cursors keep their window-system look.
    for (short i = 1; i <= 4; ++i)
        if (c == &s.standard[i]) {
            s.image.standard = i;
            s.image.argb.clear();
            Changed();
            return;
        }
    s.image.standard = -1;
    s.image.width = s.image.height = 16;
    BitsToImage(c->data, c->mask, &s.image.argb);
    s.image.hotSpot = c->hotSpot;
    Changed();
}

// The pixels are copied into the image, so the handle may be disposed of afterwards. A cursor
// without a pixel map falls back to its black-and-white form.
void SetCCursor(CCrsrHandle handle) {
    if (!handle || !*handle) return;
    const CCrsr& c = **handle;
    State& s = S();
    s.image.standard = -1;
    s.image.hotSpot = c.crsrHotSpot;
    const PixMap* pm = c.crsrMap ? *c.crsrMap : nullptr;
    if (!pm || !pm->baseAddr) {
        s.image.width = s.image.height = 16;
        BitsToImage(c.crsr1Data, c.crsrMask, &s.image.argb);
        Changed();
        return;
    }
    const int w = pm->bounds.right - pm->bounds.left, h = pm->bounds.bottom - pm->bounds.top;
    s.image.width = w;
    s.image.height = h;
    s.image.argb.assign(size_t(w) * size_t(h), 0);
    for (int v = 0; v < h; ++v) {
        // Only the masked part of rowBytes is the row's length; the other bits are not part of the
        // stride.
        const auto* row = reinterpret_cast<const UInt32*>(
            pm->baseAddr + SInt64(v) * (pm->rowBytes & kPixMapRowBytesMask));
        for (int x = 0; x < w; ++x) {
            // The mask shapes the colour cursor; outside the 16 x 16 mask all pixels show.
            const bool shown = x >= 16 || v >= 16 || Bit(c.crsrMask, x, v) || Bit(c.crsr1Data, x, v);
            if (shown) s.image.argb[size_t(v) * w + x] = 0xFF000000u | (row[x] & 0xFFFFFF);
        }
    }
    Changed();
}

void HideCursor() {
    ++S().hideCount;
    Changed();
}

void ShowCursor() {
    // Surplus calls stop at zero, so they cannot cancel a later HideCursor.
    if (S().hideCount > 0) --S().hideCount;
    Changed();
}

void ObscureCursor() {
    S().obscured = true;
    Changed();
}

void CursorNoteMouseMoved() {
    // Without this return every mouse move would raise the serial and run the hook for nothing.
    if (!S().obscured) return;
    S().obscured = false;
    Changed();
}

const CursorImage& CurrentCursorImage() { return S().image; }
void SetCursorChangedHook(void (*hook)()) { S().changed = hook; }
void SetCursorResourceSource(CursorResourceSource source) {
    // Cached cursors came from the old source, so they go before the new one is set; handles from
    // GetCursor other than the standard ones are dead from here on. The image on screen has its
    // own pixels and stays.
    S().Unload();
    S().source = source;
}

CursHandle NewCursorFromData(const void* data, size_t size) {
    // The layout is 32 bytes of data, 32 of mask, then the hot spot with v before h: 68 in all.
    if (!data || size < 68) return nullptr;
    const auto* p = static_cast<const UInt8*>(data);
    auto* c = new Cursor;
    ReadBits(p, c->data);
    ReadBits(p + 32, c->mask);
    c->hotSpot.v = SInt16(Be16(p + 64));
    c->hotSpot.h = SInt16(Be16(p + 66));
    // The cursor and the pointer to it are two allocations, which is why DisposeCursorHandle
    // deletes twice.
    return new CursPtr(c);
}

void DisposeCursorHandle(CursHandle c) {
    if (!c) return;
    delete *c;
    delete c;
}

CursHandle GetCursor(short id) {
    State& s = S();
    if (id >= 1 && id <= 4) {
        // The built-in ones have no pixels of their own: the screen shows its own look.
        s.standardPtr[id] = &s.standard[id];
        return &s.standardPtr[id];
    }
    // Repeated requests for an id share one handle. A failed lookup is not remembered, so the next
    // call asks the source again.
    for (auto& [known, handle] : s.loaded)
        if (known == id) return handle;
    std::vector<UInt8> bytes;
    if (!Source()(FOUR_CHAR_CODE("CURS"), id, &bytes)) return nullptr;
    CursHandle c = NewCursorFromData(bytes.data(), bytes.size());
    if (c) s.loaded.push_back({id, c});
    return c;
}

CCrsrHandle NewCCursorFromData(const void* data, size_t size) {
    constexpr size_t kHeader = 96, kPixMap = 50;
    if (!data || size < kHeader) return nullptr;
    const auto* p = static_cast<const UInt8*>(data);
    const UInt32 mapAt = Be32(p + 2), pixelsAt = Be32(p + 6);
    // Comparing by subtraction keeps a huge offset from wrapping round and passing the check.
    if (mapAt > size || size - mapAt < kPixMap) return nullptr;
    const UInt8* m = p + mapAt;
    const UInt32 rowBytes = Be16(m + 4) & 0x3FFF;
    const SInt16 top = SInt16(Be16(m + 6)), left = SInt16(Be16(m + 8));
    const SInt16 bottom = SInt16(Be16(m + 10)), right = SInt16(Be16(m + 12));
    const int depth = Be16(m + 32);
    const UInt32 tableAt = Be32(m + 42);
    const int w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0 || w > 64 || h > 64) return nullptr;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 32)
        return nullptr;
    // A row must hold its pixels: 16 across at 4 bits needs 8 bytes. As width and depth are at
    // least 1, this also rules out a zero rowBytes before the division below.
    if (rowBytes * 8 < UInt32(w) * UInt32(depth)) return nullptr;
    if (pixelsAt > size || (size - pixelsAt) / rowBytes < UInt32(h)) return nullptr;
    // Indexed pixels look their colours up in the table that follows.
    std::vector<UInt32> colours;
    if (depth <= 8) {
        if (tableAt > size || size - tableAt < 8) return nullptr;
        const UInt8* t = p + tableAt;
        // The table stores its entry count less one, so a stored 15 means 16 entries of 8 bytes
        // each after an 8-byte header.
        const UInt32 entries = UInt32(Be16(t + 6)) + 1;
        if ((size - tableAt - 8) / 8 < entries) return nullptr;
        colours.assign(size_t(1) << depth, 0);
        for (UInt32 i = 0; i < entries; ++i) {
            const UInt8* e = t + 8 + 8 * i;
            const UInt16 value = Be16(e);
            // Entries for values the depth cannot express are skipped; values that no entry names
            // stay black.
            if (value >= colours.size()) continue;
            // Components are 16 bits wide and only the high byte of each is kept.
            colours[value] = (UInt32(Be16(e + 2) >> 8) << 16) | (UInt32(Be16(e + 4) >> 8) << 8) |
                             UInt32(Be16(e + 6) >> 8);
        }
    }
    // Nothing is allocated by hand until all checks have passed, so the refusals above have
    // nothing to free.
    auto* c = new CCrsr{};
    c->crsrType = SInt16(Be16(p));
    ReadBits(p + 20, c->crsr1Data);
    ReadBits(p + 52, c->crsrMask);
    c->crsrHotSpot.v = SInt16(Be16(p + 84));
    c->crsrHotSpot.h = SInt16(Be16(p + 86));
    c->crsrID = long(SInt32(Be32(p + 92)));
    c->crsrMap = NewPixMap();
    // Whatever the source depth, pixels are stored as 32 bits each, the form SetCCursor reads. The
    // cursor owns this array, and DisposeCCursor frees it.
    auto* pixels = new char[size_t(w) * size_t(h) * 4];
    SetPixMapBounds(c->crsrMap, pixels, short(h), short(w), w * 4);
    for (int v = 0; v < h; ++v) {
        const UInt8* row = p + pixelsAt + size_t(v) * rowBytes;
        auto* out = reinterpret_cast<UInt32*>(pixels + size_t(v) * w * 4);
        for (int x = 0; x < w; ++x) {
            UInt32 colour;
            if (depth == 32) {
                colour = Be32(row + 4 * x) & 0xFFFFFF;
            } else if (depth == 16) {
                const UInt16 q = Be16(row + 2 * x);
                // Repeating the top bits at the bottom stretches 5 bits over the full 8-bit range:
                // 31 becomes 248 | 7 = 255, and 0 stays 0.
                auto five = [](UInt32 f) { return (f << 3) | (f >> 2); };
                colour = (five((q >> 10) & 31) << 16) | (five((q >> 5) & 31) << 8) | five(q & 31);
            } else {
                const int bit = x * depth;
                // Pixels are packed from the high bits down. At depth 4, x = 2 starts at bit 8, so
                // byte 1 is shifted by 4 for its high half; x = 3 shifts by 0 for the low half.
                const int index = (row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
                colour = colours[size_t(index)];
            }
            out[x] = colour;
        }
    }
    return new CCrsrPtr(c);
}

// Unlike GetCursor this keeps no cache: each successful call builds a new cursor.
CCrsrHandle GetCCursor(short id) {
    std::vector<UInt8> bytes;
    if (!Source()(FOUR_CHAR_CODE("crsr"), id, &bytes)) return nullptr;
    return NewCCursorFromData(bytes.data(), bytes.size());
}

void DisposeCCursor(CCrsrHandle c) {
    if (!c) return;
    if (*c) {
        // The pixels go first, while the map that holds their address still exists.
        if ((*c)->crsrMap) delete[](*(*c)->crsrMap)->baseAddr;
        DisposePixMap((*c)->crsrMap);
        delete *c;
    }
    delete c;
}
