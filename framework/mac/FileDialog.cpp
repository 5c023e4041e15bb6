/*
 * Runs the system's open, save and choose-folder dialogs and turns their replies into a location
 * and, for files, a name. Each doModal fills in the creation options, creates the dialog with
 * callbacks and hands it to run, which shows it, reads the reply and disposes of it. The dialog
 * object's members change for good only after a usable reply, so a cancelled run leaves the name
 * and location as they were. While a save dialog is up, its event procedure works on the same
 * object: the type picked, the custom groups and the choices held in mAccepted. Those choices
 * reach their data sources only once the name and folder have passed the checks.
 */
#include "framework/mac/FileDialog.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "framework/FrameworkServices.h"
#include "framework/data/DataSourceRegistry.h"
#include "framework/mac/TextMetrics.h"
#include "framework/strings/StringTable.h"
#include "platform/nav/Navigation.h"

namespace Vexlo::Lumivar::Framework {

namespace {

// Paths and menu entries go to the toolbox as UTF-8 while the framework keeps wide strings; this
// and wide below are the two directions of that conversion.
std::string utf8(const std::wstring& s) { return TKVStringUTF8(s).StrGet(); }
std::wstring wide(const std::string& s) { return std::wstring(TKVStringUTF8(s.c_str())); }

// What the open dialog's procedures share: where it starts and the types it lists.
struct OpenRun {
    const std::wstring* location;
    const std::vector<UInt32>* types;
};

// The dialog starts in the location it was given.
void start_at(NavCBRecPtr parms, const std::wstring* location) {
    // The start location is only a wish: when it is empty or the path does not resolve, the
    // function returns and the dialog opens wherever it otherwise would.
    if (!location || location->empty()) return;
    FSRef ref;
    const std::string path = utf8(*location);
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr) return;
    // The descriptor made here belongs to this function, so it is disposed of after the call,
    // whatever the dialog answered.
    AEDesc where;
    if (AECreateDesc(typeFSRef, &ref, sizeof ref, &where) != noErr) return;
    NavCustomControl(parms->context, kNavCtlSetLocation, &where);
    AEDisposeDesc(&where);
}

// Shared by the open and the choose-folder dialogs. The location is set at the start message
// because the dialog has to be running to take it; the other messages are ignored.
void open_events(NavEventCallbackMessage selector, NavCBRecPtr parms, void* data) {
    if (selector == kNavCBStart && data) start_at(parms, static_cast<OpenRun*>(data)->location);
}

// Decides one listed item: true shows it. An item that is no file reference is judged by its
// descriptor type alone, and a file by its Finder type and its name.
Boolean open_filter(AEDesc* item, void*, void* data, NavFilterModes) {
    const auto* run = static_cast<const OpenRun*>(data);
    if (!item || !run) return false;
    if (item->descriptorType != typeFSRef) return item->descriptorType == FOUR_CHAR_CODE("cstr");
    FSRef ref;
    if (AEGetDescData(item, &ref, sizeof ref) != noErr) return false;
    // The path is a fixed buffer filled from the descriptor; ending it by hand keeps the string
    // calls below inside it.
    ref.path[sizeof ref.path - 1] = 0;
    // Resolving the path again both proves that the item exists and tells whether it is a folder.
    // Folders pass before any type test, or the user could not browse into them.
    Boolean folder = false;
    FSRef checked;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(ref.path), &checked, &folder) != noErr)
        return false;
    if (folder) return true;
    FSCatalogInfo info{};
    // Stays 0 when the catalog gives no information, and shows never accepts 0, so such a file is
    // judged by its name alone.
    UInt32 finderType = 0;
    if (FSGetCatalogInfo(&checked, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr) ==
        noErr)
        finderType = info.finderInfo.fileType;
    const char* slash = std::strrchr(ref.path, '/');
    return FileOpenDialog::shows(*run->types, finderType, slash ? slash + 1 : ref.path);
}

// The first item of the reply as a path; empty after a cancel.
std::string run(NavDialogRef dialog, std::wstring* saveName) {
    // Runs the dialog and disposes of it on each path, so a caller must not use the reference
    // afterwards. Only the first selected item is read. saveName is written only from a valid
    // reply; after a cancel it keeps what the caller put in it.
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

// Adds the separator only where it is missing: "/tmp" becomes "/tmp/", "/tmp/" stays as it is, and
// an empty folder becomes "/".
std::wstring with_separator(const std::string& folder) {
    std::wstring w = wide(folder);
    if (w.empty() || w.back() != L'/') w += L'/';
    return w;
}

// A pop-up group's first control: 150 wide and 20 tall, 5 below the area's top.
constexpr ::Rect kPopupBounds{5, 0, 25, 150};
// The distance from the area's top once start places the control; the top in kPopupBounds only
// counts towards the height that customize asks for.
constexpr SInt16 kPopupTop = 5;
constexpr int kMostPopupItems = 256;

}  // namespace

