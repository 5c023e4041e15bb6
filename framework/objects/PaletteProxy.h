// What a framework object asks of the classic palette object that stands for it. The palettes
// make it; the framework reaches it only through this and the services' maker.
#pragma once

#include <cstdint>
#include <string>

namespace Vexlo::Lumivar::Framework {

class IDataListener;
class IDataSource;
class IEventResponder;

class IPaletteProxy {
public:
    enum ProxyType : int8_t { kNone = -1, kFixed = 1, kShort = 2, kBool = 3, kString = 4 };

    virtual ~IPaletteProxy() = default;
    virtual void setFunction(const std::string& function) = 0;
    virtual void setType(ProxyType type) = 0;
    virtual short getCategory() const = 0;
    // Joins the classic update table under the category.
    virtual void registerFrameworkObject(short category) = 0;
    // The shared value (made for the proxy's type when there is none yet), now followed by the
    // listener; null for a proxy without a type.
    virtual IDataSource* listenToDataSource(IDataListener* listener) = 0;
    // What hears the clicks of the object's control.
    virtual IEventResponder* getResponder() = 0;
};

}  // namespace Vexlo::Lumivar::Framework
