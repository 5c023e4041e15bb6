// The clipboard (Scrap Manager): flavors of data by type. The text and picture flavors follow
// the system clipboard while the application object runs: text as plain text, the picture as a
// PNG image. A flavor can be promised: it is listed on the system clipboard at once and its
// data made by the promise keeper only when some program (this one too) asks for it.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

typedef struct OpaqueScrapRef* ScrapRef;
typedef FourCharCode ScrapFlavorType;
typedef UInt32 ScrapFlavorFlags;

constexpr ScrapFlavorType kScrapFlavorTypeText = FOUR_CHAR_CODE("TEXT");
// A picture, PNG-encoded.
constexpr ScrapFlavorType kScrapFlavorTypePNG = FOUR_CHAR_CODE("PNGf");
// Vector art as EPS text of vector shapes: what another program put on the clipboard, or what
// our copy of shapes put there beside the picture's promise.
constexpr ScrapFlavorType kScrapFlavorTypeVectorArt = FOUR_CHAR_CODE("AICB");
constexpr ScrapFlavorFlags kScrapFlavorMaskNone = 0;
// The size given with no data to promise a flavor.
constexpr Size kScrapFlavorSizeUnknown = -1;

// Called for a promised flavor when it is asked for; it puts the flavor's data (or leaves the
// flavor without data, which the asker then does not get).
typedef OSStatus (*ScrapPromiseKeeperProcPtr)(ScrapRef scrap, ScrapFlavorType type,
                                              void* user_data);

constexpr OSErr noScrapErr = -100;  // no clipboard
constexpr OSErr noTypeErr = -102;   // the clipboard holds no such flavor

OSStatus ClearCurrentScrap();
OSStatus GetCurrentScrap(ScrapRef* scrap);
OSStatus PutScrapFlavor(ScrapRef scrap, ScrapFlavorType type, ScrapFlavorFlags flags, Size size,
                        const void* data);
OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType type, Size* size);
// Copies at most *size bytes and sets *size to the bytes copied.
OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType type, Size* size, void* data);

// The keeper of the promised flavors from now on (null: none, promises then give nothing).
OSStatus SetScrapPromiseKeeper(ScrapRef scrap, ScrapPromiseKeeperProcPtr keeper,
                               const void* user_data);
// Whether this program holds the system clipboard now, and how many times the system clipboard
// has changed (by any program) since the program started.
OSStatus GetScrapState(ScrapRef scrap, Boolean* ours, UInt32* changes);

// Private to the layer: the system clipboard's text, through the application object.
bool PlatformClipboardSetText(const char* bytes, Size size);
bool PlatformClipboardClear();
bool PlatformClipboardGetText(std::string& bytes);
// Lists the picture flavor (promised) on the system clipboard, and the vector art beside it when
// there is some; the picture other programs then ask for comes from ScrapKeepPromise.
bool PlatformClipboardPromisePicture(const std::vector<UInt8>& vector_art);
// The system clipboard's picture as PNG bytes, when it holds one.
bool PlatformClipboardGetPicture(std::vector<UInt8>& png);
// The system clipboard's vector art (EPS or Illustrator clipboard text), when it holds some.
bool PlatformClipboardGetVectorArt(std::vector<UInt8>& data);
bool PlatformClipboardOwned();
UInt32 PlatformClipboardChanges();
// The data of a promised flavor, the keeper called first when it has not run; false without.
bool ScrapKeepPromise(ScrapFlavorType type, std::vector<UInt8>& data);
