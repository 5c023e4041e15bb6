#include "BrushLab/creator/BLBrushController.h"

#include <algorithm>

#include "brushes/library/CurrentBrush.h"

namespace {

template <typename T>
void forget(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

void copy_into_current(const BrushDefinition& def) {
    XML_ParserStruct* parser = bdef.parser;
    bdef = def;
    bdef.parser = parser;
}

}  // namespace

BLListener::~BLListener() {
    for (BLBroadcaster* b : mBroadcasters) forget(b->mListeners, this);
}

BLBroadcaster::~BLBroadcaster() {
    for (BLListener* l : mListeners) forget(l->mBroadcasters, this);
}

void BLBroadcaster::AddListener(BLListener* listener) {
    if (!listener || std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end()) return;
    mListeners.push_back(listener);
    listener->mBroadcasters.push_back(this);
}

void BLBroadcaster::RemoveListener(BLListener* listener) {
    if (!listener) return;
    forget(mListeners, listener);
    forget(listener->mBroadcasters, static_cast<BLBroadcaster*>(this));
}

void BLBroadcaster::BroadcastMessage(int message, void* data) {
    const std::vector<BLListener*> snapshot = mListeners;
    for (BLListener* l : snapshot)
        if (std::find(mListeners.begin(), mListeners.end(), l) != mListeners.end()) l->ListenToMessage(message, data);
}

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
    if (mSaveDepth > 0 && !mSaved) {
        mSavedVariant = bdef;
        mSaved = true;
    }
    const float userRadius = bdef.radius;
    copy_into_current(def);
    if (maxRadius != 0.0f) bdef.radius = std::min(maxRadius, bdef.radius);
    if (keepSize) bdef.radius = userRadius;
    // The rebuild tells the program the brush changed, which reaches currentBrushChanged: the
    // one message is this call's own.
    mBuilding = true;
    build_current_variant(!mSaved);
    mBuilding = false;
    if (mSaveDepth == 0) BroadcastMessage(kBLMsgCurrentBrushChanged, nullptr);
}

void BLBrushController::currentBrushChanged() {
    if (mSaveDepth == 0 && !mSaved && !mBuilding) BroadcastMessage(kBLMsgCurrentBrushChanged, nullptr);
}
