/*
 * Computes how small and how large a palette window may be, and resizes it either to fit its
 * objects or by following a mouse drag. A drag goes from palette_grow_box_hit to
 * TrackPaletteResize, which works out the limits once and then turns each pointer move into a
 * change of size for resize_palette, followed by the layout of scroll bar and sections and a
 * redraw. Sizes travel as differences, so the stored size and the window's must agree before a
 * resize.
 */
#include "palettes/classic/PaletteResize.h"

#include <algorithm>

#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PaletteObject.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/Sliders.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/MacWindows.h"

namespace {

constexpr short kLargest = 16000;
constexpr short kScrollBarType = 21;

Rect port_of(const palette* p) {
    Rect r{0, 0, 0, 0};
    if (p && p->window) GetWindowPortBounds(p->window, &r);
    return r;
}

// How far the section palette's window may still grow downwards on its screen.
short largest_growth(palette* p) {
    // Only the room down to the screen's edge is used; a negative value counts as no room.
    short up = 0, down = 0, toScreen = 0;
    score_card_get_max_grow(p, up, down, toScreen);
    return std::max<short>(toScreen, 0);
}

short clamp_size(long wanted, short low, short high) {
    // The low limit is tested first and wins if the limits cross: 50 with limits 60 and 40 gives
    // 60, with limits 10 and 40 it gives 40.
    if (wanted < low) return low;
    return short(std::min<long>(wanted, high));
}

}  // namespace

Rect palette_grow_box(const palette* p) {
    const Rect port = port_of(p);
    return Rect{short(port.bottom - kSystemScrollBar), short(port.right - kSystemScrollBar), port.bottom, port.right};
}

void palette_grow_box_hit(palette* p, EventRecord* event) {
    if (!p || !event) return;
    score_card_object* section = nullptr;
    if (p->flags & kPaletteScoreCard) {
        const std::vector<score_card_object*> list = score_card_sections(p);
        // Only a lone section is resized along with the window's height; with several, section
        // stays null and the drag uses the whole palette's limits.
        if (list.size() == 1) section = list.front();
    }
    TrackPaletteResize(p, event->where, section, section != nullptr);
}

// Takes changes, not sizes, the vertical one first. A page with a nonzero number and a state keeps
// its own size, so the change goes there and the palette's own width and height stay as they were.
void resize_palette(palette* p, short dv, short dh) {
    if (!p) return;
    if (p->current_state_number != 0 && p->current_state) {
        p->current_state->width = short(p->current_state->width + dh);
        p->current_state->height = short(p->current_state->height + dv);
        if (p->window) SizeWindow(p->window, p->current_state->width, p->current_state->height, true);
    } else {
        p->width = short(p->width + dh);
        p->height = short(p->height + dv);
        if (p->flags & kPaletteScoreCard) p->collapsed_width = p->width;
        if (p->window) SizeWindow(p->window, p->width, p->height, false);
    }
    if (!p->window) return;
    SetPortWindowPort(p->window);
    // The port is read after SizeWindow, so the clip covers the new area, including any part just
    // added.
    const Rect all = port_of(p);
    ClipRect(&all);
}

void calculate_min_pal_rect(palette* p, Rect* r) {
    if (!p || !r) return;
    if (p->flags & kPaletteSectionLayout) {
        *r = Rect{0, 0, short(kSystemScrollBar + 16), short(kSystemScrollBar + 211)};
        return;
    }
    *r = Rect{0, 0, 0, 0};
    const bool sections = p->flags & kPaletteScoreCard;
    // The list is circular with p->objects as its head, so the walk ends on coming back to the
    // head. The rectangle starts at zero and only widens, so the origin is always inside it.
    for (TQueue* e = p->objects.next; e != &p->objects; e = e->next) {
        auto* o = static_cast<palette_obj*>(e);
        if (sections && o->type == kScrollBarType) continue;
        Rect outer = o->bounds;
        // A section counts with its base width, not its present one; otherwise a widened palette
        // could not be narrowed again.
        if (o->type == kTypeSection) outer.right = short(outer.left + kSectionWidth);
        r->top = std::min(r->top, outer.top), r->left = std::min(r->left, outer.left);
        r->bottom = std::max(r->bottom, outer.bottom), r->right = std::max(r->right, outer.right);
    }
    // Leaves a margin of 12: objects reaching bottom 100 and right 80 give 112 by 92.
    if (!sections) r->bottom = short(r->bottom + 12), r->right = short(r->right + 12);
}

