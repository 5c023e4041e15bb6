#include "core/KVPlatformUtilities.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cf/CFURL.h"
#include "platform/color/ColorPicker.h"
#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/core/Ticks.h"
#include "platform/dnd/Scrap.h"
#include "platform/resources/Resources.h"
#include "platform/system/Gestalt.h"
#include "platform/system/LaunchServices.h"
#include "platform/system/Sound.h"
#include "platform/system/UserName.h"

KVErr OSErrToKVErr(short err) {
    switch (err) {
        case 0:
            return kKVNoErr;
        case -99:
        case -109:
        case -110:
        case -111:
        case -112:
        case -113:
        case -114:
        case -115:
        case -116:
        case -117:
            return kKVErrMemory;
        case -128:
        case -50:
        case -34:
        case -33:
        case -17:
        case -18:
        case -19:
        case -20:
        case -21:
        case -22:
        case -23:
        case -24:
            return kKVErrParam;
        case -52:
        case -51:
        case -40:
            return kKVErrBadFileRef;
        case -38:
        case -36:
        case -35:
            return kKVErrIO;
        case -39:
            return kKVErrEOF;
        case -121:
        case -42:
            return kKVErrTooManyFiles;
        case -124:
        case -120:
        case -43:
            return kKVErrNotFound;
        case -45:
            return kKVErrFileLocked;
        case -46:
        case -44:
            return kKVErrVolumeLocked;
        case -47:
            return kKVErrFileBusy;
        case -49:
            return kKVErrAlreadyOpenForWriting;
        case -53:
            return kKVErrVolumeOffline;
        case -61:
        case -54:
            return kKVErrNoPermission;
        case -65:
        case -64:
            return kKVErrDriveOffline;
        case -102:
            return kKVErrNoClipboardData;
        case -152:
        case -151:
        case -108:
        case -41:
            return kKVErrSystemMemory;
        case -192:
            return kKVErrResNotFound;
        case -122:
            return -36;  // passed on untranslated, as callers expect
        default:
            return kKVErrGeneric;
    }
}

UInt32 TKVPlatformUtilities::TickCount() { return ::TickCount(); }

void TKVPlatformUtilities::Beep(long n) { SysBeep(short(n)); }

KVErr TKVPlatformUtilities::OpenURLInBrowser(const TKVStringUTF8& url) {
    CFURLRef u = CFURLCreateWithString(nullptr, url.GetCFStringRef(), nullptr);
    if (!u) return kKVErrGeneric;
    OSStatus err = LSOpenCFURLRef(u, nullptr);
    CFRelease(u);
    return OSErrToKVErr(short(err));
}

KVErr TKVPlatformUtilities::GetPlatformString(short id, TKVString& out) {
    StringHandle h = GetString(id);
    if (!h || !*h) return kKVErrResNotFound;
    const SInt8 state = HGetState(reinterpret_cast<Handle>(h));
    HLock(reinterpret_cast<Handle>(h));
    // The length byte is believed only as far as the resource's bytes.
    const Size size = GetHandleSize(reinterpret_cast<Handle>(h));
    const UInt32 n = size > 0 ? UInt32(std::min<Size>((*h)[0], size - 1)) : 0;
    out.FromText(reinterpret_cast<const char*>(*h + 1), n);
    HSetState(reinterpret_cast<Handle>(h), state);
    return kKVNoErr;
}

KVErr TKVPlatformUtilities::GetAppVersion(long& major, long& minor, long& bugFix, char& stage,
                                          long& revision) {
    Handle h = GetResource(FOUR_CHAR_CODE("vers"), 1);
    if (!h || !*h || GetHandleSize(h) < 4) return kKVErrResNotFound;
    const UInt8* v = reinterpret_cast<const UInt8*>(*h);
    major = v[0];
    minor = v[1] >> 4;
    bugFix = v[1] & 0x0F;
    switch (v[2]) {
        case 0x20:
            stage = 'd';
            break;
        case 0x40:
            stage = 'a';
            break;
        case 0x60:
            stage = 'b';
            break;
        case 0x80:
            stage = 0;
            break;
        default:
            break;
    }
    revision = v[3];
    return kKVNoErr;
}

