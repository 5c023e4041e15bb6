// The slicer dialog: the modal dialog in which an Image Slicer layer is edited. While it is open
// the document window is its edit area, whose presses drive the edit tool; it shows the pointer's
// place, a magnified view around it, the slice list and the current slice's rectangle, name,
// file type, link, alternative text and rollover states. OK packs the grid into the layer (with
// an undo step for an existing layer); Cancel gives the layer back what it held.
#pragma once

#include <cstdint>

#include "palettes/classic/DialogHandler.h"
#include "plugins/builtin/ImageSlicer/EditTool.h"

namespace ImageSlicer {

// The dialog and its resources.
constexpr short kSlicerDialog = 31036;
constexpr short kSliceMenu = 15400, kFileTypeMenu = 15401, kRolloverMenu = 15402;
constexpr short kSlicerStrings = 15400, kStateMarks = 15406;
constexpr short kHighAsciiAlert = 15408;

enum : short {
    kItemOk = 1, kItemCancel = 2, kItemReset = 3, kItemExport = 4, kItemToolRows = 5, kItemToolColumns = 6,
    kItemToolCross = 7, kItemToolSelect = 8, kItemX = 9, kItemY = 10, kItemZoom = 11, kItemSlices = 12,
    kItemTop = 13, kItemBottom = 14, kItemLeft = 15, kItemRight = 16, kItemWidth = 17, kItemHeight = 18,
    kItemName = 19, kItemAutoName = 20, kItemFileType = 21, kItemOptions = 22, kItemLink = 23, kItemAlt = 24,
    kItemRollovers = 25, kItemFrameFirst = 26, kItemCount = 31
};

class DlgImageSlicer : public CDialogHandler, public SliceDisplay {
public:
    DlgImageSlicer(void* layer, bool isNew);
    ~DlgImageSlicer() override;

    short OnEvent(short item, EventRecord* event) override;
    short OnDeactivate(EventRecord* event) override;
    void OnEventEditWindow(EventRecord* event, Point local) override;
    void NullEventEditWindow(EventRecord* event, Point local) override;
    void OnUpdateEvent() override;
    bool OnOk() override;
    void OnCancel() override;

    void UpdateCoords(int16_t x, int16_t y) override;
    void UpdateSliceInfo() override;
    int16_t GetCurrentSlice() const { return currentSlice; }
    void SetCurrentSlice(int16_t slice) override;
    void UpdatePopup(bool force) override;
    void DrawZoomBox(int16_t x, int16_t y) override;
    int16_t SelectedTool() const { return selectedTool; }
    void UpdatePictures();
    void SelectionHilight(bool on);
    void UpdateTextFields();
    void GetTextFields();

    Popup slicePopup, fileTypePopup, rolloverPopup;
    short fileTypeValue = 1, rolloverValue = 1;
    bool highlightShown = false;
    int16_t selectedTool = kToolSelect;
    int16_t dragAction = 0;
    bool isNewLayer = false;
    void* floater = nullptr;
    short groupValue = 1;
    int16_t currentSlice = 1;
    int16_t lastX = -1, lastY = -1;
    bool popupDirty = true;
    short shownGroup = 0, shownAuto = -1;  // the slice list's check mark as last drawn
    MenuRef sliceMenu = nullptr;

private:
    bool track_popup(Popup& p);
    SliceData* current() const;
};

// The dialog over the layer: 0 after OK, 'STOP' after Cancel.
AIErr ImageSlicerDialog(void* layer, bool isNew);
// Warns once for each opening of the dialog when the text holds a byte of 0x80 or more (a file
// name or link that a browser may not find); the text is kept.
void CheckNoHighAscii(const unsigned char* text);
extern bool gAlreadyToldAboutAsciiInCurrentSession;
extern DlgImageSlicer* gOpenSlicerDialog;
// The host's modal-event and menu-state calls, acquired at start-up.
extern const ZVTUserSuite* gDialogSuite;

}  // namespace ImageSlicer
