// Dialog Manager: dialogs made from 'DLOG' and 'DITL' templates or from code, their items
// (buttons, check boxes, radio buttons, static and editable text, user items, icons, pictures and
// controls), the modal loop with its filter, modeless dialog events, the parameter texts "^0" to
// "^3", and the alerts made from 'ALRT' templates with their stages. Dialogs are windows of the
// screen and draw into their ports. Under an answerer (platform/ui/DialogAnswering.h) a modal
// dialog or alert is answered from its script and recorded instead of waiting.
#pragma once

#include <string>
#include <vector>

#include "platform/cf/CFString.h"
#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogTemplates.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/TextEdit.h"

typedef struct OpaqueDialogPtr* DialogRef;
typedef DialogRef DialogPtr;
typedef SInt16 DialogItemIndex;
typedef SInt16 DialogItemType;
typedef Boolean (*ModalFilterProcPtr)(DialogRef dialog, EventRecord* event,
                                      DialogItemIndex* itemHit);
typedef ModalFilterProcPtr ModalFilterUPP;
inline ModalFilterUPP NewModalFilterUPP(ModalFilterProcPtr p) { return p; }
inline void DisposeModalFilterUPP(ModalFilterUPP) {}
typedef void (*UserItemProcPtr)(DialogRef dialog, DialogItemIndex item);
typedef UserItemProcPtr UserItemUPP;
inline UserItemUPP NewUserItemUPP(UserItemProcPtr p) { return p; }
inline void DisposeUserItemUPP(UserItemUPP) {}

enum : DialogItemIndex { kNoItem = 0 };
// The old window definitions a template names.
enum : SInt16 { documentProc = 0, dBoxProc = 1, plainDBox = 2, altDBoxProc = 3,
                noGrowDocProc = 4, movableDBoxProc = 5, floatProc = 1985 };

// A null text leaves that parameter as it was.
void ParamText(ConstStr255Param p0, ConstStr255Param p1, ConstStr255Param p2, ConstStr255Param p3);
// Parameter text n (0 to 3) as last set; empty otherwise. For the code that shows or logs alerts.
void GetParamText(short n, Str255 out);
// text with "^0" to "^3" replaced by the parameter texts.
std::string SubstituteParamText(const std::string& text);

// Creation. GetNewDialog reads 'DLOG' id and its 'DITL' (and a control item's 'CNTL') through
// the resource chain; null when either is missing or bad.
// NewDialog takes its items as 'DITL' bytes in a handle (which stays the caller's). Both show the
// dialog when the template says it is visible; behind (WindowRef)-1 puts it in front.
DialogRef GetNewDialog(SInt16 dialogID, void* storage, WindowRef behind);
DialogRef NewDialog(void* storage, const Rect* bounds, ConstStr255Param title, Boolean visible,
                    SInt16 procID, WindowRef behind, Boolean goAwayFlag, SInt32 refCon,
                    Handle items);
// A dialog from item templates in code.
DialogRef NewDialogWithItems(const Rect* bounds, const std::string& title, SInt16 procID,
                             const std::vector<DialogItemTemplate>& items, Boolean visible);
void DisposeDialog(DialogRef dialog);  // accepts null

WindowRef GetDialogWindow(DialogRef dialog);
DialogRef GetDialogFromWindow(WindowRef window);  // null for a window that is no dialog
CGrafPtr GetDialogPort(DialogRef dialog);
void SetPortDialogPort(DialogRef dialog);

// Items, numbered from 1. A control item's handle is its ControlRef; a text item's handle holds
// its text (GetDialogItemText reads it). A user item's handle is its drawing procedure.
DialogItemIndex CountDITL(DialogRef dialog);
void GetDialogItem(DialogRef dialog, DialogItemIndex item, DialogItemType* type, Handle* handle,
                   Rect* box);
void SetDialogItem(DialogRef dialog, DialogItemIndex item, DialogItemType type, Handle handle,
                   const Rect* box);