bool TKVPlatformUtilities::CopyStringToClipboard(const TKVString& s) {
    ScrapRef scrap = nullptr;
    return ClearCurrentScrap() == noErr && GetCurrentScrap(&scrap) == noErr &&
           PutScrapFlavor(scrap, kScrapFlavorTypeText, kScrapFlavorMaskNone, Size(s.ByteLength()),
                          s.StrGet()) == noErr;
}

bool TKVPlatformUtilities::IsClipboardTextAvailable() {
    ScrapRef scrap = nullptr;
    Size size = 0;
    return GetCurrentScrap(&scrap) == noErr &&
           GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &size) == noErr && size > 0;
}

bool TKVPlatformUtilities::CopyStringFromClipboard(TKVString& out) {
    ScrapRef scrap = nullptr;
    Size size = 0;
    if (GetCurrentScrap(&scrap) != noErr ||
        GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &size) != noErr || size <= 0)
        return false;
    std::vector<char> bytes(static_cast<size_t>(size));
    if (GetScrapFlavorData(scrap, kScrapFlavorTypeText, &size, bytes.data()) != noErr || size <= 0)
        return false;
    out.FromText(bytes.data(), UInt32(size));
    return true;
}

bool TKVPlatformUtilities::GetUserNameString(TKVString& out) {
    out.SetLength(0);
    CFStringRef name = CSCopyUserName(false);
    if (!name) return false;
    TKVStringUTF8 text;
    text.FromCFStringRef(name);
    CFRelease(name);
    text.ToTKVString(out);
    return true;
}

void TKVPlatformUtilities::GetMemoryStatus(TKVMemoryInfo& info) {
    long bytes = 0;
    Gestalt(gestaltPhysicalRAMSize, &bytes);
    info.physicalMemory = UInt64(bytes);
}

bool TKVPlatformUtilities::PickColor(TKVRGBColor& colour) {
    Str255 prompt;
    const char* text = "Choose color";
    prompt[0] = UInt8(std::strlen(text));
    std::memcpy(prompt + 1, text, prompt[0]);
    RGBColor in{colour.red, colour.green, colour.blue}, out = in;
    if (GetColor(Point{-1, -1}, prompt, &in, &out))
        colour = TKVRGBColor{out.red, out.green, out.blue};
    return true;
}

void TMAC_KVPlatformUtilities::CleanupString(TKVString& s) {
    s.TranslateAfterRead();
    TKVString255 copy(s);
    std::string out;
    const char* p = copy.StrGet();
    for (UInt32 i = 0; i < copy.ByteLength() && p[i] != 0; ++i) {
        if (p[i] == '&') {
            if (i + 1 >= copy.ByteLength() || p[i + 1] == 0) break;  // a trailing mark goes
            ++i;
        }
        out.push_back(p[i]);
    }
    s = TKVDynamicString(out);
}

TMAC_KVPlatformPopup::TMAC_KVPlatformPopup(short currentItem) : fCurrentItem(currentItem) {
    (void)fMenu;
    (void)fInserted;
}

OSErr FindRunningAppBySignature(unsigned long signature, ProcessSerialNumber& psn,
                                FSSpec* appSpec) {
    ProcessSerialNumber walk{0, kNoProcess};
    for (;;) {
        OSErr err = GetNextProcess(&walk);
        if (err != noErr) return err;
        ProcessInfoRec info{};
        info.processInfoLength = sizeof info;
        info.processAppSpec = appSpec;
        err = GetProcessInformation(&walk, &info);
        if (err != noErr) return err;
        if (info.processSignature == signature) {
            psn = walk;
            return noErr;
        }
    }
}
