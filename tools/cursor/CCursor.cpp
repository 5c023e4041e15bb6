/*
 * Keeps one cursor state for the program and connects the current tool to the document and edit
 * window code. A request goes through set_cursor, which has the tool erase its ghost, settles on a
 * colour image, a plain one or the arrow, and passes the result to the installed show procedure.
 * Push and pop save and replay requests on a stack. The two install functions fill service tables
 * with small functions that look up the current tool at each call, so a change of tool needs no
 * new installation.
 */
#include "tools/cursor/CCursor.h"
#include "tools/brush/ClonePointEditing.h"
#include "tools/wand/MagicWand.h"

#include "platform/resources/Resources.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"
#include "window/document/EditWindow.h"
#include "window/document/Zoom.h"
#include "window/objects/WindowObjects.h"

namespace Vexlo::Lumivar {

namespace {

bool has_resource(ResType type, int id) {
    Handle h = GetResource(type, ResID(id));
    if (h) ReleaseResource(h);
    return h != nullptr;
}

}  // namespace

CCursor* CCursor::set_default() {
    static CCursor instance;
    return &instance;
}

int CCursor::find_cursor(int id) {
    CCursor* m = set_default();
    if (id == kArrow) return kArrow;
    auto it = m->cursorCache.find(id);
    // A miss is cached as the arrow, so a second request for an id without an image costs no
    // resource lookup.
    if (it == m->cursorCache.end())
        it = m->cursorCache.emplace(id, has_resource('CURS', id) ? id : kArrow).first;
    return it->second;
}

bool CCursor::find_color_cursor(int id) {
    CCursor* m = set_default();
    if (m->colorCursorCache.count(id)) return true;
    if (!has_resource('crsr', id)) return false;
    m->colorCursorCache.emplace(id, 0);
    return true;
}

// While changes are suppressed nothing moves, not even the asked id, so current() still gives the
// earlier request. The ghost's own id skips the erase, since showing it must not remove the ghost.
void CCursor::set_cursor(int id, bool color, unsigned long* tint) {
    CCursor* m = set_default();
    if (m->suppressChange) return;
    if (id != kGhost)
        if (Tools::CTool* tool = Tools::CToolSelector::GetCurrentTool())
            tool->EraseGhost(LmvrEditArea::GetCurrent(), true);
    m->asked = id;
    // An id without a colour image falls through to the plain lookup: 200 with neither image
    // leaves asked at 200 and shown at -1.
    if (color && find_color_cursor(id)) {
        // A tint stays with the cached cursor until the next one.
        unsigned long& kept = m->colorCursorCache[id];
        if (tint) kept = *tint;
        m->shown = id;
        m->shownColor = true;
        m->shownTint = kept;
    } else {
        m->shown = find_cursor(id);
        m->shownColor = false;
        m->shownTint = 0;
    }
    if (m->show) m->show(m->shown, m->shownColor, m->shownTint);
}

void CCursor::push_cursor() {
    CCursor* m = set_default();
    // The asked id is kept, not the image shown, so the pop repeats the whole lookup.
    m->kept.push_back(Kept{m->asked, m->shownColor, m->shownTint});
}

void CCursor::pop_cursor() {
    CCursor* m = set_default();
    if (m->kept.empty()) {
        set_cursor(kArrow);
        return;
    }
    Kept k = m->kept.back();
    // The entry is copied out first because its tint is passed by address after the removal. It
    // leaves the stack even when set_cursor is suppressed, which keeps pushes and pops paired.
    m->kept.pop_back();
    set_cursor(k.id, k.color, &k.tint);
}

}  // namespace Vexlo::Lumivar

void install_tool_document_services(DocumentServices& s) {
    s.destroy_wand_info = Vexlo::Lumivar::Tools::destroy_wand_info;
    s.set_cursor = [](int id) { Vexlo::Lumivar::CCursor::set_cursor(id); };
    s.current_tool = [] { return Vexlo::Lumivar::Tools::CToolSelector::CurrentTool(); };
}

void install_tool_edit_window_services() {
    using Vexlo::Lumivar::CCursor;
    using Vexlo::Lumivar::Tools::CTool;
    using Vexlo::Lumivar::Tools::CToolSelector;
    // Being static, this helper can be used by the lambdas below without a capture, and only
    // captureless lambdas convert to the table's plain function pointers.
    static auto tool = [] { return CToolSelector::GetCurrentTool(); };
    EditWindowServices s;
    s.erase_ghost = [](LmvrEditArea* area) {
        if (CTool* t = tool()) t->EraseGhost(area, false);
    };
    s.erase_ghost_inval = [](LmvrEditArea* area) {
        if (CTool* t = tool()) t->EraseGhost(area, true);
    };
    s.draw_abortable = [] { return tool() && tool()->IsDrawAbortable(); };
    s.current_tool = [] { return CToolSelector::CurrentTool(); };
    s.tool_active = [] { return tool() && tool()->IsActive(); };
    s.tool_mouse_down = [](const DocEvent& e) {
        if (CTool* t = tool()) t->OnMouseDown(e);
    };
    s.tool_mouse_up = [](const DocEvent& e) {
        if (CTool* t = tool()) t->OnMouseUp(e);
    };
    s.tool_mouse_move = [](const DocEvent& e) {
        if (CTool* t = tool()) t->OnMouseMove(e);
    };
    s.tool_track_cursor = [](const DocEvent& e) {
        if (CTool* t = tool()) t->OnTrackCursor(e);
    };
    s.brush_holds_point = [] {
        return Vexlo::Lumivar::Tools::dragging_clone_source || Vexlo::Lumivar::Tools::dragging_clone_dest;
    };
    s.tool_stop_action = [] {
        if (CTool* t = tool()) t->StopAction();
    };
    s.enter_tool = [](short id) { return CToolSelector::Instance().EnterTool(id); };
    s.leave_tool = [] { CToolSelector::Instance().LeaveTool(); };
    s.set_cursor = [](int id) { CCursor::set_cursor(id); };
    s.set_color_cursor = [](int id, unsigned long tint) { CCursor::set_cursor(id, true, &tint); };
    // The space bar's magnifier (Option zooms out) and page rotation.
    s.mag_tool_hit = [](const DocEvent& e, bool zoomOut) { mag_tool_hit(e, !zoomOut); };
    s.rotate_page_hit = rotate_page_hit;
    install_edit_window_services(&s);
    set_tool_active_query(s.tool_active);
}
