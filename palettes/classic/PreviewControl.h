// The preview control of the older dialogs: a picture shown inside one dialog item, centred
// when it is smaller than the item and panned with the hand when it is larger. The derived
// control draws; the base keeps the geometry, the pan position, the drag and a temporary
// picture, and makes private temporary files for previews that go through a file.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"
#include "platform/files/Files.h"
#include "platform/ui/Dialogs.h"

class picture;

class IPreviewCtrl {
public:
    virtual ~IPreviewCtrl() = default;
    virtual void DisableHand() = 0;
    virtual void EnableHand() = 0;
    virtual bool bIsHandEnabled() = 0;
    virtual void UpdatePreview() = 0;
    virtual void CleanUp() = 0;
    virtual bool DoPreviewMouse(EventRecord* event) = 0;
    virtual void DisposeTmpPicture() = 0;
};

class CPreviewCtrl : public virtual IPreviewCtrl {
public:
    CPreviewCtrl() = default;
    ~CPreviewCtrl() override = default;
    CPreviewCtrl(const CPreviewCtrl&) = delete;
    CPreviewCtrl& operator=(const CPreviewCtrl&) = delete;

    void DisableHand() override { hand_enabled = false; }
    void EnableHand() override { hand_enabled = true; }
    bool bIsHandEnabled() override { return hand_enabled; }
    // The two rectangles computed and DrawPreview called with the dialog's port current.
    void UpdatePreview() override;
    void CleanUp() override {}
    // A press in the view with the hand on pans until the release; false (nothing changed) for
    // a press not taken.
    bool DoPreviewMouse(EventRecord* event) override;
    void DisposeTmpPicture() override;
    // dest is the dialog port's pixels; source in picture pixels, destination in the dialog's
    // local coordinates.
    virtual void DrawPreview(PixMapHandle dest, const Rect& source, const Rect& destination) = 0;

    void SetParentCtrl(DialogRef dialog, short item);
    // The centre goes to the view's middle; the hand is on unless the picture is smaller than
    // the view both ways.
    void SetImageInfo(long width, long height);
    // The control takes the picture as its temporary one.
    void SetPicture(picture* p);

    // The pan steps, the point local to the dialog.
    bool OnMouseDown(short h, short v);
    void OnMouseMove(short h, short v);
    void OnMouseUp();
    // The rectangles UpdatePreview passes on.
    void PreviewRects(Rect& source, Rect& destination) const;
    // width x height pixels (0x00RRGGBB, row by row) copied to the destination in the dialog's
    // port, black on white as the copy wants, the port's colours kept.
    void DrawPixels(const UInt32* pixels, short width, short height, const Rect& destination);

    // A new empty file "PreviewTmpFile<n>.tmp" in the user's private temporary folder, with the
    // first n from 1 whose name is free, created exclusively (never an existing file or link).
    // The caller deletes it.
    static OSErr GetTempFS(FSSpec* spec);
    // The same in the folder given (tests); path receives the file's path.
    static OSErr GetTempFileIn(const std::string& folder, std::string& path);

    DialogRef dialog = nullptr;
    short item = -1;
    Handle item_handle = nullptr;
    long view_width = -1, view_height = -1;
    Rect view_rect{0, 0, 0, 0};
    long image_width = -1, image_height = -1;
    long center_h = -1, center_v = -1;
    bool hand_enabled = false, dragging = false;
    long last_h = -1, last_v = -1;
    picture* tmp_picture = nullptr;
};
