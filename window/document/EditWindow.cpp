#include "window/document/EditWindow.h"

#include "document/view/DrawPicture.h"
#include "platform/qd/QDRegions.h"
#include "window/document/EditArea.h"

namespace {
EditWindowServices g_services;
}

void install_edit_window_services(const EditWindowServices* services) {
    g_services = services ? *services : EditWindowServices{};
}

const EditWindowServices& edit_window_services() { return g_services; }

bool update_canvas(LmvrEditArea& area) {
    if (area.IsCurrent() && g_services.erase_ghost) g_services.erase_ghost(&area);
    area.draw_gray_area();
    canvas* c = area.GetCanvas();
    if (g_services.draw_abortable && g_services.draw_abortable()) {
        RgnHandle missed = NewRgn();
        const bool interrupted = draw_picture(c, nullptr, missed);
        if (interrupted) InvalWindowRgn(area.GetWindow(), missed);
        DisposeRgn(missed);
        if (interrupted) return false;
    } else {
        draw_picture(c, nullptr, nullptr);
    }
    area.DrawExtras();
    return true;
}
