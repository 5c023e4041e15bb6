/*
 * Moves a drawer between open and closed as its Boolean source changes, and publishes matching
 * button texts. A change runs open() or close() first, then updateTooltip(), then the toggle
 * message. The texts live in file-wide data sources, so all drawers share them.
 */
#include "framework/controls/Drawer.h"

#include <cstdlib>

#include "framework/data/DataSourceNames.h"
#include "framework/events/EventResponder.h"
#include "framework/strings/StringTable.h"

namespace Vexlo::Lumivar::Framework {

namespace {
DataSource<std::wstring> gOpenCloseButtonTooltip(DataSourceNames::kDrawerOpenCloseButtonTooltip,
                                                  L"", false);
DataSource<std::wstring> gOpenCloseButtonCaption(DataSourceNames::kDrawerOpenCloseButtonCaption,
                                                  L">", false);
DataSource<bool> gBrushDrawerOpen(DataSourceNames::kBrushDrawerOpenSource, false, false);

// Reads leading digits, so "12px" gives 12. Empty text, or text that starts with no number, leaves
// the field alone, and the caller's default stands.
bool read_long(const std::string& text, long& field) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str()) return false;
    field = v;
    return true;
}
}  // namespace

DataSource<std::wstring>& DrawerOpenCloseButtonTooltip() { return gOpenCloseButtonTooltip; }
DataSource<bool>& BrushDrawerOpenSource() { return gBrushDrawerOpen; }
DataSource<std::wstring>& DrawerOpenCloseButtonCaption() { return gOpenCloseButtonCaption; }

void Drawer::initializeAttributes(Attributes& a) {
    Object::initializeAttributes(a);
    mOpen = a["state"] == "open";
    read_long(a["animation-time"], mAnimationTime);
    // This replaces the member's initial 50, so 51 is the width when the attribute is missing or
    // unreadable.
    mClosedWidth = 51;
    read_long(a["closed-width"], mClosedWidth);
    mOpenWidth = mWidth;
}

void Drawer::onSourceChanged(const IDataSource* source) {
    auto* flag = dynamic_cast<const DataSource<bool>*>(source);
    if (!flag) return;
    const bool opening = flag->getValue();
    if (opening)
        open();
    else
        close();
    // Must follow open() or close(): the text is chosen from mOpen as they leave it, not from the
    // source's value.
    updateTooltip();
    Attributes arguments{{Messages::kDrawer_Toggle, opening ? "open" : "close"}};
    notify(Messages::kDrawer_Toggle, arguments);
}

void Drawer::notify(const std::string& message, Attributes& arguments) {
    if (message == Messages::kApplication_FinishedLoading) {
        // The finished-loading message is handled here first and then, like every other message,
        // passed on to the base class.
        if (getInitialVisibility()) show();
        updateTooltip();
    }
    Object::notify(message, arguments);
}

void Drawer::updateTooltip() {
    const std::wstring text = String::Table::instance().getString(
        L"Toolbox Tooltips", mOpen ? L"Close Brush Drawer" : L"Open Brush Drawer");
    // Set in place and told once: listeners hear an unchanged text too.
    *gOpenCloseButtonTooltip.address() = text;
    gOpenCloseButtonTooltip.notify();
    gOpenCloseButtonCaption.setValue(mOpen ? L"<" : L">");
}

}  // namespace Vexlo::Lumivar::Framework
