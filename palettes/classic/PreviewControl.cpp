/*
 * Shows a picture in one dialog item without scaling it and lets the user pan it. The item's
 * rectangle and the picture's size must be set first, in that order, because the starting pan
 * position is computed from the view. Each redraw turns the pan centre into a source and a
 * destination rectangle, which the derived class paints. A drag moves the centre by pointer steps,
 * clamps it and redraws when it changed. Separate helpers copy raw pixels to the dialog and create
 * uniquely named temporary files.
 */
#include "palettes/classic/PreviewControl.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "document/layers/Cruiser.h"
#include "platform/events/Events.h"
#include "platform/files/TemporaryItems.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/MacWindows.h"
#include "tools/cursor/CCursor.h"

namespace {

constexpr int kHandCursor = 205;

// One axis of the centre kept so that the picture's edge never comes inside the view; only an
// axis where the picture is larger than the view moves.
long clamp_centre(long centre, long view, long image) {
    if (image <= view) return view / 2;
    // With a 400 pixel image in a 100 pixel view the centre runs from -100 to 200. At 200 the
    // source is 0 to 100, at -100 it is 300 to 400, so neither end leaves a gap.
    const long low = view - image / 2, high = image / 2;
    return centre < low ? low : centre > high ? high : centre;
}

// Source and destination get equal lengths on either branch, so the copy never scales. A 50 pixel
// image in a 100 pixel view at origin 10 lands on 35 to 85, and the centre plays no part.
void axis(long image, long view, long centre, short origin, short& srcLow, short& srcHigh, short& dstLow,
          short& dstHigh) {
    if (image > view) {
        srcLow = short(image / 2 - centre);
        srcHigh = short(srcLow + view);
        dstLow = origin;
        dstHigh = short(origin + view);
    } else {
        srcLow = 0;
        srcHigh = short(image);
        dstLow = short(origin + (view - image) / 2);
        dstHigh = short(dstLow + image);
    }
}

}  // namespace

// A null dialog is stored, which turns drawing and tracking off, but the earlier geometry stays as
// it was.
void CPreviewCtrl::SetParentCtrl(DialogRef d, short i) {
    dialog = d;
    item = i;
    if (!d) return;
    DialogItemType type = 0;
    GetDialogItem(d, i, &type, &item_handle, &view_rect);
    view_width = view_rect.right - view_rect.left;
    view_height = view_rect.bottom - view_rect.top;
}

void CPreviewCtrl::SetImageInfo(long width, long height) {
    image_width = width;
    image_height = height;
    center_h = view_width / 2;
    center_v = view_height / 2;
    hand_enabled = !(width < view_width && height < view_height);
}

// A null picture leaves the previous size, pan position and hand state in place.
void CPreviewCtrl::SetPicture(picture* p) {
    tmp_picture = p;
    if (p) SetImageInfo(p->width, p->height);
}

void CPreviewCtrl::DisposeTmpPicture() {
    if (tmp_picture) dispose_picture(tmp_picture);
    // Cleared so that a second call does nothing.
    tmp_picture = nullptr;
}

void CPreviewCtrl::PreviewRects(Rect& source, Rect& destination) const {
    axis(image_width, view_width, center_h, view_rect.left, source.left, source.right, destination.left,
         destination.right);
    axis(image_height, view_height, center_v, view_rect.top, source.top, source.bottom, destination.top,
         destination.bottom);
}

void CPreviewCtrl::UpdatePreview() {
    if (!dialog) return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(dialog);
    Rect source, destination;
    PreviewRects(source, destination);
    DrawPreview(GetPortPixMap(GetDialogPort(dialog)), source, destination);
    SetPort(saved);
}

bool CPreviewCtrl::OnMouseDown(short h, short v) {
    // The view's edges count as inside; a point beside them does not.
    const bool inside = h >= view_rect.left && h <= view_rect.right && v >= view_rect.top && v <= view_rect.bottom;
    if (!hand_enabled || !inside) return false;
    dragging = true;
    last_h = h;
    last_v = v;
    return true;
}