// The save dialog's event procedure: the custom area's size, its groups made at the start,
// enabled for the type picked, read at the accept and dropped at the end.
struct FileSaveDialog::Events {
    // The toolbox hands back the dialog object that doModal passed as user data. The messages
    // build on each other: customize makes the controls, start places them and creates the menus,
    // and the later ones work on what those two left.
    static void proc(NavEventCallbackMessage selector, NavCBRecPtr parms, void* data) {
        auto* dialog = static_cast<FileSaveDialog*>(data);
        if (!dialog || !parms) return;
        switch (selector) {
            case kNavCBCustomize:
                customize(*dialog, parms->customRect);
                break;
            case kNavCBStart:
                start(*dialog, parms->context, parms->customRect);
                break;
            case kNavCBPopupMenuSelect:
                if (!parms->eventData.param) break;
                // typePicked moves mSelectedType and enable then compares the groups with it, so
                // this order matters: the other way round, the group of the previous type would
                // stay enabled.
                dialog->typePicked(
                    parms->context, static_cast<const NavMenuItemSpec*>(parms->eventData.param)->menuType);
                enable(*dialog, parms->context);
                break;
            case kNavCBAccept:
                accept(*dialog, parms->context);
                break;
            case kNavCBTerminate:
                // Only the controls of the run go; the group with its kind, attributes and type
                // stays, so the next doModal can build it again.
                for (CustomControl& g : dialog->mCustomControls) g.controls.reset();
                break;
            default:
                break;
        }
    }

    // Whether the group's type is the one the type pop-up shows.
    static bool active(const FileSaveDialog& d, const CustomControl& g) {
        // The bounds test comes first because mTypes may be empty while mSelectedType is 0; no
        // group is active then.
        return d.mSelectedType < d.mTypes.size() && d.mTypes[d.mSelectedType] == g.fileType;
    }

    // The area the pop-up groups need, asked for on the first call; later offers are taken.
    static void customize(FileSaveDialog& d, ::Rect& area) {
        SInt16 width = 0, height = 0;
        for (CustomControl& g : d.mCustomControls) {
            // A failed allocation leaves a null pointer here instead of throwing, and the later
            // steps skip a group without controls.
            if (!g.controls) g.controls.reset(new (std::nothrow) MacCustomControl);
            if (!g.controls || g.kind != kPopupMenu) continue;
            // The message can come more than once in a run, so the control is added only while the
            // group has none.
            if (g.controls->controls.empty()) {
                OneMacControl c;
                c.bounds = kPopupBounds;
                c.vOffset = kPopupTop;
                g.controls->controls.push_back(c);
            }
            for (const OneMacControl& c : g.controls->controls) {
                // The largest right and bottom edges are kept, not their sum: two pop-up groups
                // still ask for an area 150 wide and 25 tall.
                width = std::max(width, c.bounds.right);
                height = std::max(height, c.bounds.bottom);
            }
        }
        for (CustomControl& g : d.mCustomControls) {
            if (!g.controls || g.controls->controls.empty()) continue;
            // The width runs from the leftmost to the rightmost edge of the group's controls.
            // start needs it for the centring, so it has to be known before the controls are
            // placed.
            SInt16 left = g.controls->controls[0].bounds.left, right = g.controls->controls[0].bounds.right;
            for (const OneMacControl& c : g.controls->controls) {
                left = std::min(left, c.bounds.left);
                right = std::max(right, c.bounds.right);
            }
            g.controls->totalWidth = right - left;
        }
        if (area.right == 0 && area.bottom == 0) {
            area.right = width;
            area.bottom = height;
        }
    }

