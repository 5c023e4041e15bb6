#include "framework/mac/FileDialog.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "framework/FrameworkServices.h"
#include "framework/strings/StringTable.h"
#include "platform/nav/Navigation.h"

namespace Vexlo::Lumivar::Framework {

namespace {

std::string utf8(const std::wstring& s) { return TKVStringUTF8(s).StrGet(); }
std::wstring wide(const std::string& s) { return std::wstring(TKVStringUTF8(s.c_str())); }

// What the open dialog's procedures share: where it starts and the types it lists.
struct OpenRun {
    const std::wstring* location;
    const std::vector<UInt32>* types;
};

// The dialog starts in the location it was given.
void start_at(NavCBRecPtr parms, const std::wstring* location) {
    if (!location || location->empty()) return;
    FSRef ref;
    const std::string path = utf8(*location);
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr) return;
    AEDesc where;
    if (AECreateDesc(typeFSRef, &ref, sizeof ref, &where) != noErr) return;
    NavCustomControl(parms->context, kNavCtlSetLocation, &where);
    AEDisposeDesc(&where);
}

void open_events(NavEventCallbackMessage selector, NavCBRecPtr parms, void* data) {
    if (selector == kNavCBStart && data) start_at(parms, static_cast<OpenRun*>(data)->location);
}

Boolean open_filter(AEDesc* item, void*, void* data, NavFilterModes) {
    const auto* run = static_cast<const OpenRun*>(data);
    if (!item || !run) return false;
    if (item->descriptorType != typeFSRef) return item->descriptorType == FOUR_CHAR_CODE("cstr");
    FSRef ref;
    if (AEGetDescData(item, &ref, sizeof ref) != noErr) return false;
    ref.path[sizeof ref.path - 1] = 0;
    Boolean folder = false;
    FSRef checked;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(ref.path), &checked, &folder) != noErr)
        return false;
    if (folder) return true;
    FSCatalogInfo info{};
    UInt32 finderType = 0;
    if (FSGetCatalogInfo(&checked, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr) ==
        noErr)
        finderType = info.finderInfo.fileType;
    const char* slash = std::strrchr(ref.path, '/');
    return FileOpenDialog::shows(*run->types, finderType, slash ? slash + 1 : ref.path);
}

// The first item of the reply as a path; empty after a cancel.
std::string run(NavDialogRef dialog, std::wstring* saveName) {
    std::string path;
    if (NavDialogRun(dialog) == noErr) {
        NavReplyRecord reply;
        if (NavDialogGetReply(dialog, &reply) == noErr && reply.validRecord) {
            FSRef ref;
            if (AEGetNthPtr(&reply.selection, 1, typeFSRef, nullptr, nullptr, &ref, sizeof ref,
                            nullptr) == noErr) {
                ref.path[sizeof ref.path - 1] = 0;
                path = ref.path;
            }
            if (saveName) *saveName = reply.saveFileName ? CFStringGetWideString(reply.saveFileName)
                                                         : std::wstring();
            NavDisposeReply(&reply);
        }
    }
    NavDialogDispose(dialog);
    return path;
}

std::wstring with_separator(const std::string& folder) {
    std::wstring w = wide(folder);
    if (w.empty() || w.back() != L'/') w += L'/';
    return w;
}

// The save dialog's event procedure: a pick in the type pop-up.
void save_events(NavEventCallbackMessage selector, NavCBRecPtr parms, void* data) {
    auto* dialog = static_cast<FileSaveDialog*>(data);
    if (!dialog || !parms) return;
    if (selector == kNavCBPopupMenuSelect && parms->eventData.param)
        dialog->typePicked(parms->context,
                           static_cast<const NavMenuItemSpec*>(parms->eventData.param)->menuType);
}

}  // namespace

void CommonFileDialog::setTitleFromXml(const std::string& reference) {
    mTitle = String::Table::instance().getString(reference);
}

bool FileOpenDialog::shows(const std::vector<UInt32>& types, UInt32 finderType,
                           const std::string& name) {
    auto accepted = [&](UInt32 t) {
        return t && std::find(types.begin(), types.end(), t) != types.end();
    };
    return accepted(finderType) || accepted(file_type_of_name(name));
}

