// The handlers of OperationCommands.inc: each checks what it needs and calls its operation.
#include "commands/handlers/CommandHandlers.h"
#include "commands/handlers/HandlerNeeds.h"
#include "commands/handlers/HandlerSupport.h"
#include "commands/handlers/IrregularCommands.h"
#include "commands/handlers/LastEffect.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/DocumentKeys.h"

using namespace handlers;
using Vexlo::Lumivar::Tools::CToolSelector;

namespace {

// What goes with a tool change. FontMenuFirst runs before the tool is selected, the other steps
// after it, and Nothing adds no step.
enum class AfterTool { Nothing, FontMenuFirst, FreehandBrush, StraightBrush, DrawStyleReset };

// Unmet needs end the call before anything changes, so neither the tool nor the draw style is
// touched.
void set_tool_and_style(const CMDParams& p, short tool, unsigned needs, AfterTool then) {
    if (!has_needs(p, needs)) return;
    if (then == AfterTool::FontMenuFirst) call_operation("stuff_font_menu");
    select_tool(tool);
    switch (then) {
        case AfterTool::FreehandBrush:
            call_operation("external_set_draw_style_brush", false);
            break;
        case AfterTool::StraightBrush:
            call_operation("external_set_draw_style_brush", true);
            // Without an edit area this step is skipped, but the tool and the straight style stay
            // set.
            if (LmvrEditArea* area = edit_area()) call_operation("remove_segment_origin", area);
            break;
        case AfterTool::DrawStyleReset:
            // The property bar's draw-style control shows the freehand style again.
            call_operation("external_set_draw_style_brush", false);
            // The value is read back after the style call above, so the control gets the style now
            // in force; 0 is the fallback answer.
            update_short_dispatcher(42, query_operation("get_draw_style_brush_value", short(0)), false);
            break;
        // FontMenuFirst also lands here, its work having been done before select_tool.
        default:
            break;
    }
}

// With ask set, only an answer of 1 goes on to the operation. The fallback answer is 0, so an
// alert that cannot be shown counts as a refusal.
void default_library(const char* operation, bool ask) {
    if (ask && query_operation("caution_alert", short(0), short(322)) != 1) return;
    call_operation(operation);
}

}  // namespace

#define TOOL(handler, tool, needs, then) \
    void handler(const CMDParams& p) { set_tool_and_style(p, tool, needs, AfterTool::then); }
#define TRANSFORM_MODE(handler, mode) \
    void handler(const CMDParams&) { SetTransformMode(mode); }
// The cast matters: the argument types make up the operation's type, and the table below looks for
// void (*)(short), not void (*)(int).
#define SCORE_CARD(handler, index) \
    void handler(const CMDParams&) { call_operation("ToggleScoreCard", short(index)); }
#define LAUNCH_PALETTE(handler, index) \
    void handler(const CMDParams&) { call_operation("ShowHideScoreCardByIndex", short(index), true, true); }
#define PREFERENCE_PAGE(handler, page, needs) \
    void handler(const CMDParams& p) { \
        if (has_needs(p, needs)) call_operation("activate_prefs_dialog", short(page)); \
    }
#define MOVIE_MENU(handler, item) \
    void handler(const CMDParams&) { call_operation("process_movie_menu", short(item)); }
#define ARROW_KEYS(handler, dx, dy, move) \
    void handler(const CMDParams& p) { nudge_selection(p.key_event, dx, dy, move); }
#define OPACITY(handler, percent) \
    void handler(const CMDParams&) { SetOpacityTo(percent); }
#define DEFAULT_LIBRARY(handler, operation, ask) \
    void handler(const CMDParams&) { default_library(operation, ask); }
#define EMPTY(handler) \
    void handler(const CMDParams&) {}
// The arguments are evaluated only once the needs are met, so they may rely on what has_needs
// checked. __VA_OPT__ drops the comma when there are none.
#define OPERATION(handler, needs, operation, ...) \
    void handler([[maybe_unused]] const CMDParams& p) { \
        if (has_needs(p, needs)) call_operation(operation __VA_OPT__(, ) __VA_ARGS__); \
    }
// The command is remembered only after its needs are met and the call has returned. With A last,
// running B leaves B last and A second; running B again changes neither slot.
#define EFFECT(handler, command, needs, operation, ...) \
    void handler([[maybe_unused]] const CMDParams& p) { \
        if (!has_needs(p, needs)) return; \
        call_operation(operation __VA_OPT__(, ) __VA_ARGS__); \
        set_last_effect(command); \
    }
#include "commands/handlers/OperationCommands.inc"
#undef TOOL
#undef TRANSFORM_MODE
#undef SCORE_CARD
#undef LAUNCH_PALETTE
#undef PREFERENCE_PAGE
#undef MOVIE_MENU
#undef ARROW_KEYS
#undef OPACITY
#undef DEFAULT_LIBRARY
#undef EMPTY
#undef OPERATION
#undef EFFECT

namespace {

// The type of call_operation(name, args...), never called: F = void (*)(A...).
template <typename... A>
auto operation_type(A...) -> void (*)(A...) {
    // Only the return type is used, through decltype. Arguments (short(3), true) give void
    // (*)(short, bool); by-value parameters turn a string literal into const char*.
    return nullptr;
}

template <typename F>
bool has(const char* operation) {
    return operation_installed<F>(operation);
}

// Tools, transform modes, nudges and opacity steps are this subsystem's own work.
#define TOOL(handler, tool, needs, then)
// Empty expansions leave these handlers without a row in the table.
#define TRANSFORM_MODE(handler, mode)
#define ARROW_KEYS(handler, dx, dy, move)
#define OPACITY(handler, percent)
#define SCORE_CARD(handler, index) {handler, [] { return has<void (*)(short)>("ToggleScoreCard"); }},
#define LAUNCH_PALETTE(handler, index) \
    {handler, [] { return has<void (*)(short, bool, bool)>("ShowHideScoreCardByIndex"); }},
// A page is there when the dialog is, unless the dialog tells which of its pages are built.
#define PREFERENCE_PAGE(handler, page, needs) \
    {handler, [] { \
         return has<void (*)(short)>("activate_prefs_dialog") && \
                query_operation("prefs_page_built", true, short(page)); \
     }},
#define MOVIE_MENU(handler, item) {handler, [] { return has<void (*)(short)>("process_movie_menu"); }},
// Only the operation itself is looked up; whether the alert is installed does not count.
#define DEFAULT_LIBRARY(handler, operation, ask) {handler, [] { return has<void (*)()>(operation); }},
// An empty handler has no operation behind it, so its answer is fixed at false.
#define EMPTY(handler) {handler, [] { return false; }},
// A handler's arguments may read its parameters: only their types are taken here.
#define OPERATION(handler, needs, operation, ...) \
    {handler, [] { \
         [[maybe_unused]] const CMDParams p{}; \
         return has<decltype(operation_type(__VA_ARGS__))>(operation); \
     }},
// The command name plays no part in the lookup, so an effect gets the same row as a plain
// operation.
#define EFFECT(handler, command, needs, operation, ...) OPERATION(handler, needs, operation, __VA_ARGS__)
// The same list is expanded a second time, now into rows. A new kind of entry in it needs a macro
// in both sets, with matching argument types.
const HandlerNeed kOperationNeeds[] = {
#include "commands/handlers/OperationCommands.inc"
};

}  // namespace

std::span<const HandlerNeed> operation_handler_needs() { return kOperationNeeds; }
