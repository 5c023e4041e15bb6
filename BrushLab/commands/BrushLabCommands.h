// The Brush Creator's canvas commands: what its scratch pad shows behind the strokes (white, a
// colour, a checkerboard, the current pattern or another document scaled to fit), and the
// Brush Creator's own colour offered when choosing one.
#pragma once

#include <cstddef>
#include <vector>

#include "commands/table/CommandParams.h"
#include "platform/core/MacTypes.h"
#include "platform/ui/MacWindows.h"

class canvas;
class picture;

namespace Vexlo::Lumivar::BrushLab {

enum class CanvasBackground : short { kNone = 1, kColor, kCheckerboard, kPattern, kImage };
CanvasBackground& canvas_background();

// The command numbers, which are also the codes the background road takes; any other code
// refills with the current settings (the Clear button uses -1).
enum : short {
    kBLCheckerboard = 40,
    kBLColor = 41,
    kBLNone = 42,
    kBLPattern = 43,
    kBLSelectColor = 44,
};
constexpr UInt32 kBLCheckerA = 0xFFE6E6E6, kBLCheckerB = 0xFFCCCCCC;
constexpr short kBLCheckerCell = 11;

// The fill source handed on: 0 the colour, 2 the current pattern.
constexpr short kBLFillColor = 0, kBLFillPattern = 2;

struct BackgroundState {
    CanvasBackground kind = CanvasBackground::kNone;
    UInt32 color = 0xFFFFFFFF;
    short fillWith = kBLFillColor;
    short imageItem = 0;           // 1-based item of the background-image submenu; 0 none
    WindowRef imageDocument = nullptr;
    // The document windows of the background-image submenu, in its items' order.
    std::vector<WindowRef> imageWindows;
};
BackgroundState& background_state();
void SetBLUserColor(UInt32 rgb);
UInt32 GetBLUserColor();

// What the background road needs of the program above: the colour picker, the current
// pattern's fill and the redraw of a document. Unset entries: no picker (cancelled), no
// pattern (the colour is used), no redraw.
struct BackgroundServices {
    bool (*choose_color)(UInt32 start, UInt32& result, const unsigned char* prompt) = nullptr;
    bool (*fill_with_pattern)(canvas* doc) = nullptr;
    canvas* (*document_of)(WindowRef window) = nullptr;
    void (*redraw)(canvas* doc) = nullptr;
    // Before a refill: the pad's floating layers dropped onto it, its wet paint offered to be
    // dried, and the impasto cleared when it is the current document.
    void (*settle)(canvas* doc) = nullptr;
};
void install_background_services(const BackgroundServices* services);  // null clears

void BrushLabCanvasMenu(short code, canvas* doc);
void set_brushlab_fill(canvas* doc, short fillWith, CanvasBackground kind);
// The document of the background-image submenu's item (1-based) made the pad's background; an
// item whose document has closed since the menu was built changes nothing. Without a pad the
// choice is only recorded.
void SetBrushLabBackgroundImage(short item, canvas* doc);
// Nearest-neighbour copy of the window's document, composited, into plane of target.
void fill_with_document(picture* target, short plane, WindowRef window);

void CMDCanvasNone(const CMDParams& params);
void CMDCanvasColor(const CMDParams& params);
void CMDCanvasCheckeredBox(const CMDParams& params);
void CMDCanvasPattern(const CMDParams& params);
void CMDCanvasSelectColor(const CMDParams& params);
void CMDSetBrushLabBackgroundImage(const CMDParams& params);

void CMDCanvasNoneUpdate(const CMDUpdateParams& params);
void CMDCanvasColorUpdate(const CMDUpdateParams& params);
void CMDCanvasCheckeredBoxUpdate(const CMDUpdateParams& params);
void CMDCanvasPatternUpdate(const CMDUpdateParams& params);
void CMDSetBrushLabBackgroundImageUpdate(const CMDUpdateParams& params);

}  // namespace Vexlo::Lumivar::BrushLab

extern const CommandHook kBrushLabCommandHooks[];
extern const size_t kBrushLabCommandHookCount;
