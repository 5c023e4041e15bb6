#include "framework/mac/MacElements.h"

#include <typeinfo>

#include "framework/controls/Badge.h"
#include "framework/controls/PresetControl.h"
#include "framework/mac/BackgroundWindow.h"
#include "framework/mac/MacBrushList.h"
#include "framework/mac/MacBrushMRU.h"
#include "framework/mac/MacButton.h"
#include "framework/mac/MacCheckBox.h"
#include "framework/mac/MacColorWheel.h"
#include "framework/mac/MacComboBox.h"
#include "framework/mac/MacContainer.h"
#include "framework/mac/MacCurvedSlider.h"
#include "framework/mac/MacCustomWindow.h"
#include "framework/mac/MacDialog.h"
#include "framework/mac/MacDrawer.h"
#include "framework/mac/MacFlyout.h"
#include "framework/mac/MacGroup.h"
#include "framework/mac/MacImageList.h"
#include "framework/mac/MacLabel.h"
#include "framework/mac/MacListBox.h"
#include "framework/mac/MacMaskedEdit.h"
#include "framework/mac/MacPalette.h"
#include "framework/mac/MacRadioButton.h"
#include "framework/mac/MacSlider.h"
#include "framework/mac/MacTabs.h"

namespace Vexlo::Lumivar::Framework::Mac {

size_t keep_layout_elements() {
    // A class's type information lives with its first virtual function defined out of line, so
    // naming it brings in the file that registers the class.
    static const std::type_info* const kElements[] = {
        &typeid(BrushList),   &typeid(Brush_MRU),    &typeid(Button),     &typeid(CheckBox),
        &typeid(ColorWheel),  &typeid(ComboBox),     &typeid(GroupBox),   &typeid(Container),
        &typeid(CurvedSlider), &typeid(CustomWindow), &typeid(Dialog),    &typeid(Drawer),
        &typeid(Divider),     &typeid(Group),        &typeid(Label),      &typeid(ListBox),
        &typeid(MaskedEdit),  &typeid(Palette),      &typeid(RadioButton), &typeid(Slider),
        &typeid(Tabs),        &typeid(Framework::Badge), &typeid(Framework::PresetControl),
        &typeid(Flyout),      &typeid(Background_Window), &typeid(ImageListControl),
    };
    // Each is read through its name: a list only counted would be folded away by the optimiser,
    // and with it every reference that keeps a class.
    size_t held = 0;
    for (const std::type_info* element : kElements) held += element->name()[0] != 0;
    return held;
}

}  // namespace Vexlo::Lumivar::Framework::Mac
