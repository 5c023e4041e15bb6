#include "platform/dnd/Scrap.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/core/MacErrors.h"

namespace {

// One process-wide clipboard; its reference only names it.
std::map<ScrapFlavorType, std::vector<UInt8>>& Flavors() {
    static std::map<ScrapFlavorType, std::vector<UInt8>> flavors;
    return flavors;
}

ScrapRef TheScrap() { return reinterpret_cast<ScrapRef>(&Flavors()); }

// The system clipboard's text replaces ours: another program may have copied since.
void RefreshText() {
    std::string text;
    if (!PlatformClipboardGetText(text)) return;
    if (text.empty())
        Flavors().erase(kScrapFlavorTypeText);
    else
        Flavors()[kScrapFlavorTypeText].assign(text.begin(), text.end());
}

}  // namespace

OSStatus ClearCurrentScrap() {
    Flavors().clear();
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
    if (size < 0 || (size > 0 && !data)) return paramErr;
    const UInt8* p = static_cast<const UInt8*>(data);
    Flavors()[type].assign(p, p + size);
    if (type == kScrapFlavorTypeText)
        PlatformClipboardSetText(static_cast<const char*>(data), size);
    return noErr;
}

OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType type, Size* size) {
    if (scrap != TheScrap()) return noScrapErr;
    if (!size) return paramErr;
    if (type == kScrapFlavorTypeText) RefreshText();
    auto it = Flavors().find(type);
    if (it == Flavors().end()) return noTypeErr;
    *size = Size(it->second.size());
    return noErr;
}

OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType type, Size* size, void* data) {
    if (scrap != TheScrap()) return noScrapErr;
    if (!size || *size < 0 || (*size > 0 && !data)) return paramErr;
    if (type == kScrapFlavorTypeText) RefreshText();
    auto it = Flavors().find(type);
    if (it == Flavors().end()) return noTypeErr;
    Size n = std::min<Size>(*size, Size(it->second.size()));
    if (n) std::memcpy(data, it->second.data(), size_t(n));
    *size = n;
    return noErr;
}
