/*
 * Rebuilds the temporary brush controls at the end of a tool's property bar. The tool picks a
 * palette state, and the shown brush's dab type, method category and source pick a list of item
 * numbers. Each item becomes a label and a copy of an existing slider or check box, laid left to
 * right and then wrapped into rows. The add functions share two running values passed by
 * reference, the object last inserted and the next free x, so they must be called in display
 * order. Old temporary controls have to go before new ones are placed.
 */
#include "palettes/classic/BrushPropertyBar.h"

#include <algorithm>
#include <new>
#include <vector>

#include "brushes/controls/BrushControls.h"
#include "brushes/controls/MethodPopups.h"
#include "brushes/library/CurrentBrush.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/Rails.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/TextObjects.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/resources/Resources.h"
#include "tools/selector/ToolSelector.h"

namespace {

struct ToolRow {
    short tool, state;
};
// One text file feeds all four tables below. Each inclusion defines one row macro to give a row
// and the other three to give nothing, so a new kind of row needs an empty define in every block.
constexpr ToolRow kTools[] = {
#define PROPERTY_BAR_TOOL(tool, state) {tool, state},
#define PROPERTY_BAR_ITEM(...)
#define PROPERTY_BAR_DAB(...)
#define PROPERTY_BAR_METHOD(...)
#include "resources/palettes/property-bar-items.txt"
#undef PROPERTY_BAR_TOOL
#undef PROPERTY_BAR_ITEM
#undef PROPERTY_BAR_DAB
#undef PROPERTY_BAR_METHOD
};
struct ItemRow {
    short item, category;
};
constexpr ItemRow kItems[] = {
#define PROPERTY_BAR_TOOL(...)
#define PROPERTY_BAR_ITEM(item, category) {item, category},
#define PROPERTY_BAR_DAB(...)
#define PROPERTY_BAR_METHOD(...)
#include "resources/palettes/property-bar-items.txt"
#undef PROPERTY_BAR_TOOL
#undef PROPERTY_BAR_ITEM
#undef PROPERTY_BAR_DAB
#undef PROPERTY_BAR_METHOD
};
// ANY takes the row's own items, BY_METHOD ignores them and looks in kMethods, and COLOR_SOURCES
// takes them just for brush sources 0 and 5.
enum Rule { ANY, BY_METHOD, COLOR_SOURCES };
struct DabRow {
    short first, last;
    Rule rule;
    short items[6];
};
constexpr DabRow kDabs[] = {
#define PROPERTY_BAR_TOOL(...)
#define PROPERTY_BAR_ITEM(...)
#define PROPERTY_BAR_DAB(first, last, rule, ...) {first, last, rule, {__VA_ARGS__}},
#define PROPERTY_BAR_METHOD(...)
#include "resources/palettes/property-bar-items.txt"
#undef PROPERTY_BAR_TOOL
#undef PROPERTY_BAR_ITEM
#undef PROPERTY_BAR_DAB
#undef PROPERTY_BAR_METHOD
};
// The grain and opacity items here take the places of the standard ones in the list; the other
// items follow the divider.
struct MethodRow {
    short dab, category, grain, opacity;
    short items[4];
};
constexpr MethodRow kMethods[] = {
#define PROPERTY_BAR_TOOL(...)
#define PROPERTY_BAR_ITEM(...)
#define PROPERTY_BAR_DAB(...)
#define PROPERTY_BAR_METHOD(dab, category, grain, opacity, ...) {dab, category, grain, opacity, {__VA_ARGS__}},
#include "resources/palettes/property-bar-items.txt"
#undef PROPERTY_BAR_TOOL
#undef PROPERTY_BAR_ITEM
#undef PROPERTY_BAR_DAB
#undef PROPERTY_BAR_METHOD
};

constexpr short kSizeItem = 8, kOpacityItem = 6, kGrainItem = 4, kDivider = 0, kEnd = -1;
constexpr short kGap = 6;
// Four places are filled from the start (size, opacity, grain, divider), which leaves five for the
// items that a dab or method row adds.
constexpr int kListLength = 9;

short category_of_item(short item) {
    for (const ItemRow& r : kItems)
        if (r.item == item) return r.category;
    return -1;
}

// Accepts the same two kinds of source object that AddTempBrushControl can copy. A further kind
// has to be added in both places, or its items are skipped before they are made.
bool has_temp_control(short category) {
    return dynamic_cast<slider_object*>(get_slider_object(category)) ||
           dynamic_cast<check_box_object*>(get_checkbox_object(category));
}

// Compares categories, not item numbers, so a method's own grain item counts too when it shares
// the standard one's category.
bool is_grain_item(short item) { return category_of_item(item) == category_of_item(kGrainItem); }

// The tools whose controls act on the brush that stands in for the main one.
bool substitutes(short tool) { return tool == 21 || tool == 22 || tool == 27 || tool == 28; }

// The states form a ring whose head is p->states itself, so coming back to the head ends the
// search.
palette_state* state_numbered(palette* p, short number) {
    for (queue* q = p->states.next; q && q != &p->states; q = q->next)
        if (state_of(q)->number == number) return state_of(q);
    return nullptr;
}

// The temporary controls that would pass the bar's right edge go on to further rows, a label
// with its control; later rows start where the first row's controls do, right of the tool's
// divider. The page grows to hold its rows, and shrinks again when fewer are needed.
void wrap_temp_controls(palette* p, palette_state* s) {
    const short right = short(s->width - kGap);
    short row_start = kGap, fixed_rows = 1;
    std::vector<std::vector<palette_obj*>> groups;
    bool labelled = false, first = true;
    TPaletteObjectIterator it;
    it.Init(p, s);
    palette_obj* o = nullptr;
    while (it.Next(o)) {
        if (!(o->flags & kObjTemporaryBrushControl)) {
            if (first && o->type == kTypeVerticalDivider) row_start = short(o->bounds.right + kGap);
            fixed_rows = std::max<short>(fixed_rows, short(o->bounds.top / kBarRowPitch + 1));
            first = false;
            continue;
        }
        first = false;
        // An object joins the current group just when the one before it was a text object;
        // otherwise it starts a new group. This keeps a label on the same row as its control.
        if (!labelled || groups.empty()) groups.emplace_back();
        groups.back().push_back(o);
        labelled = dynamic_cast<text_object*>(o) != nullptr;
    }
    short row = 0, dx = 0;
    for (std::vector<palette_obj*>& g : groups) {
        const short left = short(g.front()->bounds.left + dx), end = short(g.back()->bounds.right + dx);
        // Positions are still those of one long row, and dx carries each group to its place. With
        // right at 394 and row_start at 60, a group at 380 to 420 starts a row with dx -320 and
        // lands at 60 to 100; the next, at 426, lands at 106. The test on left keeps a group too
        // wide for any row from opening another row when it already stands at the start.
        if (end > right && left > row_start) {
            ++row;
            dx = short(row_start - g.front()->bounds.left);
        }
        for (palette_obj* member : g) member->translate(dx, short(row * kBarRowPitch));
    }
    // Fixed objects on lower rows count as well, so the page doesn't shrink above them when the
    // temporary controls fit on one row.
    const short rows = std::max<short>(fixed_rows, short(row + 1));
    s->height = s->collapsed_height = short(kDockedBarHeight + (rows - 1) * kBarRowPitch);
    if (p->current_state == s) fit_palette_to_page(p);
}

}  // namespace

