// A document's changed flag. Assigning it tells the interface, which marks the document's
// thumbnails dirty; the Layers panel installs that notification at start-up.
#pragma once

class canvas;

class CChangesBool {
public:
    explicit CChangesBool(canvas* owner = nullptr) : owner_(owner) {}
    CChangesBool(const CChangesBool&) = delete;
    CChangesBool& operator=(const CChangesBool&) = delete;

    CChangesBool& operator=(const bool& value) {
        value_ = value;
        if (value) m_MainLoopChange = true;
        if (notify) notify(owner_, value);
        return *this;
    }
    operator bool() const { return value_; }

    inline static void (*notify)(canvas* owner, bool value) = nullptr;
    // A change waits for the main loop to refresh the thumbnail lists; it came from mouse
    // tracking.
    inline static bool m_MainLoopChange = false;
    inline static bool m_WasTracking = false;

private:
    canvas* owner_;
    bool value_ = false;
};