bool FileOpenDialog::doModal(const IFrameworkObject*) {
    NavDialogCreationOptions options;
    NavGetDefaultDialogCreationOptions(&options);
    options.optionFlags |= kNavDontAutoTranslate | kNavDontAddTranslateItems | kNavAllowPreviews |
                           kNavSelectDefaultLocation;
    options.optionFlags &= ~kNavAllowMultipleFiles;
    options.windowTitle = CFStringCreateWithWideString(mTitle);
    OpenRun shared{&mLocation, &mTypes};
    NavDialogRef dialog = nullptr;
    const OSStatus made = NavCreateGetFileDialog(&options, nullptr, open_events, nullptr,
                                                 open_filter, &shared, &dialog);
    CFRelease(options.windowTitle);
    if (made != noErr || !dialog) return false;
    const std::string path = run(dialog, nullptr);
    const size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos) return false;
    mFileName = wide(path.substr(slash + 1));
    mLocation = with_separator(path.substr(0, slash + 1));
    return true;
}

std::wstring FileSaveDialog::rewriteExtension(const std::wstring& name,
                                              const std::wstring& oldExtension,
                                              const std::wstring& newExtension) {
    std::wstring out = name;
    if (!oldExtension.empty() && out.size() >= oldExtension.size() &&
        out.compare(out.size() - oldExtension.size(), oldExtension.size(), oldExtension) == 0)
        out.erase(out.size() - oldExtension.size());
    return out + newExtension;
}

void FileSaveDialog::typePicked(void* dialog, size_t entry) {
    if (entry >= mTypeExtensions.size()) return;
    auto* nav = static_cast<NavDialogRef>(dialog);
    const std::wstring typed = nav ? CFStringGetWideString(NavDialogGetSaveFileName(nav)) : mFileName;
    const std::wstring renamed =
        rewriteExtension(typed, mTypeExtensions[mSelectedType], mTypeExtensions[entry]);
    mSelectedType = entry;
    if (!nav) return;
    CFStringRef name = CFStringCreateWithWideString(renamed);
    NavDialogSetSaveFileName(nav, name);
    CFRelease(name);
}

bool FileSaveDialog::doModal(const IFrameworkObject*) {
    // The pop-up's entries: the type's name and first extension from the string tables.
    String::Table& table = String::Table::instance();
    mTypeNames.clear();
    mTypeExtensions.clear();
    mSelectedType = 0;
    for (size_t i = 0; i < mTypes.size(); ++i) {
        const std::wstring key = std::to_wstring(int32_t(mTypes[i]));
        std::wstring extension = table.getString(L"NTS File Type Extension", key);
        extension = L"." + extension.substr(0, extension.find(L'|'));
        mTypeExtensions.push_back(extension);
        mTypeNames.push_back(table.getString(L"File Type Names", key));
        if (mTypes[i] == mDefault) mSelectedType = i;
    }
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
                                                 save_events, this, &dialog);
    CFRelease(options.message);
    CFRelease(options.saveFileName);
    if (made != noErr || !dialog) return false;
    std::vector<CFStringRef> names;
    for (const std::wstring& n : mTypeNames) names.push_back(CFStringCreateWithWideString(n));
    NavDialogSetPopupTypes(dialog, names.data(), short(names.size()), short(mSelectedType));
    for (CFStringRef n : names) CFRelease(n);
    // It starts in the location it was given.
    if (!mLocation.empty()) {
        FSRef ref;
        const std::string path = utf8(mLocation);
        AEDesc where;
        if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) == noErr &&
            AECreateDesc(typeFSRef, &ref, sizeof ref, &where) == noErr) {
            NavCustomControl(dialog, kNavCtlSetLocation, &where);
            AEDisposeDesc(&where);
        }
    }
    std::wstring name;
    const size_t before = mSelectedType;
    const std::string folder = run(dialog, &name);
    // The name stays inside the folder chosen.
    if (folder.empty() || name.empty() || name == L"." || name == L".." ||
        name.find_first_of(std::wstring(L"/\0", 2)) != std::wstring::npos) {
        mSelectedType = before;
        return false;
    }
    mLocation = with_separator(folder);
    mFileName = name;
    if (!mTypes.empty()) mDefault = mTypes[std::min(mSelectedType, mTypes.size() - 1)];
    return true;
}

bool ChooseFolderDialog::doModal(const IFrameworkObject*) {
    NavDialogCreationOptions options;
    NavGetDefaultDialogCreationOptions(&options);
    options.message = CFStringCreateWithWideString(mTitle);
    options.modality = kWindowModalityAppModal;
    NavDialogRef dialog = nullptr;
    OpenRun shared{&mLocation, nullptr};
    const OSStatus made =
        NavCreateChooseFolderDialog(&options, open_events, nullptr, &shared, &dialog);
    CFRelease(options.message);
    if (made != noErr || !dialog) return false;
    const std::string folder = run(dialog, nullptr);
    if (folder.empty()) return false;
    mLocation = with_separator(folder);
    if (mLocationSource) *mLocationSource = mLocation;
    return true;
}

}  // namespace Vexlo::Lumivar::Framework
