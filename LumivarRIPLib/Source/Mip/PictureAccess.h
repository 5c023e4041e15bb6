// The document pictures as the raster image processor sees them. The document model owns the
// picture's layout; it installs this interface when it starts, so that the mip-map pyramid
// and the resampling fetches can read a picture's size, main raster and pattern attributes and
// make the scrap picture that holds a pyramid's levels.
#pragma once

#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "platform/core/MacTypes.h"

class picture;

struct PicturePattern {
    UInt8 wrap = 0;          // set when the picture repeats as a pattern
    SInt16 wrapMode = 0;     // 1 both ways; 2 rows of repetitions shifted sideways, 3 columns down
    SInt16 brickOffset = 0;  // pixels
    SInt16 further[2] = {0, 0};  // carried along with the others, not read here
};

class IPictureAccess {
public:
    virtual ~IPictureAccess() = default;
    virtual SInt16 Width(picture* p) = 0;
    virtual SInt16 Height(picture* p) = 0;
    // The 32-bit main raster; null when the picture has none.
    virtual IPictureDatabase* MainRaster(picture* p) = 0;
    // The plane of that number (0 the main raster); null when the picture has none.
    virtual IPictureDatabase* Plane(picture* p, SInt16 plane) {
        return plane == 0 ? MainRaster(p) : nullptr;
    }
    // A floating layer, and its item mask's protect and inverted switches: they decide which
    // transparency byte marks a pixel as holding no colour.
    virtual bool Floating(picture*) { return false; }
    virtual bool ItemMaskProtected(picture*) { return false; }
    virtual bool ItemMaskInverted(picture*) { return false; }
    virtual PicturePattern Pattern(picture* p) = 0;
    virtual void SetPattern(picture* p, const PicturePattern& pattern) = 0;
    // The mask-polarity flag that the picture's kind selects: true when its pixels' mask bytes
    // are coverage (255 covered) rather than transparency.
    virtual bool MaskIsCoverage(picture* p) = 0;
    // A free-standing picture of that size filled with colour; null when either size is below 1
    // or it cannot be made.
    virtual picture* MakeScrap(short height, short width, unsigned long colour) = 0;
    virtual void DisposeScrap(picture* p) = 0;
};

// Null until the document model installs its access.
void RIP_SetPictureAccess(IPictureAccess* access);
IPictureAccess* RIP_GetPictureAccess();
