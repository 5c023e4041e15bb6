/*
 * Links broadcasters and listeners in both directions and passes numbered messages along the
 * links. Each side holds plain pointers and owns nothing; addListener and removeListener edit both
 * lists together, and either destructor takes the object out of the other side's list. A pair
 * linked twice has two entries on both sides and hears each message twice.
 */
#include "BrushLab/views/BLBroadcaster.h"

#include <algorithm>

namespace {

template <typename T>
bool forget_first(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

template <typename T>
void forget_all(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

BLListener::~BLListener() {
    // Each removal edits our own list, so work on a copy.
    const std::vector<BLBroadcaster*> linked = mBroadcasters;
    for (BLBroadcaster* b : linked) forget_all(b->mListeners, static_cast<BLListener*>(this));
    mBroadcasters.clear();
}

// Edits this side alone; addListener calls it to complete a link.
void BLListener::addBroadcaster(BLBroadcaster* broadcaster) {
    if (broadcaster) mBroadcasters.push_back(broadcaster);
}

void BLListener::removeBroadcaster(BLBroadcaster* broadcaster) { forget_first(mBroadcasters, broadcaster); }

BLBroadcaster::~BLBroadcaster() {
    const std::vector<BLListener*> listening = mListeners;
    for (BLListener* l : listening) forget_all(l->mBroadcasters, this);
    mListeners.clear();
}

void BLBroadcaster::addListener(BLListener* listener) {
    if (!listener) return;
    mListeners.push_back(listener);
    listener->addBroadcaster(this);
}

void BLBroadcaster::removeListener(BLListener* listener) {
    if (!listener || !forget_first(mListeners, listener)) return;
    listener->removeBroadcaster(this);
}

void BLBroadcaster::broadcastMessage(int message, void* data) {
    // A listener may remove itself or others, or add new ones, while it hears the message.
    std::vector<BLListener*> pending = mListeners;
    for (size_t i = 0; i < pending.size(); ++i) {
        BLListener* l = pending[i];
        // Counts the earlier turns of this listener. If one linked twice drops a link at its first
        // turn, one link is left against one turn taken, so the second is skipped. A destroyed
        // listener is only compared, never called.
        const size_t before = size_t(std::count(pending.begin(), pending.begin() + long(i), l));
        if (size_t(std::count(mListeners.begin(), mListeners.end(), l)) <= before) continue;
        l->listenToMessage(message, data);
    }
}

void BLBroadcaster::broadcastValueMessage(void* data) {
    // A value message of 0 means there is none to send.
    if (mValueMessage != 0) broadcastMessage(mValueMessage, data);
}
