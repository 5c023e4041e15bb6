// The drop-down slider: the pop-up of a palette number field's arrow, a 100 x 12 slider in the
// shared selector window, dragged with the mouse or stepped by the arrow keys. A value changed
// with the mouse runs the field's command; stepping calls the slider's change procedure only.
#pragma once

#include "platform/core/MacTypes.h"
#include "window/objects/WindowObjects.h"

struct slider;
struct edit_text_object;

class CDropDownSliderControl : public SelectorDelegate {
public:
    // Neither is owned.
    CDropDownSliderControl(slider* s, edit_text_object* field) : slider_(s), field_(field) {}
    ~CDropDownSliderControl() override;
    CDropDownSliderControl(const CDropDownSliderControl&) = delete;
    CDropDownSliderControl& operator=(const CDropDownSliderControl&) = delete;

    void update_event(EventRecord* event) override;
    void mouse_down_event(EventRecord* event) override;
    short key_down_event(EventRecord* event) override;

    // Opens the pop-up with its top-left at the global point; while the button is still down
    // the slider follows it until the release, and the pop-up closes then. Always 0.
    short ShowSlider(Point global);

private:
    void dispatch();
    slider* slider_;
    edit_text_object* field_;
};
