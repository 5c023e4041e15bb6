/*
 * Runs a modal dialog during which the document still takes mouse strokes that place tesselation
 * sites. do_voronoi opens the subdivision, keeps the dialog's state on its own stack and publishes
 * it through g, then loops on ModalDialog until the dialog ends and applies the result to the
 * document. The filter keeps the cursor and the document window current between events, and the
 * delegate turns a press in the document into calls that add points. Both reach the open dialog
 * through g, which is null again once the dialog is disposed.
 */
#include "app/mosaic/TesselationDialog.h"

#include <cstdio>

#include "app/dialogs/Alerts.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/menus/WindowMenu.h"
#include "document/canvas/Canvas.h"
#include "effects/frame/EffectFrame.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/mosaic/Tesselation.h"
#include "framework/FrameworkServices.h"
#include "palettes/classic/LegacyPopup.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "tools/cursor/CCursor.h"
#include "tools/mosaic/MosaicStroke.h"
#include "tools/view/Annotations.h"
#include "window/dispatch/MainDispatcher.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"

namespace {

constexpr short kDialogId = 306, kKindsMenu = 15, kActionsMenu = 19;
enum : short { kDone = 1, kCount = 2, kKindLabel = 3, kKinds = 4, kActions = 5 };
constexpr short kPointerCursor = 2;

// Lives on do_voronoi's stack, so kind and action, whose addresses go to popup_install, stay valid
// until the pop-ups are terminated.
struct Open {
    DialogRef d = nullptr;
    canvas* doc = nullptr;
    LmvrEditArea* area = nullptr;
    short kind = 3, action = 1;
    popup_record* kinds = nullptr;
    popup_record* actions = nullptr;
    bool ended = false;
};
Open* g = nullptr;

void show_count() {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", long(vo_nodes));
    effect_set_item_text(g->d, kCount, text);
}

// Events other than null ones go back to ModalDialog untouched; the work is done on idle. When the
// modal_event service answers false, the filter sets ended and reports kDone, so ModalDialog
// returns and the loop in do_voronoi stops.
Boolean filter(DialogRef d, EventRecord* e, DialogItemIndex* hit) {
    if (e->what != nullEvent) return false;
    if (g->area) {
        WindowRef w = nullptr;
        if (FindWindow(e->where, &w) == inContent && w == g->area->GetWindow()) {
            if (annotate_space_down())
                Vexlo::Lumivar::CCursor::set_cursor(annotate_cursor(UInt32(e->modifiers)));
            else
                Vexlo::Lumivar::Framework::set_cursor(kPointerCursor);
        }
        modal_document_update(*e, d, g->area->GetWindow());
    }
    if (effect_services().modal_event && !effect_services().modal_event(e, d)) {
        g->ended = true;
        *hit = kDone;
        return true;
    }
    return false;
}

struct stroke {
    canvas* doc;
    bool pairs;
};

}  // namespace

DialogRef tesselation_dialog() { return g ? g->d : nullptr; }

void do_voronoi() {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    canvas* doc = area ? area->GetCanvas() : nullptr;
    // A non-null g means the dialog is already open, and a second call leaves without touching it.
    if (!doc || g || !effect_services().centered_dialog) return;
    Vexlo::Lumivar::Framework::set_cursor(-1);
    DialogRef d = effect_services().centered_dialog(kDialogId);
    if (!d) return;
    // A subdivision that can't be had ends the tool before anything changed.
    if (!tesselation_open(doc)) {
        DisposeDialog(d);
        stop_alert(kMosaicMemoryAlert);
        return;
    }
    VoronoiEventDelegate delegate;
    Open open;
    open.d = d, open.doc = doc, open.area = area;
    g = &open;
    SetPortDialogPort(d);
    if (effect_services().popup_install) {
        // The pop-up starts from the global mode; the loop writes a new choice back to
        // vo_local_mode.
        open.kind = vo_local_mode;
        open.kinds = static_cast<popup_record*>(
            effect_services().popup_install(d, kKinds, kKindLabel, kKindsMenu, &open.kind));
        open.actions = static_cast<popup_record*>(
            effect_services().popup_install(d, kActions, -1, kActionsMenu, &open.action));
    }
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, kDone);
    show_count();
    if (effect_services().modal_menus) effect_services().modal_menus(true);
    doing_tesselation = true;
    delegate.Init(area, d);
    area->Invalidate();
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(filter, &hit);
        if (hit == kDone || hit < 0 || open.ended || !GetDialogWindow(d)) break;
        if (hit == kKinds && open.kinds && popup_respond(open.kinds)) {
            vo_local_mode = open.kind;
            area->Invalidate();
        } else if (hit == kActions && open.actions && popup_respond(open.actions)) {
            tesselation_action(doc, open.action, nullptr);
            area->Invalidate();
            show_count();
            open.action = 0;
        }
    }
    // The pop-ups go before the dialog that holds them. g is cleared before the sites are applied,
    // so a mouse-down from then on finds it null and returns.
    if (effect_services().popup_terminate) effect_services().popup_terminate(d);
    DisposeDialog(d);
    g = nullptr;
    if (effect_services().modal_menus) effect_services().modal_menus(false);
    tesselation_apply(doc);
    menu_update();
    area->Invalidate();
}

void VoronoiEventDelegate::doMouseDown(const DocEvent& event) {
    if (!event.IsValid() || !g) return;
    // The space bar held: the view moves instead.
    if (annotate_view_click(event.GetArea(), event, GetDialog())) return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(event.GetWindow());
    Vexlo::Lumivar::Framework::set_cursor(kPointerCursor);
    // Command is read once at the press, so letting go of it mid-stroke doesn't change the mode. s
    // must outlive the tracking, since sink carries just its address.
    stroke s{event.GetCanvas(), (event.modifiers & cmdKey) != 0};
    MosaicStrokeSink sink;
    sink.context = &s;
    sink.first = [](void* c, SInt32 x, SInt32 y, SInt32) {
        auto* k = static_cast<stroke*>(c);
        delunay_first_point(k->doc, x, y, k->pairs);
    };
    sink.next = [](void* c, SInt32 x, SInt32 y, SInt32) {
        auto* k = static_cast<stroke*>(c);
        delunay_next_point(k->doc, x, y, k->pairs);
    };
    sink.end = [](void* c, int samples, SInt32 x, SInt32 y) {
        auto* k = static_cast<stroke*>(c);
        // With 0 or 1 samples the end position is used as a first point; from 2 on the end adds
        // nothing.
        if (samples < 2) delunay_first_point(k->doc, x, y, k->pairs);
    };
    track_mosaic_stroke(event.GetCanvas(), event.winPoint, event.when, sink);
    event.GetArea()->Invalidate();
    show_count();
    SetPort(saved);
}
