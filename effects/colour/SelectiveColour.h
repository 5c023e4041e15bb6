// Adjust Selected Colors, Color Mask and Color Select: the effects that act on the colours near
// a centre colour, weighted through the selection tables. While their dialogs are open a click
// into the document picks the centre colour (composited from every layer), which also becomes
// the current colour; no stroke starts.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"
#include "window/document/EventDelegate.h"

class picture;
struct Rect;

enum : short { kColorMaskToken = 109, kAdjustSelectedColorsToken = 111 };

// Adjust Selected Colors' parameters, kept while the program runs.
extern double selcc_hue, selcc_saturation, selcc_value;
extern double selcc_hfeather, selcc_hedge, selcc_sfeather, selcc_sedge, selcc_vfeather, selcc_vedge;
extern short selcc_using;
// Color Mask's and Color Select's.
extern double selcm_hfeather, selcm_hedge, selcm_sfeather, selcm_sedge, selcm_vfeather, selcm_vedge;
extern bool selcm_inverted;

// Picks the centre colour of Adjust Selected Colors with a click into the document.
class ColorCorrectEventDelegate : public IEventDelegate {
public:
    void doMouseDown(const DocEvent& event) override;
};

void do_selective_color_correction(short played_back);
// The pixel routine: each pixel blended from its colour to its adjusted colour by its weight.
void selcc_rect(picture* target, Rect* rect, short using_value, bool masked, bool preview);
void rec_adjust_selected_color();
bool proc_adjust_selected_color(short mode, session_channel* c, token_header* h, char** text, bool);

// Color Mask (a new channel) and Color Select (the selection) from the colours of the target.
void generate_selective_color_mask(short played_back, bool to_selection);
// False when the user stopped the rows.
bool selcm_rect(picture* target, Rect* rect, bool to_selection, bool preview);
void rec_color_mask(bool to_selection);
bool proc_color_mask(short mode, session_channel* c, token_header* h, char** text, bool flag);

// The centre colour under a click into the document, made the current colour; false outside
// the picture.
bool pick_centre_colour(const DocEvent& event, UInt32* centre);

// Their script handlers.
void install_selective_colour();