short brush_prop_bar_state(short tool) {
    for (const ToolRow& r : kTools)
        if (r.tool == tool) return r.state;
    return 0;
}

// Writes at most capacity item numbers and returns how many. A dab type outside every row gives
// the basic four: 8, 6, 4, 0. The first row whose range holds the dab type decides, even when its
// rule then adds nothing.
int brush_prop_bar_items(short dabType, short methodCategory, short source, short* items, int capacity) {
    short list[kListLength] = {kSizeItem, kOpacityItem, kGrainItem, kDivider, kEnd, kEnd, kEnd, kEnd, kEnd};
    int n = 4;
    auto append = [&](const short* from, int most) {
        // Stops at kEnd or when the list is full, so a row with six items after the basic four
        // would lose its last.
        for (int i = 0; i < most && from[i] != kEnd && n < kListLength; ++i) list[n++] = from[i];
    };
    for (const DabRow& d : kDabs) {
        if (dabType < d.first || dabType > d.last) continue;
        if (d.rule == COLOR_SOURCES && source != 0 && source != 5) break;
        if (d.rule == BY_METHOD) {
            for (const MethodRow& m : kMethods) {
                if (m.dab != dabType || m.category != methodCategory) continue;
                list[1] = m.opacity;
                list[2] = m.grain;
                append(m.items, 4);
            }
        } else {
            append(d.items, 6);
        }
        break;
    }
    int count = 0;
    for (int i = 0; i < n && count < capacity; ++i) items[count++] = list[i];
    return count;
}

void RemoveTempBrushControls(palette* p, palette_state* s) {
    if (!p || !s) return;
    TPaletteObjectIterator it;
    it.Init(p, s);
    palette_obj* o = nullptr;
    while (it.Next(o)) {
        if (!(o->flags & kObjTemporaryBrushControl)) continue;
        // The object leaves the state's list and the update table before it is deleted, so that
        // neither keeps a pointer to freed memory. The count drops with it, since new objects take
        // their id from it.
        it.Remove(o);
        --s->object_count;
        o->AddRemoveUpdateTable(false);
        o->flags &= ~UInt32(kObjRegistered);
        delete o;
    }
}

