/*
 * Swaps brush definitions in and out of the global bdef through one controller made on demand.
 * saveBrush only opens a scope; the first setCurrentBrush inside it sets the user's brush aside,
 * and the outermost restoreBrush brings that back and rebuilds. The depth, saved and building
 * flags together decide whether listeners are told.
 */
#include "BrushLab/creator/BLBrushController.h"

#include <algorithm>

#include "brushes/library/CurrentBrush.h"

namespace {

void copy_into_current(const BrushDefinition& def) {
    // Carried across the assignment so that bdef keeps its own parser and not def's.
    XML_ParserStruct* parser = bdef.parser;
    bdef = def;
    bdef.parser = parser;
}

}  // namespace

BLBrushController* BLBrushController::sInstance = nullptr;

BLBrushController& BLBrushController::instance() {
    if (!sInstance) sInstance = new BLBrushController;
    return *sInstance;
}

void BLBrushController::finalize() {
    delete sInstance;
    sInstance = nullptr;
}

BrushDefinition* BLBrushController::currentBrush() { return &bdef; }

void BLBrushController::saveBrush() {
    if (mSaveDepth++ == 0) mSaved = false;
}

void BLBrushController::restoreBrush() {
    if (mSaveDepth <= 0) return;  // an unbalanced close restores nothing
    if (--mSaveDepth > 0 || !mSaved) return;
    copy_into_current(mSavedVariant);
    mBuilding = true;
    build_current_variant(false);
    mBuilding = false;
    mSaved = false;
}

void BLBrushController::setCurrentBrush(const BrushDefinition& def, bool keepSize, float maxRadius) {
    // Only the first change in a scope is copied; a second copy would replace the user's brush
    // with a preview.
    if (mSaveDepth > 0 && !mSaved) {
        mSavedVariant = bdef;
        mSaved = true;
    }
    const float userRadius = bdef.radius;
    copy_into_current(def);
    if (maxRadius != 0.0f) bdef.radius = std::min(maxRadius, bdef.radius);
    // Applied last: with def at 40, maxRadius 25 and a user radius of 60, the result is 60, or 25
    // without keepSize.
    if (keepSize) bdef.radius = userRadius;
    // The rebuild tells the program the brush changed, which reaches currentBrushChanged: the
    // one message is this call's own.
    mBuilding = true;
    build_current_variant(!mSaved);
    mBuilding = false;
    if (mSaveDepth == 0) broadcastMessage(kBLMsgCurrentBrushChanged, nullptr);
}

void BLBrushController::currentBrushChanged() {
    if (mSaveDepth == 0 && !mSaved && !mBuilding) broadcastMessage(kBLMsgCurrentBrushChanged, nullptr);
}
