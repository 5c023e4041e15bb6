// Navigation Services: the open (get-file), save (put-file) and choose-folder dialogs. A dialog
// is created with its options and callbacks, run modally, and its reply read. The screen shows
// it through the window system's file dialog; while an answerer is installed
// (platform/ui/DialogAnswering.h) the answer comes from its script and nothing is shown.
// The last folder of each dialog kind (or of the options' preference key) is remembered and
// offered next time when the caller gives no location.
#pragma once

#include <string>
#include <vector>

#include "platform/ae/AEDataModel.h"
#include "platform/cf/CFString.h"
#include "platform/core/MacTypes.h"
#include "platform/ui/MacWindows.h"

struct EventRecord;
typedef struct OpaqueNavDialogRef* NavDialogRef;
typedef UInt32 NavDialogOptionFlags;
typedef SInt32 NavEventCallbackMessage;
typedef UInt32 NavUserAction;
typedef SInt32 NavCustomControlMessage;
typedef SInt16 NavFilterModes;
typedef UInt32 NavDialogModality;

enum : NavDialogOptionFlags {
    kNavNoTypePopup = 0x00000001,
    kNavDontAutoTranslate = 0x00000002,
    kNavDontAddTranslateItems = 0x00000004,
    kNavAllFilesInPopup = 0x00000010,
    kNavAllowStationery = 0x00000020,
    kNavAllowPreviews = 0x00000040,
    kNavAllowMultipleFiles = 0x00000080,
    kNavAllowInvisibleFiles = 0x00000100,
    kNavDontResolveAliases = 0x00000200,
    kNavSelectDefaultLocation = 0x00000400,
    kNavSelectAllReadableItem = 0x00000800,
    kNavSupportPackages = 0x00001000,
    kNavAllowOpenPackages = 0x00002000,
    kNavDontAddRecents = 0x00004000,
    kNavDontUseCustomFrame = 0x00008000,
    kNavDontConfirmReplacement = 0x00010000,
    kNavPreserveSaveFileExtension = 0x00020000,
    kNavDefaultNavDlogOptions = kNavDontAddTranslateItems | kNavAllowStationery |
                                kNavAllowPreviews | kNavAllowMultipleFiles,
};

enum : NavEventCallbackMessage {
    kNavCBEvent = 0,
    kNavCBCustomize = 1,
    kNavCBStart = 2,
    kNavCBTerminate = 3,
    kNavCBAdjustRect = 4,
    kNavCBNewLocation = 5,
    kNavCBShowDesktop = 6,
    kNavCBSelectEntry = 7,
    kNavCBPopupMenuSelect = 8,
    kNavCBAccept = 9,
    kNavCBCancel = 10,
    kNavCBAdjustPreview = 11,
    kNavCBUserAction = 12,
};

enum : NavUserAction {
    kNavUserActionNone = 0,
    kNavUserActionCancel = 1,
    kNavUserActionOpen = 2,
    kNavUserActionSaveAs = 3,
    kNavUserActionChoose = 4,
};

enum : NavCustomControlMessage {
    kNavCtlGetLocation = 7,
    kNavCtlSetLocation = 8,
    kNavCtlGetSelection = 9,
    kNavCtlSetSelection = 10,
    kNavCtlCancel = 15,
    kNavCtlAccept = 16,
    kNavCtlIsPreviewShowing = 17,
    kNavCtlAddControlList = 19,
    kNavCtlGetFirstControlID = 20,
    kNavCtlGetEditFileName = 23,
    kNavCtlSetEditFileName = 24,
    kNavCtlTerminate = 30,
};

enum : NavDialogModality { kWindowModalityNone = 0, kWindowModalityAppModal = 2 };
enum : NavFilterModes { kNavFilteringBrowserList = 0, kNavFilteringLocationPopup = 3 };
enum : OSErr { kNavWrongDialogStateErr = -5694, kNavInvalidSystemConfigErr = -5696 };

struct NavDialogCreationOptions {
    UInt16 version;
    NavDialogOptionFlags optionFlags;
    Point location;  // of the window; (-1, -1) for the default
    CFStringRef clientName;
    CFStringRef windowTitle;
    CFStringRef actionButtonLabel;
    CFStringRef cancelButtonLabel;
    CFStringRef saveFileName;
    CFStringRef message;
    UInt32 preferenceKey;
    void* popupExtension;
    NavDialogModality modality;
    WindowRef parentWindow;
};

