#include "BrushLab/commands/BrushLabCommands.h"

#include "commands/menus/MenuItems.h"
#include "commands/table/CommandTable.h"

namespace Vexlo::Lumivar::BrushLab {

CanvasBackground& canvas_background() {
    static CanvasBackground background = CanvasBackground::kNone;
    return background;
}

void CMDCanvasNone(const CMDParams&) { canvas_background() = CanvasBackground::kNone; }
void CMDCanvasColor(const CMDParams&) { canvas_background() = CanvasBackground::kColor; }
void CMDCanvasCheckeredBox(const CMDParams&) { canvas_background() = CanvasBackground::kCheckerboard; }
void CMDCanvasPattern(const CMDParams&) { canvas_background() = CanvasBackground::kPattern; }
void CMDCanvasSelectColor(const CMDParams&) {}
void CMDSetBrushLabBackgroundImage(const CMDParams&) { canvas_background() = CanvasBackground::kImage; }

namespace {

void check_background(const CMDUpdateParams& p, CanvasBackground shown) {
    CMDGenericUpdate(p);
    update_item_checked(p, canvas_background() == shown);
}

}  // namespace

void CMDCanvasNoneUpdate(const CMDUpdateParams& p) { check_background(p, CanvasBackground::kNone); }
void CMDCanvasColorUpdate(const CMDUpdateParams& p) { check_background(p, CanvasBackground::kColor); }
void CMDCanvasCheckeredBoxUpdate(const CMDUpdateParams& p) {
    check_background(p, CanvasBackground::kCheckerboard);
}
void CMDCanvasPatternUpdate(const CMDUpdateParams& p) { check_background(p, CanvasBackground::kPattern); }
void CMDSetBrushLabBackgroundImageUpdate(const CMDUpdateParams& p) {
    check_background(p, CanvasBackground::kImage);
}

}  // namespace Vexlo::Lumivar::BrushLab

namespace B = Vexlo::Lumivar::BrushLab;

const CommandHook kBrushLabCommandHooks[] = {
    {"CMDCanvasNone", B::CMDCanvasNone, nullptr},
    {"CMDCanvasColor", B::CMDCanvasColor, nullptr},
    {"CMDCanvasCheckeredBox", B::CMDCanvasCheckeredBox, nullptr},
    {"CMDCanvasPattern", B::CMDCanvasPattern, nullptr},
    {"CMDCanvasSelectColor", B::CMDCanvasSelectColor, nullptr},
    {"CMDSetBrushLabBackgroundImage", B::CMDSetBrushLabBackgroundImage, nullptr},
    {"CMDCanvasNoneUpdate", nullptr, B::CMDCanvasNoneUpdate},
    {"CMDCanvasColorUpdate", nullptr, B::CMDCanvasColorUpdate},
    {"CMDCanvasCheckeredBoxUpdate", nullptr, B::CMDCanvasCheckeredBoxUpdate},
    {"CMDCanvasPatternUpdate", nullptr, B::CMDCanvasPatternUpdate},
    {"CMDSetBrushLabBackgroundImageUpdate", nullptr, B::CMDSetBrushLabBackgroundImageUpdate},
};
const size_t kBrushLabCommandHookCount = sizeof kBrushLabCommandHooks / sizeof kBrushLabCommandHooks[0];
