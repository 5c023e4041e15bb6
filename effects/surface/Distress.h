// Distress: the picture turned into a rough black-and-white print. Its luminance is edge-
// enhanced by a high-pass (unless the amount is 0), smoothed, roughened with the paper grain or
// the clone source, and cut at a threshold into anti-aliased black and white. A layer keeps its
// own mask bytes.
#pragma once

#include "scripts/registry/ScriptRegistry.h"

class picture;
struct Rect;

enum : short { kDistressToken = 305, kDistressDialog = 532, kDistressMenu = 530 };

// The parameters, kept while the program runs.
extern float edge_size, edge_amount, smoothing, variance, threshold;
extern short di_using;  // 1 the paper grain, 2 the clone source, others no texture

void do_distress(short played_back);
// The pixel routine over rect of the target (into the dialog's preview with preview).
void distress_rect(picture* target, const Rect* rect, bool masked, bool preview);
void rec_distress();
bool proc_distress(short mode, session_channel* c, token_header* h, char** text, bool);
void install_distress();
