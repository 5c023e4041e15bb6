// The classic palette object that stands for a framework control: it sits in the classic update
// table under the control's category, so the update dispatchers set the value it shares with
// the control, and it runs the control's classic command by name when the user changes the
// value or clicks.
#pragma once

#include <string>

#include "framework/data/DataSource.h"
#include "framework/events/EventResponder.h"
#include "framework/objects/PaletteProxy.h"
#include "palettes/classic/PaletteObject.h"

namespace Vexlo::Lumivar::Framework {

class PaletteObjectProxy : public palette_obj,
                           public IDataListener,
                           public EventResponder,
                           public IPaletteProxy {
public:
    PaletteObjectProxy();
    PaletteObjectProxy(const std::string& function, ProxyType type);
    ~PaletteObjectProxy() override;

    // The maker the framework's services hold.
    static IPaletteProxy* make(const std::string& function, int type);

    void setFunction(const std::string& function) override;
    void setType(ProxyType type) override { mType = type; }
    ProxyType getType() const { return mType; }
    short getCategory() const override { return mCategory; }
    bool isListening() const { return mListening; }
    void registerFrameworkObject(short category) override;
    IDataSource* listenToDataSource(IDataListener* listener) override;
    IEventResponder* getResponder() override { return this; }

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
