/*
 * Shows or hides a palette as the current command of its category changes: create() joins the
 * category through a proxy, and onSourceChanged compares each new value with mCommandID.
 */
#include "framework/controls/Palette.h"

#include <sstream>

#include "framework/FrameworkServices.h"
#include "framework/objects/PaletteProxy.h"

namespace Vexlo::Lumivar::Framework {

void Palette::initializeAttributes(Attributes& a) {
    Object::initializeAttributes(a);
    const std::string& command = a["command-id"];
    if (!command.empty()) {
        std::istringstream in(command);
        short id = mCommandID;
        // A failed extraction also writes to its target, so the number is read into a local: "abc"
        // or "70000", too large for a short, leaves mCommandID as it was.
        if (in >> id) mCommandID = id;
    }
    mChild = a["child"] == "true";
}

void Palette::create() {
    if (mCommandID != -1 && !mUpdateCategoryName.empty())
        createPaletteProxyObject(std::string(),
                                 update_category_number(mUpdateCategoryName.c_str()),
                                 IPaletteProxy::kShort);
    Object::create();
}

void Palette::onSourceChanged(const IDataSource* source) {
    auto* command = dynamic_cast<const DataSource<short>*>(source);
    // Sources that do not hold a short are ignored.
    if (!command) return;
    if (command->getValue() == mCommandID)
        show();
    else
        hide();
}

void Palette::onPositionChanged(const IDataSource*) { onParentSizeChanged(); }

}  // namespace Vexlo::Lumivar::Framework
