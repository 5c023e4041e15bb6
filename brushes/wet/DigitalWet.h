// The digital-watercolour object of a picture: its wet plane and the marker's wet plane.
#pragma once

#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"
#include "platform/core/MacTypes.h"

class DigitalWet {
public:
    // Set by the tile walker before a digital-wet walk: 1 watercolour, 0 marker.
    UInt8 mode = 1;

    DigitalWet() = default;
    DigitalWet(picture* owner, SInt16 size, bool flag);

    // True while the picture holds no wet paint.
    bool AllDry() const {
        return wet_rect.bottom <= wet_rect.top || wet_rect.right <= wet_rect.left;
    }
    // The part of the picture that holds wet paint (top, left, bottom, right).
    Rect GetWetRect() const { return wet_rect; }

    bool WetDBValid() const { return wet_db_.valid(); }
    bool MarkerWetDBValid() const { return marker_db_.valid(); }
    // Creates whichever wet plane of the picture is missing, the picture's size.
    void CreateWetDB(picture* owner, bool flag);
    // The marker's strokes stop being wet: its plane is let go.
    void DryMarker(picture* owner);

    picture_database& wet_db() { return wet_db_; }
    picture_database& marker_db() { return marker_db_; }

    Rect wet_rect{0, 0, 0, 0};

private:
    picture_database wet_db_;
    picture_database marker_db_;
};
