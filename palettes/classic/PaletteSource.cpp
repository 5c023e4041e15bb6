/*
 * Turns the parsed items of a PALETTE or PICTURE block into the bytes of its stored resource. A
 * palette is built for real through the palette model: read_contents walks the statements with a
 * Statements cursor, makes groups and pages as it meets them and adds objects at the end of their
 * block, then compile_palette_source packs the record and disposes of it. A picture needs no model
 * and goes straight from hex digits to bytes. Mistakes leave as ResourceTextError with a line
 * number. The model's own failure messages arrive through the shared g_failure, so two palettes
 * cannot be compiled at once.
 */
#include "palettes/classic/PaletteSource.h"

#include <cstring>
#include <map>
#include <set>

#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/Rails.h"
#include "palettes/classic/RadioIcons.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/TextObjects.h"

namespace {

// The words a source may use for a class. An entry here is not enough by itself: read_object also
// asks palette_class_exists, so a listed class that is not registered is refused like an unknown
// word.
const std::map<std::string, short> kClassNames = {
    {"vertical_rail", kTypeVerticalRail},
    {"horizontal_rail", kTypeHorizontalRail},
    {"vertical_divider", kTypeVerticalDivider},
    {"horizontal_divider", kTypeHorizontalDivider},
    {"radio_icon", kTypeRadioIcon},
    {"radio_icon_x", kTypeRadioIconX},
    {"two_state_button", kTypeTwoStateButton},
    {"push_button", kTypePushButton},
    {"mini_button", kTypeMiniButton},
    {"check_box", kTypeCheckBox},
    {"radio_button", kTypeRadioButton},
    {"slider", kTypeSlider},
    {"narrow_slider", kTypeNarrowSlider},
    {"scroll_bar", kTypeScrollBar},
    {"text", kTypeText},
    {"edit_text", kTypeEditText},
    {"popup", kTypePopup},
    {"picture_menu", kTypePictureMenu},
    {"menu_bar", kTypeMenuBar},
    {"masked_picture", kTypeMasked24},
    {"shaped_shadow", kTypeShapedShadow},
    {"program_rect", kTypeRectProgram},
    {"flat_colour", kTypeFlatColor},
    {"picture_button", kTypeRectPicture},
    {"quickdraw_rect", kTypeQDrawRect},
};

// The classes whose objects take clicks.
const std::set<short> kClickable = {kTypeRadioIcon, kTypeRadioIconX, kTypeTwoStateButton, kTypePushButton,
                                    kTypeMiniButton, kTypeCheckBox, kTypeRadioButton, kTypeSlider,
                                    kTypeNarrowSlider, kTypeScrollBar, kTypeEditText, kTypePopup,
                                    kTypePictureMenu, kTypeMenuBar};

using Items = std::vector<ResourceTextItem>;

// Reads the statements of a block one item at a time.
class Statements {
public:
    // Only a reference to the items is kept, so the vector must outlive the cursor. The line given
    // is the one reported once the items have run out.
    Statements(const Items& items, int line) : items_(items), line_(line) {}
    bool done() const { return at_ >= items_.size(); }
    // The line of the next item, not of the one just read. Callers that report a failure after
    // reading further must take it first.
    int line() const { return done() ? line_ : items_[at_].line; }
    [[noreturn]] void fail(const std::string& m) const { throw ResourceTextError(line(), m); }
    std::string word() {
        if (done() || items_[at_].kind != ResourceTextItem::Word) fail("expected a word");
        return items_[at_++].text;
    }
    // The bounds are checked before the cursor moves, so a failure names the number's own line.
    // Callers rely on them for their narrowing casts: a value read with -32768 to 32767 fits a
    // short unchanged.
    long long number(long long min, long long max) {
        if (done() || items_[at_].kind != ResourceTextItem::Number) fail("expected a number");
        const ResourceTextItem& n = items_[at_];
        if (n.number < min || n.number > max)
            fail("number " + n.text + " out of range " + std::to_string(min) + " to " + std::to_string(max));
        ++at_;
        return n.number;
    }
    short coordinate() { return short(number(-32768, 32767)); }
    // The limit counts bytes, so a character stored in several bytes uses up several of them. Too
    // long a string is an error rather than being cut.
    std::string string(size_t maxBytes) {
        if (done() || items_[at_].kind != ResourceTextItem::String) fail("expected a string in double quotes");
        if (items_[at_].text.size() > maxBytes) fail("string longer than " + std::to_string(maxBytes) + " bytes");
        return items_[at_++].text;
    }
    // Steps over the whole block at once. The caller reads its inside with a second Statements,
    // while this cursor already stands on the statement that follows.
    const ResourceTextItem& block() {
        if (done() || items_[at_].kind != ResourceTextItem::Block) fail("expected {");
        return items_[at_++];
    }

private:
    const Items& items_;
    int line_;
    size_t at_ = 0;
};

// A length byte followed by the text, the form the palette calls take names in. "abc" becomes 3,
// 'a', 'b', 'c' and zeros to the end; text past 255 bytes is cut.
struct PString {
    explicit PString(const std::string& s) {
        std::memset(bytes, 0, sizeof bytes);
        bytes[0] = UInt8(std::min<size_t>(s.size(), 255));
        std::memcpy(bytes + 1, s.data(), bytes[0]);
    }
    unsigned char bytes[256];
};

// Here size is the whole field with its length byte, so a field of 64 bytes holds 63 of text. It
// must be from 1 to 256. The field is cleared first so that no old bytes remain behind a shorter
// name.
void set_pname(unsigned char* out, const std::string& s, size_t size) {
    std::memset(out, 0, size);
    out[0] = UInt8(std::min(s.size(), size - 1));
    std::memcpy(out + 1, s.data(), out[0]);
}

// The failures add_palette and the others report, caught for the line being compiled.
std::string g_failure;
// Keeps the text for checked and compile_palette_source to throw, since the model reports by
// callback and a null or empty result. It stays until the next palette compile clears it.
void catch_failure(const char* text) { g_failure = text; }

// The record made, or the failure reported at the line of the statement that made it.
template <typename T>
T* checked(T* made, int line) {
    if (!made) throw ResourceTextError(line, g_failure.empty() ? "cannot be built" : g_failure);
    return made;
}

// The group is made before its fields are read, so a field left out keeps what add_rb_group gave
// it. With a null s the group is the palette's own, otherwise the page's.
void read_group(Statements& in, palette* p, palette_state* s) {
    // Taken now because after the block has been read the cursor would give the line of the next
    // statement.
    const int line = in.line();
    const short category = short(in.number(-32768, 32767));
    const ResourceTextItem& b = in.block();
    rb_group* g = checked(add_rb_group(p, s, category, false), line);
    Statements f(b.items, b.line);
    while (!f.done()) {
        const std::string w = f.word();
        if (w == "base")
            g->base_id = short(f.number(-32768, 32767));
        else if (w == "count")
            g->member_count = short(f.number(0, 32767));
        else if (w == "value")
            g->value = short(f.number(-32768, 32767));
        else if (w == "flags")
            g->flags = UInt16(f.number(0, 0xFFFF));
        else if (w == "command")
            set_pname(g->command_name, f.string(63), sizeof g->command_name);
        else if (w == "double_click")
            set_pname(g->dblclick_name, f.string(63), sizeof g->dblclick_name);
        else
            f.fail("unknown group field \"" + w + "\"");
    }
}

// An object as written, held back until its whole block is read. The fields in the lists are not
// checked against the class here; that happens when read_contents hands them to the object made.
struct PendingObject {
    short type, id;
    Rect rect;
    std::string name;
    UInt32 flags;
    short highlight;
    int line;
    // What only buttons and icons take: text fields, pictures by slot, set flags.
    std::vector<std::pair<std::string, std::string>> texts;
    // Slot and picture id, applied in the order written, so a slot named twice is set twice and
    // the later id comes last.
    std::vector<std::pair<short, short>> pictures;
    std::vector<std::pair<std::string, UInt8>> sets;
    // Numeric fields: a slider's range and readout kind, a box, a pop-up's menu, colours...
    std::vector<std::pair<std::string, std::vector<long>>> numbers;
    // The drawing bounds, when given.
    bool has_bounds = false;
    Rect drawn{0, 0, 0, 0};
};

// Reads class, id and block in that order; the fields inside the block may come in any order and
// only rect is required.
PendingObject read_object(Statements& in) {
    PendingObject o{};
    // Anchored to the top and left unless told otherwise, as the reader takes an object
    // without anchors.
    o.flags = kObjAnchorTop | kObjAnchorLeft;
    // Kept for the errors found later, when the object is built and this cursor has long moved on.
    o.line = in.line();
    const std::string cls = in.word();
    const auto known = kClassNames.find(cls);
    if (known == kClassNames.end() || !palette_class_exists(known->second))
        in.fail("no palette object class \"" + cls + "\"");
    o.type = known->second;
    // What the user clicks takes clicks unless its flags say otherwise.
    if (kClickable.count(o.type)) o.flags |= kObjTakesClicks;
    o.id = short(in.number(-32768, 32767));
    const ResourceTextItem& b = in.block();
    Statements f(b.items, b.line);
    bool hasRect = false;
    while (!f.done()) {
        const std::string w = f.word();
        if (w == "rect") {
            o.rect.top = f.coordinate();
            o.rect.left = f.coordinate();
            o.rect.bottom = f.coordinate();
            o.rect.right = f.coordinate();
            // Equal edges pass, so an empty rectangle such as 10 10 10 50 is accepted; only a
            // bottom above the top or a right before the left is refused.
            if (o.rect.bottom < o.rect.top || o.rect.right < o.rect.left) f.fail("the rectangle is upside down");
            hasRect = true;
        } else if (w == "name") {
            o.name = f.string(31);
        } else if (w == "flags") {
            // Replaces the defaults as a whole instead of adding to them: "flags 0" also drops the
            // anchors and the click bit set above.
            o.flags = UInt32(f.number(0, 0xFFFFFFFFLL));
        } else if (w == "highlight") {
            o.highlight = short(f.number(-32768, 32767));
        } else if (w == "box" || w == "bounds") {
            Rect r;
            r.top = f.coordinate(), r.left = f.coordinate(), r.bottom = f.coordinate(), r.right = f.coordinate();
            if (r.bottom < r.top || r.right < r.left) f.fail("the rectangle is upside down");
            // A box is a setting the class must accept through set_number_field, while bounds
            // belong to every object and are written to the record directly.
            if (w == "box")
                o.numbers.emplace_back(w, std::vector<long>{r.top, r.left, r.bottom, r.right});
            else
                o.drawn = r, o.has_bounds = true;
        } else if (w == "range") {
            std::vector<long> v;
            // Minimum, maximum and step in 16.16: 0 6553600 65536 means 0 to 100 by 1. The lower
            // limit leaves out the most negative 32-bit value, so any number accepted can be
            // negated within 32 bits.
            for (int i = 0; i < 3; ++i) v.push_back(long(f.number(-0x7FFFFFFFLL, 0x7FFFFFFFLL)));
            o.numbers.emplace_back(w, v);
        } else if (w == "readout" || w == "count") {
            o.numbers.emplace_back(w, std::vector<long>{long(f.number(-32768, 32767))});
        } else if (w == "highlights") {
            std::vector<long> v;
            for (int i = 0; i < 2; ++i) v.push_back(long(f.number(-32768, 32767)));
            o.numbers.emplace_back(w, v);
        } else if (w == "menu" || w == "source" || w == "switch" || w == "split" || w == "offset" ||
                   w == "spacing" || w == "menu1" || w == "menu2" || w == "menu3" ||
                   w == "menu4" || w == "menu5") {
            o.numbers.emplace_back(w, std::vector<long>{long(f.number(-32768, 32767))});
        } else if (w == "colour" || w == "second_colour" || w == "text_colour") {
            o.numbers.emplace_back(w, std::vector<long>{long(f.number(0, 0xFFFFFF))});
        } else if (w == "tip" || w == "command" || w == "update" || w == "carried" || w == "compute" ||
                   w == "procedure" || w == "indicator" || w == "draw" || w == "format") {
            o.texts.emplace_back(w, f.string(63));
        } else if (w == "picture") {
            o.pictures.emplace_back(short(0), short(f.number(-1, 32767)));
        } else if (w == "pictures") {
            // All six ids must be written, for slots 0 to 5 in turn; fewer end in "expected a
            // number".
            for (short slot = 0; slot < 6; ++slot) o.pictures.emplace_back(slot, short(f.number(-1, 32767)));
        } else if (w == "indicator_picture" || w == "overlay_picture") {
            // The indicator shares slot 1 with second_picture below, and the overlay takes slot 2.
            o.pictures.emplace_back(short(w == "indicator_picture" ? 1 : 2), short(f.number(-1, 32767)));
        } else if (w == "second_picture") {
            o.pictures.emplace_back(short(1), short(f.number(-1, 32767)));
        } else if (w == "set") {
            // Any word is taken here. Whether it means something is decided by the class's
            // set_flag_field when the object is built.
            o.sets.emplace_back(f.word(), UInt8(1));
        } else if (w == "value") {
            o.sets.emplace_back("value", UInt8(f.number(0, 255)));
        } else {
            f.fail("unknown object field \"" + w + "\"");
        }
    }
    if (!hasRect) throw ResourceTextError(b.line, "an object needs its rect");
    return o;
}

// The statements of a palette or a page: its size, groups and objects.
void read_contents(Statements& in, palette* p, palette_state* s, Rect& size, short& collapsed,
                   short* shows) {
    // Serves both levels: a null s means the palette itself, otherwise the page being filled.
    // Pages do not nest, because "state" is recognised only while s is null, and "shows" only
    // where the caller passes a place for it.
    std::vector<PendingObject> objects;
    bool sized = false;
    while (!in.done()) {
        const std::string w = in.word();
        if (w == "size") {
            // The text gives width before height, and with the origin at zero they are simply
            // right and bottom.
            size = Rect{0, 0, 0, 0};
            size.right = short(in.number(1, 32767));
            size.bottom = short(in.number(1, 32767));
            sized = true;
        } else if (w == "collapsed") {
            collapsed = short(in.number(0, 32767));
        } else if (w == "shows" && shows) {
            *shows = short(in.number(0, 32767));
        } else if (w == "group") {
            // Groups are made at once and objects only after the loop, so an object can be written
            // before the group it belongs to.
            read_group(in, p, s);
        } else if (w == "object") {
            objects.push_back(read_object(in));
        } else if (w == "state" && !s) {
            const int line = in.line();
            const short number = short(in.number(1, 32767));
            const PString name(in.string(63));
            const ResourceTextItem& b = in.block();
            Rect stateSize{0, 0, 0, 0};
            short stateCollapsed = 0;
            // The page must exist before its block is read, since its groups and objects are added
            // to it. Its size is not known yet, so it starts empty and the fields are filled in
            // after the inner read.
            palette_state* state = checked(add_state(p, name.bytes, stateSize, number, 0), line);
            Statements inner(b.items, b.line);
            read_contents(inner, p, state, stateSize, stateCollapsed, nullptr);
            state->width = short(stateSize.right - stateSize.left);
            state->height = short(stateSize.bottom - stateSize.top);
            state->collapsed_height = stateCollapsed;
        } else {
            in.fail("unknown " + std::string(s ? "state" : "palette") + " field \"" + w + "\"");
        }
    }
    // At this point the items are used up, so the error carries the line the cursor was
    // constructed with.
    if (!sized) in.fail(std::string("a ") + (s ? "state" : "palette") + " needs its size");
    // Objects are linked at the front: the last written is added first so the list reads as
    // the text.
    for (auto o = objects.rbegin(); o != objects.rend(); ++o) {
        const PString name(o->name);
        palette_obj* made =
            checked(add_object(p, s, nullptr, o->type, o->id, o->rect, name.bytes, false, false), o->line);
        // Assigned after add_object, so the written or default flags replace whatever the call
        // set.
        made->flags = o->flags;
        made->highlight_number = o->highlight;
        auto* authored = dynamic_cast<authored_object*>(made);
        // Also what lets the loops below use authored without a test: when it is null, all four
        // lists are empty. Such a class still takes name, flags, highlight and bounds.
        if (!authored && (!o->texts.empty() || !o->pictures.empty() || !o->sets.empty() || !o->numbers.empty()))
            throw ResourceTextError(o->line, "this class takes no text fields, pictures or settings");
        for (const auto& [field, text] : o->texts)
            if (!authored->set_text_field(field, text))
                throw ResourceTextError(o->line, "this class has no field \"" + field + "\"");
        for (const auto& [slot, id] : o->pictures)
            if (!authored->set_picture_id(slot, id))
                throw ResourceTextError(o->line, "this class has no picture " + std::to_string(slot));
        for (const auto& [field, v] : o->sets)
            if (!authored->set_flag_field(field, v))
                throw ResourceTextError(o->line, "this class cannot set \"" + field + "\"");
        // The class sees how many numbers came and may refuse them, so a box arrives as four
        // values and a range as three.
        for (const auto& [field, v] : o->numbers)
            if (!authored->set_number_field(field, v.data(), int(v.size())))
                throw ResourceTextError(o->line, "this class cannot take \"" + field + "\" so");
        // Done after the setters, so written bounds win over any a setter left.
        if (o->has_bounds) made->bounds = o->drawn;
    }
}

}  // namespace