    // Each group's first control placed in the area; a pop-up group's menu made of its items,
    // showing its source's entry, widened for its longest item.
    static void start(FileSaveDialog& d, NavDialogRef nav, const ::Rect& area) {
        for (CustomControl& g : d.mCustomControls) {
            if (!g.controls || g.controls->controls.empty()) continue;
            MacCustomControl& group = *g.controls;
            OneMacControl& first = group.controls[0];
            // Width and height are taken before the edges move, since right and bottom are rebuilt
            // from them. With an area from 20 to 420, a group 150 wide and no horizontal offset,
            // the room is 250, the shift 125, and the control runs from 145 to 295.
            const SInt16 width = SInt16(first.bounds.right - first.bounds.left);
            const SInt16 height = SInt16(first.bounds.bottom - first.bounds.top);
            first.bounds.left = SInt16(area.left + first.hOffset + group.offsetToCenter(area));
            first.bounds.top = SInt16(area.top + first.vOffset);
            first.bounds.right = SInt16(first.bounds.left + width);
            first.bounds.bottom = SInt16(first.bounds.top + height);
            if (g.kind != kPopupMenu || !g.attributes) continue;
            std::vector<std::string> entries;
            long widest = 0;
            for (int i = 0; i < kMostPopupItems; ++i) {
                // Entries are read in order and the first gap ends the menu: with item_0, item_1
                // and item_3 only two entries are made. kMostPopupItems bounds the loop.
                const auto it = g.attributes->find("item_" + std::to_string(i));
                if (it == g.attributes->end() || it->second.empty()) break;
                const std::wstring text = String::Table::instance().getString(it->second);
                widest = std::max(widest, Mac::TextMetrics::measureString(text).width);
                entries.push_back(utf8(text));
            }
            // Menu values count from 1 and the source counts from 0. A source holding 2 shows the
            // third entry here, and accept takes the 1 off again. Without a source the first entry
            // shows.
            SInt16 value = 1;
            if (const auto it = g.attributes->find("data-source"); it != g.attributes->end())
                if (auto* source =
                        dynamic_cast<DataSource<short>*>(DataSourceRegistry::instance()->find(it->second))) {
                    group.source = source;
                    value = SInt16(source->getValue() + 1);
                }
            // The menu gets 130 percent of its longest text. A text 200 wide needs 260; a control
            // 150 wide then grows by 55 on each side, which keeps its centre. The clamps hold the
            // edges within the 16 bits of a Rect.
            const long needed = widest * 130 / 100;
            if (width < needed) {
                const long grow = (needed - width) / 2;
                first.bounds.left = SInt16(std::max<long>(first.bounds.left - grow, -32768));
                first.bounds.right = SInt16(std::min<long>(first.bounds.right + grow, 32767));
            }
            if (NavAddCustomPopup(nav, &first.bounds, entries, value, &first.control) != noErr) {
                // Item 0 means no control: enable and accept both test for it, so a pop-up that
                // could not be made is passed over and the remaining groups are still tried.
                first.control = 0;
                continue;
            }
            // The call sets the enabled state and the value together, so the present value is read
            // and handed back to leave the choice alone.
            NavSetCustomItemState(nav, first.control, active(d, g), NavGetCustomItemValue(nav, first.control));
        }
    }

    // The controls of the group of the type picked take picks; the others do not.
    static void enable(FileSaveDialog& d, NavDialogRef nav) {
        for (const CustomControl& g : d.mCustomControls) {
            if (!g.controls) continue;
            for (const OneMacControl& c : g.controls->controls)
                if (c.control)
                    NavSetCustomItemState(nav, c.control, active(d, g), NavGetCustomItemValue(nav, c.control));
        }
    }

    // The choice of the group of the type the save is made with, from 0.
    static void accept(FileSaveDialog& d, NavDialogRef nav) {
        // Choices are copied into mAccepted instead of being written at once: the save may still
        // be refused in doModal, and the groups are dropped when the dialog ends.
        for (const CustomControl& g : d.mCustomControls) {
            if (!active(d, g) || !g.controls || !g.controls->source || g.controls->controls.empty() ||
                !g.controls->controls[0].control)
                continue;
            d.mAccepted.emplace_back(g.controls->source,
                                     SInt16(NavGetCustomItemValue(nav, g.controls->controls[0].control) - 1));
        }
    }
};

SInt32 FileSaveDialog::MacCustomControl::offsetToCenter(const ::Rect& area) const {
    // Computed in 32 bits, so the difference of two 16-bit edges cannot overflow. An area 400 wide
    // with a group of 150 gives 125; a group wider than the area gives 0 and starts at the left
    // edge.
    const SInt32 room = (SInt32(area.right) - area.left) - totalWidth;
    return room > 0 ? room / 2 : 0;
}

bool FileSaveDialog::addCustomControl(eControls kind, const std::map<std::string, std::string>& attributes,
                                      UInt32 fileType) {
    // The controls pointer stays null until the dialog asks for its custom area, so groups can be
    // added in any number before doModal without touching the toolbox.
    CustomControl g;
    g.kind = kind;
    g.attributes = &attributes;
    g.fileType = fileType;
    mCustomControls.push_back(std::move(g));
    return true;
}

void CommonFileDialog::setTitleFromXml(const std::string& reference) {
    mTitle = String::Table::instance().getString(reference);
}