// The files chosen (typeFSRef items; the folder for a save), whether the save replaces a file,
// and the name to save as.
struct NavReplyRecord {
    UInt16 version;
    Boolean validRecord;
    Boolean replacing;
    Boolean isStationery;
    Boolean translationNeeded;
    AEDescList selection;
    SInt16 keyScript;
    Handle fileTranslation;
    UInt32 reserved1;
    CFStringRef saveFileName;
    Boolean saveFileExtensionHidden;
    UInt8 reserved2;
};

// The entry of a save dialog's type pop-up that kNavCBPopupMenuSelect tells of (through
// eventData.param): menuType is the entry's index, from 0.
struct NavMenuItemSpec {
    UInt16 version;
    OSType menuCreator;
    OSType menuType;
    Str255 menuItemName;
};

// File types the open dialog shows (osTypeCount 0 and a null list: every file).
struct NavTypeList {
    OSType componentSignature;
    short reserved;
    short osTypeCount;
    OSType osType[1];
};
typedef NavTypeList* NavTypeListPtr;
typedef NavTypeListPtr* NavTypeListHandle;

struct NavCBRec {
    UInt16 version;
    NavDialogRef context;
    WindowRef window;
    Rect customRect;
    Rect previewRect;
    struct {
        EventRecord* event;
        void* param;
    } eventData;
    NavUserAction userAction;
};
typedef NavCBRec* NavCBRecPtr;

typedef void (*NavEventProcPtr)(NavEventCallbackMessage callBackSelector, NavCBRecPtr callBackParms,
                                void* callBackUD);
typedef NavEventProcPtr NavEventUPP;
inline NavEventUPP NewNavEventUPP(NavEventProcPtr p) { return p; }
inline void DisposeNavEventUPP(NavEventUPP) {}
// theItem is a typeFSRef descriptor; true shows the item.
typedef Boolean (*NavObjectFilterProcPtr)(AEDesc* theItem, void* info, void* callBackUD,
                                          NavFilterModes filterMode);
typedef NavObjectFilterProcPtr NavObjectFilterUPP;
inline NavObjectFilterUPP NewNavObjectFilterUPP(NavObjectFilterProcPtr p) { return p; }
inline void DisposeNavObjectFilterUPP(NavObjectFilterUPP) {}
// The preview pane of an open dialog made with kNavAllowPreviews and a preview procedure: a
// port of its own (callBackParms->window, the pane at previewRect) that the procedure draws the
// selected item into (eventData.param: the item, an AEDesc of typeFSRef; null when nothing or a
// folder is selected). True when it drew; otherwise the pane is left white. The event procedure
// hears kNavCBAdjustPreview when the pane shows or hides (kNavCtlIsPreviewShowing tells which),
// and the procedure is called again after every kNavCBSelectEntry.
typedef Boolean (*NavPreviewProcPtr)(NavCBRecPtr callBackParms, void* callBackUD);
typedef NavPreviewProcPtr NavPreviewUPP;
inline NavPreviewUPP NewNavPreviewUPP(NavPreviewProcPtr p) { return p; }
inline void DisposeNavPreviewUPP(NavPreviewUPP) {}
// The pane's size in pixels.
constexpr short kNavPreviewWidth = 216, kNavPreviewHeight = 276;

OSStatus NavGetDefaultDialogCreationOptions(NavDialogCreationOptions* outOptions);
// The options' strings are copied; the type list is read now.
OSStatus NavCreateGetFileDialog(const NavDialogCreationOptions* inOptions,
                                NavTypeListHandle inTypeList, NavEventUPP inEventProc,
                                NavPreviewUPP inPreviewProc, NavObjectFilterUPP inFilterProc,
                                void* inClientData, NavDialogRef* outDialog);
OSStatus NavCreatePutFileDialog(const NavDialogCreationOptions* inOptions, OSType inFileType,
                                OSType inFileCreator, NavEventUPP inEventProc, void* inClientData,
                                NavDialogRef* outDialog);
// The kinds of file a save dialog offers as its filters (the dialog's file type chosen first
// when it is one of them); a name given without an extension takes the chosen kind's.
OSStatus NavDialogSetSaveFileTypes(NavDialogRef dialog, const OSType* types, short count);
// The kind the save was made as: the name's extension's, else the one chosen.
OSType NavDialogGetSaveFileType(NavDialogRef dialog);
// The entries of a save or open dialog's type pop-up, by name (copied), the one at `selected`
// shown first. Picking another calls the event procedure with kNavCBPopupMenuSelect, which may
// set a save's name through NavDialogSetSaveFileName; an open's list is then filtered again.
// A test answerer sees them as "pop-up A | B" and picks one through its answer's pop-up entry.
OSStatus NavDialogSetPopupTypes(NavDialogRef dialog, const CFStringRef* names, short count,
                                short selected);
