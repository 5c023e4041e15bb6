// The clipboard (Scrap Manager): flavors of data by type. The text flavor follows the
// system clipboard while the application object runs.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"

typedef struct OpaqueScrapRef* ScrapRef;
typedef FourCharCode ScrapFlavorType;
typedef UInt32 ScrapFlavorFlags;

constexpr ScrapFlavorType kScrapFlavorTypeText = FOUR_CHAR_CODE("TEXT");
constexpr ScrapFlavorFlags kScrapFlavorMaskNone = 0;

constexpr OSErr noScrapErr = -100;  // no clipboard
constexpr OSErr noTypeErr = -102;   // the clipboard holds no such flavor

OSStatus ClearCurrentScrap();
OSStatus GetCurrentScrap(ScrapRef* scrap);
OSStatus PutScrapFlavor(ScrapRef scrap, ScrapFlavorType type, ScrapFlavorFlags flags, Size size,
                        const void* data);
OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType type, Size* size);
// Copies at most *size bytes and sets *size to the bytes copied.
OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType type, Size* size, void* data);

// Private to the layer: the system clipboard's text, through the application object.
bool PlatformClipboardSetText(const char* bytes, Size size);
bool PlatformClipboardClear();
bool PlatformClipboardGetText(std::string& bytes);
