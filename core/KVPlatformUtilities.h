// The core library's way to the operating system for what is neither files nor fonts:
// ticks, the beep, URLs, the clipboard's text, the user's name, the memory size, the colour
// picker, finding a running program, and the translation of toolbox errors into the
// library's result codes.
#pragma once

#include "core/KVArray.h"
#include "core/KVErrors.h"
#include "core/KVRect.h"
#include "core/KVString.h"
#include "core/KVStringUTF8.h"
#include "platform/system/Processes.h"

// The library result code for a toolbox error (taken as a signed 16-bit number).
KVErr OSErrToKVErr(short err);

struct TKVMemoryInfo {
    UInt64 physicalMemory;  // bytes
};

struct TKVRGBColor {
    UInt16 red;
    UInt16 green;
    UInt16 blue;
};

class TKVPlatformUtilities {
public:
    static UInt32 TickCount();
    static UInt32 GetPlatformTickCount() { return TickCount(); }
    static UInt32 GetPlatformTicksPerSecond() { return 60; }
    // Sounds only while the application object runs.
    static void Beep(long n);
    static void SetCursor(long) {}
    static void GetUtilityMenuEntries(TKVClassArray<TKVDynamicString>&) {}
    static void HandleUtilityMenuItem(const TKVString&, unsigned long) {}
    static void GainControl(bool) {}

    static KVErr OpenURLInBrowser(const TKVStringUTF8& url);
    // From the open resource files: 'STR ' id, and 'vers' 1 (0x800100C0 when there is none).
    static KVErr GetPlatformString(short id, TKVString& out);
    static KVErr GetAppVersion(long& major, long& minor, long& bugFix, char& stage, long& revision);

    static bool CopyStringToClipboard(const TKVString& s);
    static bool IsClipboardTextAvailable();
    // Leaves out unchanged when the clipboard holds no text.
    static bool CopyStringFromClipboard(TKVString& out);

    static bool GetUserNameString(TKVString& out);
    static void GetMemoryStatus(TKVMemoryInfo& info);
    // Modal; colour changes only when the user confirms a new one. Always true.
    static bool PickColor(TKVRGBColor& colour);
};

class TMAC_KVPlatformUtilities {
public:
    // Drops the other platform's text and the menu accelerator marks ("&File" is "File").
    static void CleanupString(TKVString& s);
};

struct OpaqueMenuRef;
typedef OpaqueMenuRef* MenuRef;

// A simple pop-up menu. No menu is supplied to it here, so its menu operations do nothing.
class TMAC_KVPlatformPopup {
public:
    explicit TMAC_KVPlatformPopup(short currentItem);
    virtual ~TMAC_KVPlatformPopup() {}
    virtual short GetCurrentItem() const { return fCurrentItem; }

    short GetItemsCount() const { return 0; }
    void AddItem(const TKVString&) {}
    void GetItemText(short, TKVString&) const {}
    void EnableDisableItem(short, bool) {}
    void SetExtent(const TKVRect& r) { fExtent = r; }
    const TKVRect& GetExtent() const { return fExtent; }
    void Draw() {}
    // The chosen item; with nothing chosen, the menu selection value (item part 0).
    long PopupSelect() { return 0; }
    void Disable(bool disabled, bool) { fDisabled = disabled; }
    bool IsDisabled() const { return fDisabled; }

private:
    MenuRef fMenu = nullptr;
    TKVString255 fLabel;
    TKVRect fExtent{0, 0, 0, 0}, fPopupRect{0, 0, 0, 0}, fLabelRect{0, 0, 0, 0};
    short fCurrentItem;
    bool fDisabled = false;
    bool fInserted = false;
};

// Finds no running program by signature: other processes are not reached here.
OSErr FindRunningAppBySignature(unsigned long signature, ProcessSerialNumber& psn, FSSpec* appSpec);
