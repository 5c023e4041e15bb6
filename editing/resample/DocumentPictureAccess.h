// The document model's pictures handed to the raster image processor's mip-map pyramid: their
// size, colour plane and pattern attributes, and scrap pictures for the level store.
#pragma once

#include "LumivarRIPLib/Source/Mip/PictureAccess.h"

class DocumentPictureAccess : public IPictureAccess {
public:
    SInt16 Width(picture* p) override;
    SInt16 Height(picture* p) override;
    IPictureDatabase* MainRaster(picture* p) override;
    IPictureDatabase* Plane(picture* p, SInt16 plane) override;
    bool Floating(picture* p) override;
    bool ItemMaskProtected(picture* p) override;
    bool ItemMaskInverted(picture* p) override;
    PicturePattern Pattern(picture* p) override;
    void SetPattern(picture* p, const PicturePattern& pattern) override;
    // The document's pictures keep transparency in their mask bytes.
    bool MaskIsCoverage(picture* p) override;
    picture* MakeScrap(short height, short width, unsigned long colour) override;
    void DisposeScrap(picture* p) override;
};

// Installs the document pictures' access, the resampling fetches and the picture's disposal of
// its pyramid; called at start-up.
void InstallMipServices();
