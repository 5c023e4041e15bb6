#include "framework/controls/RadioButton.h"

#include "core/KVCharacters.h"

namespace Vexlo::Lumivar::Framework {

void RadioButton::initializeAttributes(Attributes& a) {
    Object::initializeAttributes(a);
    mCommandID = mb_to_w(a["command-id"]);
}

void RadioButton::onSourceChanged(const IDataSource* source) {
    if (auto* group = dynamic_cast<const DataSource<std::wstring>*>(source))
        setCheck(group->getValue() == mCommandID);
}

void RadioButton::onOptionSelected() {
    // The source tells its listeners only of a change: picking the chosen option again is quiet.
    if (auto* group = dynamic_cast<DataSource<std::wstring>*>(getDataSource()))
        group->setValue(mCommandID);
}

}  // namespace Vexlo::Lumivar::Framework
