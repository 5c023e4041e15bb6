#include "tools/cursor/CCursor.h"

#include "platform/resources/Resources.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/EditArea.h"
#include "window/document/EditWindow.h"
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

void CCursor::set_cursor(int id, bool color, unsigned long* tint) {
    CCursor* m = set_default();
    if (m->suppressChange) return;
    if (id != kGhost)
        if (Tools::CTool* tool = Tools::CToolSelector::GetCurrentTool())
            tool->EraseGhost(LmvrEditArea::GetCurrent(), true);
    m->asked = id;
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

}  // namespace Vexlo::Lumivar

void install_tool_document_services(DocumentServices& s) {
    s.set_cursor = [](int id) { Vexlo::Lumivar::CCursor::set_cursor(id); };
    s.current_tool = [] { return Vexlo::Lumivar::Tools::CToolSelector::CurrentTool(); };
}

void install_tool_edit_window_services() {
    using Vexlo::Lumivar::Tools::CToolSelector;
    EditWindowServices s;
    s.erase_ghost = [](LmvrEditArea* area) {
        if (auto* tool = CToolSelector::GetCurrentTool()) tool->EraseGhost(area, false);
    };
    s.draw_abortable = [] {
        auto* tool = CToolSelector::GetCurrentTool();
        return tool && tool->IsDrawAbortable();
    };
    install_edit_window_services(&s);
    set_tool_active_query([] {
        auto* tool = CToolSelector::GetCurrentTool();
        return tool && tool->IsActive();
    });
}
