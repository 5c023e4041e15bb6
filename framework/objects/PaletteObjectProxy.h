// The classic palette object that stands for a framework control: it sits in the classic update
// table under the control's category, so the update dispatchers set the value it shares with
// the control, and it runs the control's classic command by name when the user changes the
// value or clicks.
#pragma once

#include <string>

#include "framework/data/DataSource.h"
#include "framework/events/EventResponder.h"
#include "palettes/classic/PaletteObject.h"

namespace Vexlo::Lumivar::Framework {

class PaletteObjectProxy : public palette_obj, public IDataListener, public EventResponder {
public:
    enum ProxyType : int8_t { kNone = -1, kFixed = 1, kShort = 2, kBool = 3, kString = 4 };

    PaletteObjectProxy();
    PaletteObjectProxy(const std::string& function, ProxyType type);
    ~PaletteObjectProxy() override;

    void setFunction(const std::string& function);
    void setType(ProxyType type) { mType = type; }
    ProxyType getType() const { return mType; }
    short getCategory() const { return mCategory; }
    bool isListening() const { return mListening; }
    // Joins the classic update table under the category.
    void registerFrameworkObject(short category);
    // The shared value (made for the proxy's type when there is none yet), now followed by the
    // listener; null for a proxy without a type.
    IDataSource* listenToDataSource(IDataListener* listener);

    bool HasFixed() const override;
    bool HasShort() const override;
    bool HasBool() const override;
    bool HasString() const override;
    long GetFixed() const override;
    short GetShort() const override;
    bool GetBool() const override;
    void GetString(unsigned char* out) const override;
    void SetFixed(long value, bool flag) override;
    void SetShort(short value, bool flag) override;
    void SetBool(bool value, bool flag) override;
    void SetString(const unsigned char* value, bool flag) override;

    IDataSource* getDataSource() override { return mSource; }
    void onSourceChanged(const IDataSource* source) override;
    void onClick(const IEventSender* sender, const IEventArguments* arguments) override;
    void onDoubleClick(const IEventSender* sender, const IEventArguments* arguments) override;
    static short getModifiers();

private:
    template <typename T>
    void set(const T& value);
    void runCommand();

    IDataSource* mSource = nullptr;
    unsigned char mFunction[256] = {0};
    short mCategory = -1;
    bool mListening = false;
    ProxyType mType = kNone;
};

}  // namespace Vexlo::Lumivar::Framework
