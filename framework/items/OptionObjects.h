// Layout elements that set a program-wide switch instead of showing anything: each copies one of
// its flags, once it is complete, into its switch (the debug options their initial visibility,
// the others their enabled state).
#pragma once

#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

struct OptionSwitches {
    bool window_debug_lines = false;
    bool button_debug_lines = false;
    bool ghost_debug = false;
    bool thumbnail_debug = false;
    bool dont_save_dirty_documents = false;
    bool reopen_documents = false;
    bool clipboard_alpha_transparency = false;
};

// The switches as the layout files last set them.
OptionSwitches& option_switches();
// Told after an element set its switch, so that the program's own copy of a switch follows the
// layouts; null: nobody is told.
extern void (*option_switches_changed)();

// One element: the switch it sets, and whether from its visibility (else its enabled state).
template <bool OptionSwitches::*Switch, bool FromVisibility>
class OptionObject : public Object {
public:
    using Object::Object;
    void postCreate() override {
        Object::postCreate();
        option_switches().*Switch = FromVisibility ? getInitialVisibility() : isEnabled();
        if (option_switches_changed) option_switches_changed();
    }
};

using WindowDebugLines = OptionObject<&OptionSwitches::window_debug_lines, true>;
using ButtonDebugLines = OptionObject<&OptionSwitches::button_debug_lines, true>;
using GhostDebug = OptionObject<&OptionSwitches::ghost_debug, true>;
// The thumbnail trace is set as the document switches are, from the enabled state.
using ThumbnailDebug = OptionObject<&OptionSwitches::thumbnail_debug, false>;
using DontSaveDirtyDocuments = OptionObject<&OptionSwitches::dont_save_dirty_documents, false>;
using ReopenDocuments = OptionObject<&OptionSwitches::reopen_documents, false>;
using ClipboardWithAlphaTransparency =
    OptionObject<&OptionSwitches::clipboard_alpha_transparency, false>;

}  // namespace Vexlo::Lumivar::Framework
