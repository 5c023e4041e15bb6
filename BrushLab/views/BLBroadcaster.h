// The numbered messages through which the Brush Creator's controls and panels talk: a
// broadcaster calls each of its listeners in the order they were added (a listener added twice
// hears twice). Either side may go first: the other forgets it.
#pragma once

#include <vector>

// The Brush Creator's message numbers.
enum : int {
    kBLMsgRandomize = 2,
    kBLMsgCurrentBrushChanged = 3,
    kBLMsgGridCellChosen = 4,
    kBLMsgRandomizerAmount = 5,
    kBLMsgClearScratchPad = 6,
    kBLMsgBrushCategoryChosen = 8,
    kBLMsgVariantChosen = 9,
    kBLMsgTransposer = 10,
};

class BLBroadcaster;

class BLListener {
public:
    BLListener() = default;
    BLListener(const BLListener&) = delete;
    BLListener& operator=(const BLListener&) = delete;
    virtual ~BLListener();
    virtual void listenToMessage(int message, void* data) = 0;

    void addBroadcaster(BLBroadcaster* broadcaster);
    void removeBroadcaster(BLBroadcaster* broadcaster);
    const std::vector<BLBroadcaster*>& broadcasters() const { return mBroadcasters; }

private:
    friend class BLBroadcaster;
    std::vector<BLBroadcaster*> mBroadcasters;
};

class BLBroadcaster {
public:
    BLBroadcaster() = default;
    BLBroadcaster(const BLBroadcaster&) = delete;
    BLBroadcaster& operator=(const BLBroadcaster&) = delete;
    virtual ~BLBroadcaster();

    // Null is ignored; removing takes out the first registration only.
    void addListener(BLListener* listener);
    void removeListener(BLListener* listener);
    // Listeners removed while the message goes out are not called after their removal.
    void broadcastMessage(int message, void* data);
    void setValueMessage(int message) { mValueMessage = message; }
    int getValueMessage() const { return mValueMessage; }
    // Nothing while the value message is 0.
    void broadcastValueMessage(void* data);
    const std::vector<BLListener*>& listeners() const { return mListeners; }

private:
    friend class BLListener;
    std::vector<BLListener*> mListeners;
    int mValueMessage = 0;
};