std::vector<UInt8> compile_palette_source(SInt16 number, const std::string& name, const Items& body,
                                          const std::string&) {
    if (number < 1) throw ResourceTextError(body.empty() ? 0 : body.front().line, "a palette number is 1 or more");
    ClassicPaletteServices services;
    // Must be in place before the first model call, or a failure there would have no text to
    // report.
    services.error = catch_failure;
    install_classic_palette_services(&services);
    set_palette_windows_enabled(false);
    g_failure.clear();
    const PString pname(name);
    if (find_palette(pname.bytes)) throw ResourceTextError(body.empty() ? 0 : body.front().line, "palette \"" + name + "\" is defined twice");
    palette* p = add_palette(pname.bytes, Rect{0, 0, 0, 0}, number, 0, 0, false);
    // Thrown outside the try block because there is no palette to dispose of yet.
    if (!p) throw ResourceTextError(0, g_failure);
    std::vector<char> bytes;
    try {
        Statements in(body, body.empty() ? 0 : body.front().line);
        Rect size{0, 0, 0, 0};
        short collapsed = 0, shows = 0;
        read_contents(in, p, nullptr, size, collapsed, &shows);
        // The palette was added with an empty rectangle, and its real size is known only now. It
        // has to be set before packing, which reads the record.
        p->width = size.right;
        p->height = size.bottom;
        p->collapsed_height = collapsed;
        p->current_state_number = shows;
        p->current_state = nullptr;
        bytes = pack_palette_data(p, 1);
    } catch (...) {
        // A half-built palette must not stay behind in the model, where find_palette would meet it
        // under the same name.
        dispose_palette(p);
        throw;
    }
    dispose_palette(p);
    if (bytes.empty()) throw ResourceTextError(0, g_failure);
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

ResourceTypeExtension palette_resource_type() {
    return ResourceTypeExtension{"PALETTE", kPaletteResourceType, compile_palette_source};
}

// Size must come first because it fixes both the length of each row string and how many strings
// one "rows" takes.
std::vector<UInt8> compile_picture_source(SInt16, const std::string&, const Items& body, const std::string&) {
    Statements in(body, body.empty() ? 0 : body.front().line);
    long width = 0, height = 0;
    std::vector<UInt32> pixels;
    while (!in.done()) {
        const std::string w = in.word();
        if (w == "size") {
            width = long(in.number(1, 4096));
            height = long(in.number(1, 4096));
        } else if (w == "rows") {
            if (!width) in.fail("a picture's size comes before its rows");
            for (long row = 0; row < height; ++row) {
                const std::string hex = in.string(size_t(width) * 8);
                // The read above refuses only longer strings; this catches the shorter ones, which
                // would make substr run out of digits.
                if (hex.size() != size_t(width) * 8) in.fail("a row holds eight hex digits a pixel");
                for (long i = 0; i < width; ++i) {
                    const std::string digits = hex.substr(size_t(i) * 8, 8);
                    // Checked before stoul, which would also take a sign, leading spaces or "0x".
                    // Eight plain hex digits always fit 32 bits.
                    if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                        in.fail("a row holds hex digits only");
                    pixels.push_back(UInt32(std::stoul(digits, nullptr, 16)));
                }
            }
        } else {
            in.fail("unknown picture field \"" + w + "\"");
        }
    }
    // Catches missing rows, a repeated "rows" that gives too many pixels, and a later size that no
    // longer matches them.
    if (!width || pixels.size() != size_t(width * height)) in.fail("a picture needs its size and every row");
    // The picture block as stored, big-endian: the rectangle, then the pixels.
    std::vector<UInt8> bytes;
    // Top, left, bottom, right as 16-bit numbers: a picture 3 wide and 2 high starts 00 00 00 00
    // 00 02 00 03. A pixel written 00FF8040 then follows as 00 FF 80 40.
    for (long v : {0L, 0L, height, width}) bytes.insert(bytes.end(), {UInt8(v >> 8), UInt8(v)});
    for (UInt32 p : pixels) bytes.insert(bytes.end(), {UInt8(p >> 24), UInt8(p >> 16), UInt8(p >> 8), UInt8(p)});
    return bytes;
}

ResourceTypeExtension picture_resource_type() {
    return ResourceTypeExtension{"PICTURE", FOUR_CHAR_CODE("L3PC"), compile_picture_source};
}