// Links the object in behind after, or at the list's end when after is null, then makes it the new
// after and moves x past its width. The id is the count before the insertion: with five objects
// present the new one gets 5 and the function returns 6. A null object, as from a failed
// allocation, changes nothing.
short AddTempBrushObject(palette_obj* o, palette* p, palette_state* s, palette_obj*& after, short& x) {
    if (!o || !p || !s) return s ? s->object_count : 0;
    o->flags |= kObjTemporaryBrushControl;
    o->IdealResize();
    o->id = s->object_count;
    // Centres the object in the palette's height: for height 28 and an object from 3 to 23, dy is
    // 4 - 3 = 1, which puts its top at 4.
    const short dy = short((p->height + o->rect.top - o->rect.bottom) / 2 - o->rect.top);
    o->translate(short(x - o->rect.left), dy);
    x = short(x + (o->bounds.right - o->bounds.left));
    TQueue::Insert(after ? static_cast<TQueue*>(after) : s->objects.RBegin(), o);
    after = o;
    return ++s->object_count;
}

short AddTempBrushControl(short category, palette* p, palette_state* s, palette_obj*& after, short& x) {
    palette_obj* made = nullptr;
    if (auto* source = dynamic_cast<slider_object*>(get_slider_object(category))) {
        auto* field = new (std::nothrow) edit_text_object(source, p, s);
        // The fields of a tool that lends its own brush edit and show that brush.
        long lent = 0;
        if (field && subst_controls_on) {
            field->acts_on_substitute = true;
            if (substitute_control_value(category, &lent)) field->SetFixed(lent, false);
        }
        made = field;
    }
    else if (auto* box = dynamic_cast<check_box_object*>(get_checkbox_object(category)))
        made = new (std::nothrow) check_box_object(box, p, s);
    if (!made) return 0;
    return AddTempBrushObject(made, p, s, after, x);
}

short AddTempBrushLabel(const unsigned char* text, palette* p, palette_state* s, palette_obj*& after, short& x) {
    const Rect empty{0, 0, 0, 0};
    auto* label = new (std::nothrow) text_object(0, kTypeText, kObjTemporaryBrushControl | kObjAnchorLeft | kObjAnchorTop,
                                                 p, s, &empty, text, false);
    return AddTempBrushObject(label, p, s, after, x);
}

// The Rect's order is top, left, bottom, right, so this one is 28 high with no width until
// IdealResize has run.
short AddTempBrushDivider(palette* p, palette_state* s, palette_obj*& after, short& x) {
    const Rect tall{0, 0, 28, 0};
    auto* divider = new (std::nothrow) vertical_divider_object(0, kObjTemporaryBrushControl | kObjAnchorLeft | kObjAnchorTop,
                                                               p, s, &tall, nullptr);
    return AddTempBrushObject(divider, p, s, after, x);
}

void update_brush_prop_bar(short tool) {
    palette* p = CPaletteMgr::GetAt(kPropertyBarPalette);
    const short number = brush_prop_bar_state(tool);
    if (!p || number == 0) return;
    palette_state* s = state_numbered(p, number);
    if (!s) return;
    // Must come before the backward search below, which would otherwise find an old temporary
    // control and place the new ones after it.
    RemoveTempBrushControls(p, s);
    TPaletteObjectIterator back;
    back.InitBackwards(p, s);
    palette_obj* last = nullptr;
    if (!back.Next(last) || !last) return;
    short x = short(last->bounds.right + kGap);
    short items[kListLength];
    // A tool that lends its own brush shows that brush's controls, read through the hook: the
    // user's brush stays in bdef untouched.
    const BrushDefinition* lent =
        substitutes(tool) && brush_control_hooks().substitute_brush ? brush_control_hooks().substitute_brush() : nullptr;
    const BrushDefinition& shown = lent ? *lent : bdef;
    short methods = get_methods_category(), submethod = 0;
    // A failed lookup may have changed methods, so the category is read again.
    if (lent && !method_place(lent->pen_type, methods, submethod)) methods = get_methods_category();
    const int n = brush_prop_bar_items(short(shown.dab_type), methods, shown.brush_source, items, kListLength);
    const bool grain = shown.uses_grain();
    // Read by AddTempBrushControl while the loop runs, and cleared straight after it so that
    // fields made elsewhere don't bind to the lent brush.
    subst_controls_on = substitutes(tool);
    palette_obj* after = last;
    for (int i = 0; i < n; ++i) {
        const short item = items[i];
        if (!grain && is_grain_item(item)) continue;
        if (item == kDivider) {
            AddTempBrushDivider(p, s, after, x);
        } else {
            // A control no palette holds is left out with its label.
            if (!has_temp_control(category_of_item(item))) continue;
            Str255 label;
            GetIndString(label, kPropertyBarLabels, item);
            // The first byte of a Str255 is its length, so an item with an empty label gets its
            // control alone.
            if (label[0]) {
                AddTempBrushLabel(label, p, s, after, x);
                x = short(x + 2);
            }
            AddTempBrushControl(category_of_item(item), p, s, after, x);
        }
        x = short(x + kGap);
    }
    subst_controls_on = false;
    wrap_temp_controls(p, s);
    if (p->window) {
        // Takes the larger of the palette's and the state's size, since wrapping may just have
        // changed the state's height.
        const Rect all{0, 0, std::max(p->height, s->height), std::max(p->width, s->width)};
        InvalWindowRect(p->window, &all);
    }
}

void UpdateBrushPropBar() { update_brush_prop_bar(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool()); }
