// The radio button's portable half: one option of a group that shares one text data source.
// The button is checked while the source holds its command identifier, and picking it writes
// the identifier there; the source's listeners (the other options) follow.
#pragma once

#include <string>

#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

class RadioButton : public Object {
public:
    using Object::Object;

    void initializeAttributes(Attributes& attributes) override;
    void onSourceChanged(const IDataSource* source) override;
    long getDefaultNormalWidth() const override { return mCaption.empty() ? 20 : 150; }
    long getDefaultSmallWidth() const override { return mCaption.empty() ? 20 : 80; }
    long getDefaultNormalHeight() const override { return 20; }

    virtual void setCheck(bool checked) = 0;
    virtual bool isChecked() = 0;
    // The user picked this option: its identifier goes into the group's source.
    virtual void onOptionSelected();

    const std::wstring& getCommandID() const { return mCommandID; }

protected:
    std::wstring mCommandID;
};

}  // namespace Vexlo::Lumivar::Framework
