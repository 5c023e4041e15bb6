// Zoom Blur: every pixel streaked toward or away from a centre point, as if the camera zoomed
// during the exposure. Each pixel averages 2 to 120 bilinear samples along its streak; on a
// layer with transparency the samples are weighted by their opacity and the layer grows where
// the streaks reach past it. While the dialog is open a click in the document moves the centre.
// Main thread only.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"
#include "window/document/EventDelegate.h"

class picture;

enum : short { kZoomBlurToken = 258 };
constexpr SInt32 kZoomCentreUnset = 0x7FFFFFFF;

// The settings, kept while the program runs.
extern double zoomblur_amount;  // 0 ... 1, 0.1
extern bool zoomblur_zoom_in;   // false
extern SInt32 zoomblur_cen[2];  // 16.16 document coordinates (x, y); unset at first

// The streak's start and end scales (16.16) for an amount and direction.
void zoomblur_scales(double amount, bool zoom_in, long* s0, long* s1);
// out0 and out1: centre + (p - centre) scaled by s0 and s1, per axis, truncated toward zero.
void compute_wing_points(long x, long y, const long* centre, long s0, long s1, long* out0, long* out1);
// The number of samples along a streak from p0 to p1 (16.16), 2 ... 120.
int zoomblur_samples(const long* p0, const long* p1);
// How far (whole pixels, never below 0) the streaks of rect reach past it: top, left, bottom,
// right. Zoom in at full amount reaches the whole picture.
void zoomblur_outsets(const Rect& rect, double amount, bool zoom_in, const SInt32* centre, short* outsets);

// The pixel work over work of p (its own coordinates); content is the area before growing.
bool zoomblur_rect(picture* p, Rect* work, Rect* content, bool masked, bool preview);

// While the dialog is open a press in the document puts the centre there.
class ZoomBlurEventDelegate : public IEventDelegate {
public:
    void doMouseDown(const DocEvent& event) override;
};

void do_zoomblur(short played_back);
void rec_zoomblur();
bool proc_zoomblur(short mode, session_channel* c, token_header* h, char** text, bool);
void install_zoomblur();
