/*
 * Reads dialog, alert and item-list templates from big-endian bytes, and writes item lists back in
 * the layout that ParseItemList reads. Each parser moves a bounds-checked Reader through the bytes
 * and fills a local result, copied or moved to the caller's only on success, so a false return
 * leaves the caller's value as it was.
 */
#include "platform/ui/DialogTemplates.h"

#include "platform/core/ByteOrder.h"

const char* DialogItemKindName(short type) {
    // The top bit is a flag, not part of the kind: type 0x88 is looked up as 8.
    switch (type & 0x7F) {
        case kButtonDialogItem: return "button";
        case kCheckBoxDialogItem: return "check box";
        case kRadioButtonDialogItem: return "radio button";
        case kResourceControlDialogItem: return "control";
        case statText: return "text";
        case editText: return "edit text";
        case iconItem: return "icon";
        case picItem: return "picture";
        default: return "user item";
    }
}

namespace {

class Reader {
public:
    // Null bytes count as length zero, so every read of one or more bytes then fails.
    Reader(const UInt8* b, size_t n) : b_(b), n_(b ? n : 0) {}
    // Comparing k with what remains, rather than adding it to pos_, keeps a huge k from wrapping
    // round and passing.
    bool Has(size_t k) const { return pos_ <= n_ && n_ - pos_ >= k; }
    bool U8(UInt8& v) {
        if (!Has(1)) return false;
        v = b_[pos_++];
        return true;
    }
    bool U16(UInt16& v) {
        if (!Has(2)) return false;
        v = ReadBigEndian16(b_ + pos_);
        pos_ += 2;
        return true;
    }
    bool S16(short& v) {
        UInt16 u;
        if (!U16(u)) return false;
        v = short(u);
        return true;
    }
    bool U32(UInt32& v) {
        if (!Has(4)) return false;
        v = ReadBigEndian32(b_ + pos_);
        pos_ += 4;
        return true;
    }
    // Reads in the order top, left, bottom, right; a failure part way leaves the earlier sides set
    // and the position advanced.
    bool RectOf(Rect& r) { return S16(r.top) && S16(r.left) && S16(r.bottom) && S16(r.right); }
    bool Bytes(size_t k, std::string& out) {
        if (!Has(k)) return false;
        out.assign(reinterpret_cast<const char*>(b_ + pos_), k);
        pos_ += k;
        return true;
    }
    bool Skip(size_t k) {
        if (!Has(k)) return false;
        pos_ += k;
        return true;
    }
    size_t pos() const { return pos_; }

private:
    const UInt8* b_;
    size_t n_;
    size_t pos_ = 0;
};

void put16(std::vector<UInt8>& out, UInt16 v) {
    out.push_back(UInt8(v >> 8));
    out.push_back(UInt8(v));
}

}  // namespace

bool ParseDialogTemplate(const UInt8* bytes, size_t size, DialogTemplate& out) {
    Reader r(bytes, size);
    DialogTemplate t;
    UInt8 visible, filler, goAway, titleLength;
    UInt32 refCon;
    if (!r.RectOf(t.bounds) || !r.S16(t.procID) || !r.U8(visible) || !r.U8(filler) ||
        !r.U8(goAway) || !r.U8(filler) || !r.U32(refCon) || !r.S16(t.itemsID) ||
        !r.U8(titleLength) || !r.Bytes(titleLength, t.title))
        return false;
    t.visible = visible != 0;
    t.goAway = goAway != 0;
    t.refCon = SInt32(refCon);
    // The position word starts on an even offset. The fixed fields and length byte take 21 bytes,
    // so a 4-letter title ends at 25 and one byte is skipped, while a 3-letter title ends at 24
    // and needs none.
    if (r.pos() & 1) r.Skip(1);
    // A template that ends here still parses, and t.position keeps its initial value.
    r.U16(t.position);  // optional
    out = t;
    return true;
}

bool ParseAlertTemplate(const UInt8* bytes, size_t size, AlertTemplate& out) {
    Reader r(bytes, size);
    AlertTemplate t;
    if (!r.RectOf(t.bounds) || !r.S16(t.itemsID) || !r.U16(t.stages)) return false;
    r.U16(t.position);  // optional
    out = t;
    return true;
}

bool ParseItemList(const UInt8* bytes, size_t size, std::vector<DialogItemTemplate>& out) {
    Reader r(bytes, size);
    UInt16 countLessOne;
    if (!r.U16(countLessOne)) return false;
    std::vector<DialogItemTemplate> items;
    // Widened before adding, so the sum cannot wrap in 16 bits; a stored 2 means 3 items, which
    // need at least 42 bytes.
    const size_t count = size_t(countLessOne) + 1;
    // Each item takes at least 14 bytes, so a count the bytes cannot hold is refused at once.
    if (countLessOne == 0xFFFF || !r.Has(count * 14)) return false;
    items.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        DialogItemTemplate item;
        UInt8 type, length;
        if (!r.Skip(4) || !r.RectOf(item.bounds) || !r.U8(type) || !r.U8(length)) return false;
        // The whole byte is kept, top bit included, so BuildItemList can write it back.
        item.type = type;
        const short kind = type & 0x7F;
        if (kind == kResourceControlDialogItem || kind == iconItem || kind == picItem) {
            // These kinds carry a two-byte resource ID in place of text, so any other length
            // refuses the whole list.
            if (length != 2 || !r.S16(item.resourceID)) return false;
        } else {
            if (!r.Bytes(length, item.text)) return false;
            // Odd-length text is followed by a pad byte; its absence after the last item is
            // tolerated, as the result is ignored.
            if (length & 1) r.Skip(1);
        }
        items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
}

std::vector<UInt8> BuildItemList(const std::vector<DialogItemTemplate>& items) {
    std::vector<UInt8> out;
    // The stored count is one less than the real one, so an empty list has no form here and gives
    // no bytes.
    if (items.empty()) return out;
    put16(out, UInt16(items.size() - 1));
    for (const DialogItemTemplate& item : items) {
        for (int i = 0; i < 4; ++i) out.push_back(0);
        put16(out, UInt16(item.bounds.top));
        put16(out, UInt16(item.bounds.left));
        put16(out, UInt16(item.bounds.bottom));
        put16(out, UInt16(item.bounds.right));
        out.push_back(UInt8(item.type));
        const short kind = item.type & 0x7F;
        if (kind == kResourceControlDialogItem || kind == iconItem || kind == picItem) {
            out.push_back(2);
            put16(out, UInt16(item.resourceID));
        } else {
            // The length must fit one byte, so longer text is cut to its first 255 bytes, which
            // then take a pad byte as well.
            const size_t n = item.text.size() > 255 ? 255 : item.text.size();
            out.push_back(UInt8(n));
            out.insert(out.end(), item.text.begin(), item.text.begin() + long(n));
            if (n & 1) out.push_back(0);
        }
    }
    return out;
}