OSStatus NavCreateChooseFolderDialog(const NavDialogCreationOptions* inOptions,
                                     NavEventUPP inEventProc, NavObjectFilterUPP inFilterProc,
                                     void* inClientData, NavDialogRef* outDialog);
// Runs the dialog to its end: kNavCBStart, then the user's choice (kNavCBAccept or kNavCBCancel,
// kNavCBUserAction), then kNavCBTerminate.
OSStatus NavDialogRun(NavDialogRef inDialog);
NavUserAction NavDialogGetUserAction(NavDialogRef inDialog);
// validRecord is false after a cancel.
OSStatus NavDialogGetReply(NavDialogRef inDialog, NavReplyRecord* outReply);
OSStatus NavDisposeReply(NavReplyRecord* inReply);
void NavDialogDispose(NavDialogRef inDialog);
// The name in a save dialog's name field (not retained: valid while the dialog is).
CFStringRef NavDialogGetSaveFileName(NavDialogRef inDialog);
OSStatus NavDialogSetSaveFileName(NavDialogRef inDialog, CFStringRef inFileName);
// The port of the dialog's preview pane while it runs; null without one.
WindowRef NavDialogGetPreviewWindow(NavDialogRef dialog);
// How often the preview procedure was called in the dialog's last run, and whether it last drew.
int NavDialogPreviewCalls(NavDialogRef dialog);

// From the callbacks: kNavCtlIsPreviewShowing takes a Boolean, kNavCtlSetLocation and kNavCtlGetLocation take an AEDesc of typeFSRef,
// kNavCtlSetSelection and kNavCtlGetSelection an AEDescList of them (the items selected in the
// list when it shows), kNavCtlSetEditFileName and kNavCtlGetEditFileName a Pascal string,
// kNavCtlCancel and kNavCtlAccept end the dialog with that choice (an open dialog's accept
// choosing the files selected, a cancel when none is). kNavCtlGetLocation gives the folder the
// list shows now while the dialog runs. kNavCtlAddControlList adds
// the items of a 'DITL' handle (which stays the caller's) to the custom area, their boxes
// relative to its top left; kNavCtlGetFirstControlID gives (through an SInt16) the number of the
// first custom item, the others following it.
OSErr NavCustomControl(NavDialogRef dialog, NavCustomControlMessage selector, void* parms);

// The custom area below the browser. Before kNavCBStart the event procedure is called with
// kNavCBCustomize and the proposed area in customRect (empty the first time): it writes the area
// it wants there, and is asked again with what the dialog offers until it leaves the proposal
// as it is. Its items are drawn in the area; a click on one reaches the event procedure as a
// kNavCBEvent mouse-down at that point, in the coordinates of customRect. A test answerer sees
// them as "custom <n> <kind> "<text>" at <top> <left> <bottom> <right>".
// The box of custom item `item` (in customRect's coordinates), and moving it.
OSErr NavGetCustomItemBounds(NavDialogRef dialog, SInt16 item, Rect* bounds);
OSErr NavSetCustomItemBounds(NavDialogRef dialog, SInt16 item, const Rect* bounds);
// Custom item `item` enabled or disabled, with its value (a check box shows "(checked)" for 1),
// and its text replaced.
OSErr NavSetCustomItemState(NavDialogRef dialog, SInt16 item, bool enabled, SInt16 value);
OSErr NavSetCustomItemText(NavDialogRef dialog, SInt16 item, const std::string& text);
// The kind of custom item `item` (as in its 'DITL', with its disabled flag); 0 when none.
SInt16 NavGetCustomItemType(NavDialogRef dialog, SInt16 item);
// A pop-up menu added to the custom area while the dialog runs (from kNavCBStart): its entries
// (copied), its box in customRect's coordinates, and its value, the entry shown counted from 1
// (kept within the entries; 0 when it has none). Its number among the custom items comes back
// through `item`. The user's pick changes its value; NavSetCustomItemState sets the value and
// whether it takes picks (one that takes none is not shown). A test answerer sees it as
// "custom <n> pop-up "A | B" (<value>) at <top> <left> <bottom> <right>" and picks an entry
// through its answer's custom pop-up picks.
OSErr NavAddCustomPopup(NavDialogRef dialog, const Rect* bounds,
                        const std::vector<std::string>& entries, SInt16 value, SInt16* item);
// The value of custom item `item`: a pop-up's entry from 1, a check box's 1 when checked.
SInt16 NavGetCustomItemValue(NavDialogRef dialog, SInt16 item);
