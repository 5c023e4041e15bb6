// The Feather Selection and Feather Mask commands: the document's selection, the current
// layer's transparency or the selected channel or layer mask softened over a radius, with undo
// and the "feather_selection" and "feather_mask" script commands.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;
struct mask_entry;
struct session_channel;
struct token_header;

// The radius of the commands (16.16 pixels), kept between uses.
extern Fixed feather_amount;
// The dialog that asks for the radius (false: cancelled); installed by the interface.
extern bool (*get_feather_mask)(Fixed* radius, bool selection);

// The selected entry's channel or layer mask blurred around r (document coordinates, mapped
// into the mask's own plane); r becomes what may have changed there. Other entries: nothing.
void feather_user_mask(canvas* c, Rect* r, Fixed radius);
void feather_mask(bool played_back, bool selection);
void feather_this_mask(mask_entry* entry, bool played_back, bool selection);
void rec_feather_mask(bool selection);
// Undo saves and restores the selected channel or layer mask of records that save a mask.
void install_channel_undo_services();
bool proc_feather_mask(short mode, session_channel* c, token_header* h, char** text, bool alt);

constexpr short kFeatherToken = 112;
// The dialog refuses radii above this (stop alert 403); scripts go to 127.
constexpr double kLargestDialogFeather = 50.0, kLargestScriptFeather = 127.0;
constexpr short kFeatherTooLargeAlert = 403;