bool FileOpenDialog::shows(const std::vector<UInt32>& types, UInt32 finderType,
                           const std::string& name) {
    // Type 0 stands for "no type known" and is refused even if the list holds a 0; otherwise each
    // file without a Finder type could match.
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
    // The callbacks reach these members through a pointer to this local. That holds because run
    // disposes of the dialog before doModal returns.
    OpenRun shared{&mLocation, &mTypes};
    NavDialogRef dialog = nullptr;
    const OSStatus made = NavCreateGetFileDialog(&options, nullptr, open_events, nullptr,
                                                 open_filter, &shared, &dialog);
    CFRelease(options.windowTitle);
    if (made != noErr || !dialog) return false;
    const std::string path = run(dialog, nullptr);
    const size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos) return false;
    // The path is split at its last separator: "/a/b/scan.tif" gives the name "scan.tif" and the
    // location "/a/b/". Keeping the separator in the second part also makes "/scan.tif" give "/"
    // as its folder.
    mFileName = wide(path.substr(slash + 1));
    mLocation = with_separator(path.substr(0, slash + 1));
    return true;
}

std::wstring FileSaveDialog::rewriteExtension(const std::wstring& name,
                                              const std::wstring& oldExtension,
                                              const std::wstring& newExtension) {
    // With ".tif" to ".jpg", "scan.tif" becomes "scan.jpg" and a bare "scan" becomes "scan.jpg"
    // too. The comparison is exact, so "scan.TIF" keeps its ending and becomes "scan.TIF.jpg".
    std::wstring out = name;
    if (!oldExtension.empty() && out.size() >= oldExtension.size() &&
        out.compare(out.size() - oldExtension.size(), oldExtension.size(), oldExtension) == 0)
        out.erase(out.size() - oldExtension.size());
    return out + newExtension;
}

void FileSaveDialog::typePicked(void* dialog, size_t entry) {
    if (entry >= mTypeExtensions.size()) return;
    auto* nav = static_cast<NavDialogRef>(dialog);
    // Takes the name as it stands in the dialog, so what the user has typed survives the change of
    // type. Without a dialog only mSelectedType changes; the renamed text is dropped.
    const std::wstring typed = nav ? CFStringGetWideString(NavDialogGetSaveFileName(nav)) : mFileName;
    const std::wstring renamed =
        rewriteExtension(typed, mTypeExtensions[mSelectedType], mTypeExtensions[entry]);
    // Must follow the rename, which needs the extension of the type selected until now.
    mSelectedType = entry;
    if (!nav) return;
    CFStringRef name = CFStringCreateWithWideString(renamed);
    NavDialogSetSaveFileName(nav, name);
    CFRelease(name);
}

bool FileSaveDialog::doModal(const IFrameworkObject*) {
    // The pop-up's entries: the type's name and first extension from the string tables.
    String::Table& table = String::Table::instance();
    // Both lists are rebuilt in the order of mTypes, so one index serves the types, the names, the
    // extensions and the pop-up entry.
    mTypeNames.clear();
    mTypeExtensions.clear();
    mSelectedType = 0;
    for (size_t i = 0; i < mTypes.size(); ++i) {
        // The tables are keyed by the type code as a signed decimal number: the code "TIFF" is
        // looked up as 1414088262.
        const std::wstring key = std::to_wstring(int32_t(mTypes[i]));
        std::wstring extension = table.getString(L"NTS File Type Extension", key);
        // Only the first of the extensions joined by "|" is kept: "tif|tiff" gives ".tif". Without
        // a "|" the whole text is taken.
        extension = L"." + extension.substr(0, extension.find(L'|'));
        mTypeExtensions.push_back(extension);
        mTypeNames.push_back(table.getString(L"File Type Names", key));
        // When the default is not among the types, the first entry stays selected; if it occurs
        // twice, the last one wins.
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
    // Groups and choices of an earlier run are cleared before the dialog exists, because its
    // procedure may fill them as soon as it is called.
    for (CustomControl& g : mCustomControls) g.controls.reset();
    mAccepted.clear();
    const OSStatus made = NavCreatePutFileDialog(&options, mDefault, FOUR_CHAR_CODE("****"),
                                                 Events::proc, this, &dialog);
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
    // Remembered so that a type picked in a dialog that ends without a save does not stick.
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
    // The test for an empty list also protects the subtraction, which would wrap around at size 0.
    if (!mTypes.empty()) mDefault = mTypes[std::min(mSelectedType, mTypes.size() - 1)];
    for (const auto& [source, value] : mAccepted) source->setValue(value);
    mAccepted.clear();
    return true;
}

bool ChooseFolderDialog::doModal(const IFrameworkObject*) {
    NavDialogCreationOptions options;
    NavGetDefaultDialogCreationOptions(&options);
    options.message = CFStringCreateWithWideString(mTitle);
    options.modality = kWindowModalityAppModal;
    NavDialogRef dialog = nullptr;
    // No types are needed because this dialog is created without a filter; open_events reads the
    // location only.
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