void calculate_max_pal_rect(palette* p, Rect* r) {
    if (!p || !r) return;
    if (!(p->flags & kPaletteScoreCard)) {
        *r = Rect{0, 0, p->height, p->width};
        return;
    }
    short minimum = 0, total = 0, offset = 0, shown = 0;
    score_card_list_metrics(p, minimum, total, offset, shown);
    const short right = (p->flags & kPaletteSectionLayout) ? short(kSystemScrollBar + 270) : short(270);
    // Growth stops at the screen's edge or once the whole list shows, whichever is less. Height
    // 300, growth 200, total 450 and shown 280 give min(500, 470) = 470; the next line keeps the
    // result from falling below the present height.
    const long bottom = std::min<long>(long(p->height) + largest_growth(p), long(p->height) + total - shown);
    *r = Rect{0, 0, short(std::max<long>(bottom, p->height)), right};
}

void size_palette_to_fit_objects(palette* p) {
    if (!p) return;
    Rect minimum;
    calculate_min_pal_rect(p, &minimum);
    const Rect port = port_of(p);
    // Positive when the window is too small: a minimum height of 112 against a port of 100 gives
    // 12.
    const short dv = short((minimum.bottom - minimum.top) - (port.bottom - port.top));
    const short dh = short((minimum.right - minimum.left) - (port.right - port.left));
    if (dv || dh) resize_palette(p, dv, dh);
}

void TrackPaletteResize(palette* p, Point start, score_card_object* section, bool useLimits) {
    if (!p || !p->window || !(p->flags & kPaletteResizable)) return;
    const Rect port = port_of(p);
    const short W = short(port.right - port.left), H = short(port.bottom - port.top);
    short minW = 0, maxW = kLargest, minH = 0, maxH = kLargest;
    const bool sections = p->flags & kPaletteScoreCard;
    if (section) {
        Rect content;
        palette_get_content_rect(p, &content);
        const short growth = largest_growth(p);
        // The window's height with the section's content at its minimum: H 400, content 250 and
        // minimum 100 give 250.
        const short fixedPart = short(H - section->content_height + section->min_content_height);
        if (useLimits) {
            section->GetLimits(minW, maxW, minH, maxH);
            // W minus the content width is what surrounds the section, and it has to fit beside
            // the section's base width.
            minW = std::max<short>(minW, short(W - (content.right - content.left) + kSectionWidth));
            maxW = std::min<short>(maxW, kLargest);
            minH = std::max<short>(minH, fixedPart);
            maxH = std::min<short>(maxH, short(std::min<long>(long(H) + growth, kLargest)));
        } else {
            // Without limits the width is pinned and only the height can change.
            minW = maxW = W;
            minH = fixedPart;
            maxH = short(std::min<long>(long(H) + growth, kLargest));
        }
    } else {
        Rect low, high;
        calculate_min_pal_rect(p, &low);
        calculate_max_pal_rect(p, &high);
        minW = short(low.right - low.left), minH = short(low.bottom - low.top);
        // The maximum is raised to the minimum where needed, so the range is never empty.
        maxW = std::max<short>(short(high.right - high.left), minW);
        maxH = std::max<short>(short(high.bottom - high.top), minH);
    }
    GrafPtr windowPort = GetWindowPort(p->window);
    long wantedW = W, wantedH = H;
    short width = W, height = H;
    Point last = start;
    for (bool first = true;; first = false) {
        Point where{0, 0};
        MouseTrackingResult result = 0;
        const OSStatus err = TrackMouseLocation(windowPort, &where, &result);
        const bool released = err != noErr || result == kMouseTrackingMouseUp || result == kMouseTrackingUserCancelled;
        // A click that ends at once changes nothing. A release on a later pass still has its
        // position applied before the loop ends.
        if (released && first) break;
        // The wanted size follows the pointer unclamped, so that the edge comes back with it.
        wantedW += where.h - last.h;
        wantedH += where.v - last.v;
        last = where;
        // With W 200 and a maximum of 250, dragging 80 right wants 280 and gets 250; moving 20
        // back wants 260 and still gets 250.
        short w = clamp_size(wantedW, minW, maxW), h = clamp_size(wantedH, minH, maxH);
        if (w != width || h != height) {
            if (section) section->Constrain(w, h);
            // Constrain may have altered w and h, even back to the present size, so the
            // differences are taken and tested after it.
            const short dh = short(w - width), dv = short(h - height);
            if (dh || dv) {
                resize_palette(p, dv, dh);
                width = w, height = h;
                // The scroll bar is redone after the window has its new size and before the
                // sections are laid out.
                if (sections) score_card_redo_scroll_bar(p, true);
                if (section) {
                    section->OnParentResize(dh, dv);
                    score_card_synch(p, false, true);
                } else if (sections && dh) {
                    Rect content;
                    // With several sections only the width is passed on, as each one's gap to the
                    // content: content 260 and section 240 give 20.
                    palette_get_content_rect(p, &content);
                    for (score_card_object* s : score_card_sections(p))
                        s->OnParentResize(short((content.right - content.left) - (s->rect.right - s->rect.left)), 0);
                }
                draw_palette(p, nullptr, 0);
                SetPortWindowPort(p->window);
            }
        }
        if (released) break;
    }
}
