/*
 * Keeps one clipboard for the process in Board() and matches it with the system's through the
 * PlatformClipboard calls. Reads run Refresh first, which takes over what another program copied
 * and then lets Keep have promised data made; the answer comes from flavors. Writes go into
 * flavors or promised, and text and promised pictures are passed on to the system clipboard as
 * well.
 */
#include "platform/dnd/Scrap.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "platform/core/MacErrors.h"

namespace {

// One process-wide clipboard; its reference only names it.
struct Clipboard {
    std::map<ScrapFlavorType, std::vector<UInt8>> flavors;
    std::set<ScrapFlavorType> promised;  // listed, their data not made yet
    ScrapPromiseKeeperProcPtr keeper = nullptr;
    void* keeper_data = nullptr;
    bool keeping = false;  // the keeper is running
    UInt32 changes = 0;    // without the system clipboard: our own changes
};

Clipboard& Board() {
    static Clipboard board;
    return board;
}

ScrapRef TheScrap() { return reinterpret_cast<ScrapRef>(&Board()); }

// The system clipboard's text replaces ours: another program may have copied since.
void RefreshText() {
    std::string text;
    if (!PlatformClipboardGetText(text)) return;
    if (text.empty())
        Board().flavors.erase(kScrapFlavorTypeText);
    else
        Board().flavors[kScrapFlavorTypeText].assign(text.begin(), text.end());
}

// While another program holds the system clipboard its picture is the one there is.
void RefreshPicture() {
    if (!PlatformClipboardOwned() && PlatformClipboardChanges() != 0) {
        std::vector<UInt8> png;
        // Our promise ended when the other program copied; left in place, it would make Keep run
        // the keeper and put our old picture over theirs.
        Board().promised.erase(kScrapFlavorTypePNG);
        if (PlatformClipboardGetPicture(png) && !png.empty())
            Board().flavors[kScrapFlavorTypePNG] = std::move(png);
        else
            Board().flavors.erase(kScrapFlavorTypePNG);
    }
}

// While another program holds the clipboard its vector art is the one there is; while we hold
// it, what our copy put.
void RefreshVectorArt() {
    if (!PlatformClipboardOwned() && PlatformClipboardChanges() != 0) {
        std::vector<UInt8> art;
        if (PlatformClipboardGetVectorArt(art) && !art.empty())
            Board().flavors[kScrapFlavorTypeVectorArt] = std::move(art);
        else
            Board().flavors.erase(kScrapFlavorTypeVectorArt);
    }
}

// The promised flavor's data made, once.
void Keep(ScrapFlavorType type) {
    Clipboard& b = Board();
    if (!b.promised.count(type) || b.keeping) return;
    // Taken off before the call, so a keeper that puts no data is not asked again. With no keeper
    // the promise simply lapses.
    b.promised.erase(type);
    if (!b.keeper) return;
    // The keeper may read the scrap itself; the flag stops that from starting it a second time.
    b.keeping = true;
    b.keeper(TheScrap(), type, b.keeper_data);
    b.keeping = false;
}

void Refresh(ScrapFlavorType type) {
    if (type == kScrapFlavorTypeText) RefreshText();
    if (type == kScrapFlavorTypePNG) RefreshPicture();
    if (type == kScrapFlavorTypeVectorArt) RefreshVectorArt();
    Keep(type);
}

}  // namespace

OSStatus ClearCurrentScrap() {
    Board().flavors.clear();
    Board().promised.clear();
    ++Board().changes;
    PlatformClipboardClear();
    return noErr;
}

OSStatus GetCurrentScrap(ScrapRef* scrap) {
    if (!scrap) return paramErr;
    *scrap = TheScrap();
    return noErr;
}

OSStatus PutScrapFlavor(ScrapRef scrap, ScrapFlavorType type, ScrapFlavorFlags, Size size,
                        const void* data) {
    if (scrap != TheScrap()) return noScrapErr;
    Clipboard& b = Board();
    if (size == kScrapFlavorSizeUnknown && !data) {
        // The old data must go, or a reader would get it when the keeper puts nothing.
        b.flavors.erase(type);
        b.promised.insert(type);
        ++b.changes;
        if (type == kScrapFlavorTypePNG) {
            // Vector art reaches the system clipboard along with this promise, so a copy has to
            // put it before promising the picture.
            auto art = b.flavors.find(kScrapFlavorTypeVectorArt);
            PlatformClipboardPromisePicture(art == b.flavors.end() ? std::vector<UInt8>()
                                                                   : art->second);
        }
        return noErr;
    }
    // Size 0 with null data is accepted and stores an empty flavor; -1 together with data ends
    // here as paramErr.
    if (size < 0 || (size > 0 && !data)) return paramErr;
    const UInt8* p = static_cast<const UInt8*>(data);
    b.flavors[type].assign(p, p + size);
    b.promised.erase(type);
    if (type == kScrapFlavorTypeText) {
        // Data put for other types is not counted, so a keeper delivering a promised picture does
        // not look like a new copy.
        ++b.changes;
        // The system clipboard then holds the text alone: a promised picture is gone from it.
        if (PlatformClipboardSetText(static_cast<const char*>(data), size)) {
            b.promised.clear();
            b.flavors.erase(kScrapFlavorTypePNG);
            b.flavors.erase(kScrapFlavorTypeVectorArt);
        }
    }
    return noErr;
}

OSStatus SetScrapPromiseKeeper(ScrapRef scrap, ScrapPromiseKeeperProcPtr keeper,
                               const void* user_data) {
    if (scrap != TheScrap()) return noScrapErr;
    Board().keeper = keeper;
    Board().keeper_data = const_cast<void*>(user_data);
    return noErr;
}

OSStatus GetScrapState(ScrapRef scrap, Boolean* ours, UInt32* changes) {
    if (scrap != TheScrap()) return noScrapErr;
    const UInt32 system = PlatformClipboardChanges();
    if (ours) *ours = system == 0 || PlatformClipboardOwned();
    // A sum of two counters, meant to be compared with an earlier value. Without an application
    // the system's part is 0, and a clear followed by a text put adds 2.
    if (changes) *changes = system + Board().changes;
    return noErr;
}

OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType type, Size* size) {
    if (scrap != TheScrap()) return noScrapErr;
    if (!size) return paramErr;
    // The size of a promised flavor is unknown until its data is made, so asking for the size
    // already runs the keeper.
    Refresh(type);
    auto it = Board().flavors.find(type);
    if (it == Board().flavors.end()) return noTypeErr;
    *size = Size(it->second.size());
    return noErr;
}

OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType type, Size* size, void* data) {
    if (scrap != TheScrap()) return noScrapErr;
    if (!size || *size < 0 || (*size > 0 && !data)) return paramErr;
    Refresh(type);
    auto it = Board().flavors.find(type);
    if (it == Board().flavors.end()) return noTypeErr;
    Size n = std::min<Size>(*size, Size(it->second.size()));
    if (n) std::memcpy(data, it->second.data(), size_t(n));
    *size = n;
    return noErr;
}

bool ScrapKeepPromise(ScrapFlavorType type, std::vector<UInt8>& data) {
    // The system clipboard calls this to answer another program, so it goes straight to Keep;
    // Refresh would ask that same clipboard back.
    Keep(type);
    auto it = Board().flavors.find(type);
    if (it == Board().flavors.end()) return false;
    data = it->second;
    return true;
}
