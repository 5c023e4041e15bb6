// The one place that makes a brush variant current for the Brush Creator: it can set the
// user's variant aside around previews (BLStBrushState) and tells its listeners, with message
// kBLMsgCurrentBrushChanged, when the current variant changes for real.
#pragma once

#include <vector>

#include "BrushLab/views/BLBroadcaster.h"
#include "brushes/BrushDefinition.h"

class BLBrushController : public BLBroadcaster {
public:
    static BLBrushController& instance();
    // Deletes the controller; the next instance() makes a new one.
    static void finalize();

    BrushDefinition* currentBrush();
    void saveBrush();
    void restoreBrush();
    // Makes def current. keepSize keeps the user's radius; a non-zero maxRadius limits the
    // radius (keepSize wins). Inside a scope the user's variant is set aside first and no
    // message goes out.
    void setCurrentBrush(const BrushDefinition& def, bool keepSize, float maxRadius);
    // For code that changed the current variant itself; quiet inside a scope.
    void currentBrushChanged();

    int saveDepth() const { return mSaveDepth; }
    bool saved() const { return mSaved; }

private:
    BLBrushController() = default;
    static BLBrushController* sInstance;
    int mSaveDepth = 0;
    bool mSaved = false;
    bool mBuilding = false;
    BrushDefinition mSavedVariant;
};

// Sets the user's variant aside for its lifetime: whatever was made current inside comes back
// to it, and nobody is told.
class BLStBrushState {
public:
    BLStBrushState() { BLBrushController::instance().saveBrush(); }
    ~BLStBrushState() { BLBrushController::instance().restoreBrush(); }
    BLStBrushState(const BLStBrushState&) = delete;
    BLStBrushState& operator=(const BLStBrushState&) = delete;
};