void CPreviewCtrl::OnMouseMove(short h, short v) {
    if (!dragging) return;
    const long oldH = center_h, oldV = center_v;
    center_h = clamp_centre(center_h + (h - last_h), view_width, image_width);
    // Each axis is clamped on its own, so a picture larger in one direction only pans in that
    // direction.
    center_v = clamp_centre(center_v + (v - last_v), view_height, image_height);
    // The last point advances even when the centre was held at its limit, so the picture moves
    // again as soon as the pointer turns back.
    last_h = h;
    last_v = v;
    if (center_h != oldH || center_v != oldV) UpdatePreview();
}

void CPreviewCtrl::OnMouseUp() {
    dragging = false;
    Vexlo::Lumivar::CCursor::set_cursor(-1);
    if (dialog) InvalWindowRect(GetDialogWindow(dialog), &view_rect);
}

bool CPreviewCtrl::DoPreviewMouse(EventRecord* event) {
    if (!event || !dialog) return false;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(dialog);
    Point local = event->where;
    GlobalToLocal(&local);
    if (!OnMouseDown(local.h, local.v)) {
        SetPort(saved);
        return false;
    }
    Vexlo::Lumivar::CCursor::set_cursor(kHandCursor);
    for (;;) {
        Point now{0, 0};
        MouseTrackingResult r = 0;
        // A null port means the current one, so the point arrives in the dialog's local
        // coordinates only while its port is current.
        TrackMouseLocation(nullptr, &now, &r);
        if (r == kMouseTrackingUserCancelled) break;
        OnMouseMove(now.h, now.v);
        SetPortDialogPort(dialog);
        // Tested after the move, so the release point still counts; a cancelled drag skips its
        // last point but keeps the pan made so far.
        if (r == kMouseTrackingMouseUp) break;
    }
    OnMouseUp();
    SetPort(saved);
    return true;
}

OSErr CPreviewCtrl::GetTempFileIn(const std::string& folder, std::string& path) {
    for (int n = 1; n < 100000; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "PreviewTmpFile%d.tmp", n);
        const std::string candidate = folder + "/" + name;
        // Exclusive: an existing file or a planted link is never opened, only passed by.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            path = candidate;
            return noErr;
        }
        // Only a taken name is worth another try; other errors, such as a missing folder, would
        // repeat for every number.
        if (errno != EEXIST) return ioErr;
    }
    return dupFNErr;
}

OSErr CPreviewCtrl::GetTempFS(FSSpec* spec) {
    std::string folder, path;
    if (const OSErr e = FindTemporaryItemsFolder(folder); e != noErr) return e;
    if (const OSErr e = GetTempFileIn(folder, path); e != noErr) return e;
    if (!spec) return noErr;
    const OSErr e = FSPathMakeFSSpec(path.c_str(), spec);
    // The file-not-found result still comes with a filled-in specification, so it counts as
    // success.
    return e == fnfErr ? noErr : e;
}

void CPreviewCtrl::DrawPixels(const UInt32* pixels, short width, short height, const Rect& destination) {
    if (!dialog || !pixels || width <= 0 || height <= 0) return;
    CGrafPtr port = GetDialogPort(dialog);
    RGBColor fore, back;
    // The colours are read and set in the current port, so the dialog's port must be current here,
    // as it is during UpdatePreview.
    GetForeColor(&fore);
    GetBackColor(&back);
    ForeColor(blackColor);
    BackColor(whiteColor);
    PixMap map;
    map.baseAddr = reinterpret_cast<Ptr>(const_cast<UInt32*>(pixels));
    map.rowBytes = SInt32(width) * 4;
    map.bounds = {0, 0, height, width};
    const Rect from{0, 0, height, width};
    CopyBits(&map, GetPortBitMapForCopyBits(port), &from, &destination, srcCopy, nullptr);
    RGBForeColor(&fore);
    RGBBackColor(&back);
    QDFlushPortBuffer(port, nullptr);
}
