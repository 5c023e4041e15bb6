// Auto Select and Auto Mask: a property of the image (paper grain, difference from the clone
// source, the clone source's selection, luminance, the clone source's luminance, distance from
// the current colour), inverted or not, made into the document's selection, a new channel, or
// the selected channel, layer mask or layer transparency. Undoable and recorded as
// "generate_selection" and "generate_mask".
#pragma once

#include "platform/core/MacTypes.h"

class picture;
struct session_channel;
struct token_header;

constexpr short kGenerateToken = 104;
enum : SInt16 {
    kGenerateGrain = 1,
    kGenerateCloneDifference = 2,
    kGenerateCloneSelection = 3,
    kGenerateLuminance = 4,
    kGenerateCloneLuminance = 5,
    kGenerateColourDistance = 6,
};

extern SInt16 gf_using;
extern bool gf_inverted;
extern bool gf_use_mask;

// What the commands ask of the interface above them; unset entries answer "none".
struct GenerateServices {
    // The dialog (Auto Select when selection): true on OK with gf_using and gf_inverted set,
    // false on Cancel with both as they were.
    bool (*dialog)(bool selection) = nullptr;
    bool (*clone_exists)() = nullptr;
    // The clone source has rendered selection paths or a pixel selection.
    bool (*clone_has_selection)() = nullptr;
    // The clone source's pixel through the clone mapping at a document position.
    UInt32 (*clone_pixel)(short v, short h) = nullptr;
    // The current paper's grain (0..255) at a document position.
    UInt8 (*grain)(short v, short h) = nullptr;
    UInt32 (*current_colour)() = nullptr;
    void (*stop_alert)(short number) = nullptr;
    void (*menu_update)() = nullptr;
};
void install_generate_services(const GenerateServices* services);  // null clears

// Properties that need a clone source (or one with a selection) fall back to luminance.
void gf_check_source();
// The property's value (0..255) of pixel P at document position (v, h).
UInt8 gf_value(UInt32 pixel, short v, short h, UInt32 colour);
// Computes and stores the property over rect of p (p's coordinates).
void gf_rect(picture* p, const Rect& rect, bool selection_mode);
void do_generate_selection(short played_back);
void do_generate_mask(short played_back);

void rec_generate_mask(bool selection_mode, SInt16 source, bool inverted);
bool proc_generate_mask(short mode, session_channel* c, token_header* h, char** text, bool alt);
void install_generate_mask();
