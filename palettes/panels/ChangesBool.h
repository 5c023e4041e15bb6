// A document's changed flag. Setting it marks the document modified and runs the thumbnail
// invalidation that the thumbnail cache installs (on the current document, whichever document
// owns the flag); the main loop then refreshes the thumbnail lists once.
#pragma once

class CChangesBool {
public:
    CChangesBool() = default;
    CChangesBool(const CChangesBool&) = delete;
    CChangesBool& operator=(const CChangesBool&) = delete;

    // False only stores the value.
    CChangesBool& operator=(const bool& value) {
        value_ = value;
        if (value && on_set) on_set();
        return *this;
    }
    operator bool() const { return value_; }

    // The invalidation run when any flag becomes true; null: none.
    inline static void (*on_set)() = nullptr;
    // A change waits for the main loop to refresh the thumbnail lists; the last change came from
    // a brush stroke.
    inline static bool m_MainLoopChange = false;
    inline static bool m_WasTracking = false;

private:
    bool value_ = false;
};