OSErr GetDialogItemAsControl(DialogRef dialog, SInt16 item, ControlRef* control);
void GetDialogItemText(Handle item, Str255 text);
void SetDialogItemText(Handle item, ConstStr255Param text);
// The text of item as UTF-8 (edit text as typed so far).
std::string GetDialogItemString(DialogRef dialog, DialogItemIndex item);
void SetDialogItemString(DialogRef dialog, DialogItemIndex item, const std::string& text);
// Focuses an edit item and selects bytes start to end (32767 for the end).
void SelectDialogItemText(DialogRef dialog, DialogItemIndex item, SInt16 start, SInt16 end);
// Items hidden this way keep their number; their box is moved 16384 to the right, as callers
// test.
void HideDialogItem(DialogRef dialog, DialogItemIndex item);
void ShowDialogItem(DialogRef dialog, DialogItemIndex item);
OSErr SetDialogDefaultItem(DialogRef dialog, DialogItemIndex item);
OSErr SetDialogCancelItem(DialogRef dialog, DialogItemIndex item);
DialogItemIndex GetDialogDefaultItem(DialogRef dialog);
DialogItemIndex GetDialogCancelItem(DialogRef dialog);
DialogItemIndex GetDialogKeyboardFocusItem(DialogRef dialog);
TEHandle GetDialogTextEditHandle(DialogRef dialog);
// Items as a test sees them: "<n> <kind> \"<text>\"", a "(disabled)", "(hidden)", "[x]" or
// "(default)" where so.
std::vector<std::string> DescribeDialogItems(DialogRef dialog);

void DrawDialog(DialogRef dialog);
// A modal loop takes no update events: the updates waiting while it runs (at most eight) are
// fetched here, the dialog's own drawn and the other windows' handed to pass_on (null: dropped),
// so the windows behind the dialog are drawn.
void DrawWaitingUpdates(DialogRef dialog, bool (*pass_on)(EventRecord* event, DialogRef dialog));
void UpdateDialog(DialogRef dialog, RgnHandle region);

// The modal loop: waits for an event, offers it to the filter (when given) and else handles it:
// Return and Enter choose the default item, Escape and command-period the cancel item (when
// set), Tab moves between edit items, other keys type into the focused one, a click in an
// enabled item chooses it (controls are tracked first). Returns each item chosen.
void ModalDialog(ModalFilterUPP filter, DialogItemIndex* itemHit);
// Modeless dialogs: whether the event concerns a dialog, and its handling; true with the item
// when an enabled item was chosen.
Boolean IsDialogEvent(const EventRecord* event);
Boolean DialogSelect(const EventRecord* event, DialogRef* dialog, DialogItemIndex* itemHit);

// Alerts from 'ALRT' id and its 'DITL'. The default item is 2 where the stage's bit 0x8 is set,
// else 1; the stage's low two bits are the number of beeps. Successive alerts of the same id
// climb the four stages. The result is the item chosen, -1 when the template is missing.
DialogItemIndex Alert(SInt16 alertID, ModalFilterUPP filter);
DialogItemIndex StopAlert(SInt16 alertID, ModalFilterUPP filter);
DialogItemIndex NoteAlert(SInt16 alertID, ModalFilterUPP filter);
DialogItemIndex CautionAlert(SInt16 alertID, ModalFilterUPP filter);
SInt16 GetAlertStage();
void ResetAlertStage();

// Standard alerts: a message and its explanation with up to three buttons made from code. Items:
// 1 the default button, 2 the cancel button, 3 the other button (an absent one is hidden), then
// the message, the explanation and the icon. Return and Enter choose the default button, Escape
// the cancel button.
typedef SInt16 AlertType;
enum : AlertType { kAlertStopAlert = 0, kAlertNoteAlert = 1, kAlertCautionAlert = 2,
                   kAlertPlainAlert = 3 };
enum : DialogItemIndex { kAlertStdAlertOKButton = 1, kAlertStdAlertCancelButton = 2,
                         kAlertStdAlertOtherButton = 3, kAlertStdAlertHelpButton = 4 };
// A button text of -1 asks for the usual one ("OK", "Cancel", "Don't Save").
#define kAlertDefaultOKText (reinterpret_cast<CFStringRef>(-1))
#define kAlertDefaultCancelText (reinterpret_cast<CFStringRef>(-1))
#define kAlertDefaultOtherText (reinterpret_cast<CFStringRef>(-1))
constexpr UInt32 kStdCFStringAlertVersionOne = 1;
struct AlertStdCFStringAlertParamRec {
    UInt32 version;
    Boolean movable;
    Boolean helpButton;
    CFStringRef defaultText;  // null: no default button
    CFStringRef cancelText;   // null: no cancel button
    CFStringRef otherText;    // null: no other button
    SInt16 defaultButton;
    SInt16 cancelButton;
    UInt16 position;
    UInt32 flags;
};
OSStatus GetStandardAlertDefaultParams(AlertStdCFStringAlertParamRec* param, UInt32 version);
// The texts are copied. Not shown until it runs.
OSStatus CreateStandardAlert(AlertType type, CFStringRef error, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec* param, DialogRef* outAlert);
// Shows the alert, runs it until a button is chosen and disposes of it.
OSStatus RunStandardAlert(DialogRef alert, ModalFilterUPP filter, DialogItemIndex* outItemHit);
