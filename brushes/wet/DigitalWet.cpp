#include "brushes/wet/DigitalWet.h"

#include "brushes/engine/BrushEngineBoundary.h"

DigitalWet::DigitalWet(picture*, SInt16, bool) {}

void DigitalWet::CreateWetDB(picture* owner, bool flag) {
    SInt16 height = 0, width = 0;
    if (glbFunc.zvtGetPictureSize(owner, &height, &width) != 0 || height <= 0 || width <= 0) return;
    if (!wet_db_.valid())
        picture_database::new_database(wet_db_, owner, width, height, 0, 0, flag, 0, 255);
    if (!marker_db_.valid())
        picture_database::new_database(marker_db_, owner, width, height, 0, 0, flag, 0, 255);
}

void DigitalWet::DryMarker(picture*) { marker_db_.release(); }
