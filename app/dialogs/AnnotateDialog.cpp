#include "app/dialogs/AnnotateDialog.h"

#include "app/dialogs/DialogPlacement.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "platform/events/Events.h"
#include "platform/qd/Cursors.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "tools/cursor/CCursor.h"
#include "window/dispatch/MainDispatcher.h"
#include "platform/qd/QDRegions.h"
#include "tools/view/Annotations.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"
#include "window/document/EditWindow.h"

namespace {

constexpr short kDialog = 119, kDone = 1;
constexpr char kBackspace = 8, kDelete = 127;

LmvrEditArea* g_area = nullptr;
AnnotateEventDelegate* g_delegate = nullptr;
unsigned g_presses_seen = 0;

// A press in the document goes to the delegate, unless the edit area has already handed it
// over (it then posts the press for this filter to see). Delete removes the selected annotation.
Boolean annotate_filter(DialogRef d, EventRecord* e, DialogItemIndex* item) {
    if (e->what == keyDown || e->what == autoKey) {
        const char c = char(e->message & charCodeMask);
        if ((c == kBackspace || c == kDelete) && delete_selected_annotation(g_area)) {
            *item = 0;
            return true;
        }
        return false;
    }
    // Over the document the cursor tells what a click does: the space bar's hand or zoom. The
    // document is redrawn where it waits for it (an annotation just made), as the dialog's own
    // loop leaves other windows' updates alone.
    if (e->what == nullEvent) {
        canvas* doc = g_area ? g_area->GetCanvas() : nullptr;
        if (!doc || !doc->window) return false;
        WindowRef w = nullptr;
        if (FindWindow(e->where, &w) == inContent && w == doc->window)
            Vexlo::Lumivar::CCursor::set_cursor(annotate_cursor(UInt32(e->modifiers)));
        modal_document_update(*e, d, doc->window);
        return false;
    }
    if (e->what == mouseDown) {
        WindowRef w = nullptr;
        FindWindow(e->where, &w);
        if (w != GetDialogWindow(d)) {
            canvas* doc = g_area ? g_area->GetCanvas() : nullptr;
            if (g_delegate && doc && w == doc->window && g_delegate->presses() == g_presses_seen)
                g_delegate->doMouseDown(DocEvent(*e, false, true));
            g_presses_seen = g_delegate ? g_delegate->presses() : 0;
            *item = 0;
            return true;
        }
    }
    return false;
}

}  // namespace

void do_annotation() {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (!area || !area->GetCanvas()) return;
    DialogRef d = GetCenterDialogNoShow(kDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return;
    InitCursor();
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, kDone);
    modal_menu_state(true);
    bool changed = false;
    annotation_selection = {};
    g_area = area;
    {
        AnnotateEventDelegate delegate;
        delegate.Init(area, d, &changed);
        g_delegate = &delegate;
        g_presses_seen = 0;
        for (;;) {
            DialogItemIndex hit = 0;
            ModalDialog(annotate_filter, &hit);
            // A dialog the answerer cancels ends as well; a press the filter took (item 0)
            // leaves it open for the next one.
            const DialogItemIndex cancel = GetDialogCancelItem(d);
            if (hit == kDone || (cancel > 0 && hit == cancel) || hit < 0) break;
            if (!GetDialogWindow(d)) break;
        }
    }
    g_area = nullptr;
    g_delegate = nullptr;
    DisposeDialog(d);
    modal_menu_state(false);
    canvas* doc = area->GetCanvas();
    if (changed && doc) doc->changed = true;
    if (Annotation* a = annotation_selection.get()) area->InvalidateWindow(annotation_rect(*area, annotation_selection.owner, *a));
    annotation_selection = {};
}
