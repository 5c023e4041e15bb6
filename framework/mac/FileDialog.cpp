#include "framework/mac/FileDialog.h"

#include <cstring>
#include <vector>

#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "platform/nav/Navigation.h"

namespace Vexlo::Lumivar::Framework {

namespace {

std::string utf8(const std::wstring& s) { return TKVStringUTF8(s).StrGet(); }

// The dialog starts in the location it was given.
void start_in(NavEventCallbackMessage selector, NavCBRecPtr parms, void* data) {
    const std::wstring* location = static_cast<const std::wstring*>(data);
    if (selector != kNavCBStart || !location || location->empty()) return;
    FSRef ref;
    const std::string path = utf8(*location);
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr) return;
    AEDesc where;
    if (AECreateDesc(typeFSRef, &ref, sizeof ref, &where) != noErr) return;
    NavCustomControl(parms->context, kNavCtlSetLocation, &where);
    AEDisposeDesc(&where);
}

// The first item of the reply as a path; empty after a cancel.
std::string run(NavDialogRef dialog, std::wstring* saveName) {
    std::string path;
    if (NavDialogRun(dialog) == noErr) {
        NavReplyRecord reply;
        if (NavDialogGetReply(dialog, &reply) == noErr && reply.validRecord) {
            FSRef ref;
            if (AEGetNthPtr(&reply.selection, 1, typeFSRef, nullptr, nullptr, &ref, sizeof ref,
                            nullptr) == noErr)
                path = ref.path;
            if (saveName) *saveName = reply.saveFileName ? CFStringGetWideString(reply.saveFileName)
                                                         : std::wstring();
            NavDisposeReply(&reply);
        }
    }
    NavDialogDispose(dialog);
    return path;
}

std::wstring with_separator(const std::string& folder) {
    std::wstring w = std::wstring(TKVStringUTF8(folder.c_str()));
    if (w.empty() || w.back() != L'/') w += L'/';
    return w;
}

}  // namespace

bool FileOpenDialog::doModal(const IFrameworkObject*) {
    NavDialogCreationOptions options;
    NavGetDefaultDialogCreationOptions(&options);
    options.optionFlags |= kNavDontAutoTranslate | kNavDontAddTranslateItems | kNavAllowPreviews |
                           kNavSelectDefaultLocation;
    options.optionFlags &= ~kNavAllowMultipleFiles;
    options.windowTitle = CFStringCreateWithWideString(mTitle);
    // The type list as the dialog takes it: its header and then every type.
    std::vector<OSType> block(3 + mTypes.size());
    NavTypeList* list = reinterpret_cast<NavTypeList*>(block.data());
    list->componentSignature = FOUR_CHAR_CODE("****");
    list->osTypeCount = short(mTypes.size());
    std::memcpy(list->osType, mTypes.data(), mTypes.size() * sizeof(OSType));
    NavTypeListPtr listPtr = list;
    NavDialogRef dialog = nullptr;
    const OSStatus made = NavCreateGetFileDialog(&options, mTypes.empty() ? nullptr : &listPtr,
                                                 start_in, nullptr, nullptr, &mLocation, &dialog);
    CFRelease(options.windowTitle);
    if (made != noErr || !dialog) return false;
    const std::string path = run(dialog, nullptr);
    const size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos) return false;
    mFileName = std::wstring(TKVStringUTF8(path.substr(slash + 1).c_str()));
    mLocation = with_separator(path.substr(0, slash + 1));
    return true;
}

bool FileSaveDialog::doModal(const IFrameworkObject*) {
    NavDialogCreationOptions options;
    NavGetDefaultDialogCreationOptions(&options);
    options.optionFlags |=
        kNavDontAutoTranslate | kNavSelectDefaultLocation | kNavPreserveSaveFileExtension;
    options.optionFlags &= ~kNavAllowStationery;
    options.message = CFStringCreateWithWideString(mTitle);
    options.saveFileName = CFStringCreateWithWideString(mFileName);
    options.modality = kWindowModalityAppModal;
    NavDialogRef dialog = nullptr;
    const OSStatus made = NavCreatePutFileDialog(&options, mDefault, FOUR_CHAR_CODE("****"),
                                                 start_in, &mLocation, &dialog);
    CFRelease(options.message);
    CFRelease(options.saveFileName);
    if (made != noErr || !dialog) return false;
    std::wstring name;
    const std::string folder = run(dialog, &name);
    // The name stays inside the folder chosen.
    if (folder.empty() || name.empty() || name == L"." || name == L".." ||
        name.find_first_of(std::wstring(L"/\0", 2)) != std::wstring::npos)
        return false;
    mLocation = with_separator(folder);
    mFileName = name;
    return true;
}

}  // namespace Vexlo::Lumivar::Framework
