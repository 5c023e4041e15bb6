/*
 * Makes liquid-ink layers and sets the current one's threshold and amount, both directly and as
 * script commands. do_new_liquid_ink_layer creates the layer, selects it, shows it and then
 * records it; set_liquid_ink_options changes the values and renders the layer again, and leaves
 * recording to rec_liquid_ink_options. Options travel as two floats that write_options and
 * read_options keep in the same order. Both commands act on canvas::main_buffer and do nothing
 * without it.
 */
#include "brushes/wet/LiquidInkCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brushes/wet/LiquidInkLayer.h"
#include "brushes/wet/WaterColorCommands.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoServices.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

// The text parser, the token reader and the setter share these limits, so a value that one of them
// takes passes the others.
constexpr float kLowestThreshold = -0.5f, kHighestThreshold = 2.0f;
constexpr float kHighestAmount = 10.0f;
// Eight bytes of header and two floats.
constexpr SInt32 kOptionsLength = 16;

// A NaN fails the first comparison and comes out as the low limit.
float held(float v, float low, float high) { return v >= low ? (v <= high ? v : high) : low; }

void write_options(const token_writer& w, float threshold, float amount) {
    w.header(kLiquidInkOptionsToken, kOptionsLength);
    w.put(&threshold, 4, kElementLongs);
    w.put(&amount, 4, kElementLongs);
}

bool read_options(session_channel* c, const token_header* h, float& threshold, float& amount) {
    // Both floats have to be present before either is read; on any false the two outputs may hold
    // unchecked values.
    if (!token_has_data(h, kOptionsLength - 8)) return false;
    if (session_get_bytes(c, reinterpret_cast<char*>(&threshold), 4, kElementLongs) != 0 ||
        session_get_bytes(c, reinterpret_cast<char*>(&amount), 4, kElementLongs) != 0)
        return false;
    // A hostile token may carry any bits: what is not a number, or lies outside the sliders'
    // ranges, is refused.
    return std::isfinite(threshold) && std::isfinite(amount) && threshold >= kLowestThreshold &&
           threshold <= kHighestThreshold && amount >= 0 && amount <= kHighestAmount;
}

}  // namespace

// Returns 0, with nothing selected or recorded, when there is no document or the layer cannot be
// made.
short do_new_liquid_ink_layer(bool fromCommand, bool b) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return 0;
    // Create puts the layer into the document and opens its undo, but ignores b. On a
    // brush_lab_canvas it may hand back the layer already there, and the steps below then run for
    // that one.
    liquid_ink_layer* l = liquid_ink_layer::Create(doc, b);
    if (!l) return 0;
    if (document_services().init_flo_list) document_services().init_flo_list();
    // The items the iterator gives are deselected first; done after the new layer is marked, this
    // would clear its mark as well.
    CruiserIterator it(&doc->children, true, true);
    while (cruiser* item = it.next_item()) item->selected = 0;
    l->selected = 1;
    set_active_cruiser(l);
    // The layer list and its controls show the new layer, current, as soon as it exists.
    if (document_services().layers_reselected) document_services().layers_reselected();
    Rect area = l->bounds;
    inval_picture_rect(doc, &area);
    doc->changed = true;
    if (undo_services().menu_update) undo_services().menu_update();
    rec_token(kNewLiquidInkLayerToken);
    // Made by the Layers command or a script, the layer's selection is recorded as well, after
    // the layer (played before it, it would name a layer not made yet); a stroke that makes one
    // for itself (fromCommand) records none, its replay making it again.
    if (!fromCommand && document_services().record_layer_selection) document_services().record_layer_selection();
    return 1;
}

// Changes the current layer and renders it, but records nothing, so playing a token does not write
// another.
void set_liquid_ink_options(float threshold, float amount) {
    canvas* doc = canvas::main_buffer;
    // The kind is tested as well as the type: a liquid-ink layer posing as a picture has another
    // kind for that time and is left alone.
    if (!doc || !doc->floating_picture || doc->floating_picture->kind != kCruiserLiquidInk) return;
    auto* l = dynamic_cast<liquid_ink_layer*>(doc->floating_picture);
    if (!l) return;
    l->threshold() = held(threshold, kLowestThreshold, kHighestThreshold);
    l->amount() = held(amount, 0, kHighestAmount);
    // Both values affect the whole layer, so all of it is rendered before its area is marked for
    // redrawing; the other order would allow stale pixels to be shown.
    l->m2d_draw_R(nullptr);
    Rect area = l->bounds;
    inval_picture_rect(doc, &area);
}

// Writes the values as they are given. A token outside the limits is refused by read_options when
// played, so the values have to be within them already.
void rec_liquid_ink_options(float threshold, float amount) {
    write_options(token_writer{nullptr}, threshold, amount);
}

bool proc_create_new_liquid_ink_layer(short mode, session_channel* channel, token_header*,
                                      char** text, bool) {
    // False for fromCommand makes the action record the layer's selection after the layer itself.
    return keyword_script_command(
        mode, channel, text, "create_new_liquid_ink_layer", kNewLiquidInkLayerToken,
        [] { do_new_liquid_ink_layer(false, false); }, proc_create_new_liquid_ink_layer);
}

bool proc_liquid_ink_options(short mode, session_channel* channel, token_header* header,
                             char** text, bool) {
    float threshold = 0, amount = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("liquid_ink_options", proc_liquid_ink_options);
            register_token(kLiquidInkOptionsToken, proc_liquid_ink_options, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            double t = 0, a = 0;
            // Parsed as doubles and then narrowed. The limits -0.5, 0, 2 and 10 are exact in
            // float, so rounding cannot push an accepted value past them.
            if (!text || !kw_real_in(text, "threshold", &t, kLowestThreshold, kHighestThreshold) ||
                !kw_real_in(text, "amount", &a, 0, kHighestAmount) || !assure_eol(text))
                return false;
            write_options(token_writer{channel}, float(t), float(a));
            return true;
        }
        case kScriptTokenToText: {
            if (!read_options(channel, header, threshold, amount)) return false;
            char line[96];
            std::snprintf(line, sizeof line, "liquid_ink_options threshold %s amount %s\n",
                          float_text(held(threshold, kLowestThreshold, kHighestThreshold)).c_str(),
                          float_text(held(amount, 0, kHighestAmount)).c_str());
            script_output(line);
            return true;
        }
        case kScriptPlay:
            // The setter would hold stray values to the limits, but a faulty token is refused here
            // instead, and the layer keeps what it had.
            if (!read_options(channel, header, threshold, amount)) return false;
            set_liquid_ink_options(threshold, amount);
            return true;
        // Modes without a case, listing the elements among them, succeed without doing anything.
        default:
            return true;
    }
}

void install_liquid_ink_scripts() {
    // Static, so that the table outlasts this call; the count passed on has to match it.
    static const script_handler handlers[] = {proc_create_new_liquid_ink_layer,
                                              proc_liquid_ink_options};
    add_script_handlers(handlers, 2);
}
