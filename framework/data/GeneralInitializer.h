// Start-up hooks that register themselves: each static initializer of a unit joins the list as
// it is constructed, and start-up runs them all once, in that order, after the interface
// layouts are loaded.
#pragma once

#include <cstddef>
#include <vector>

namespace Vexlo::Lumivar::Framework {

class GeneralInitializer {
public:
    virtual ~GeneralInitializer() = default;
    virtual void OnInitialize() const = 0;

    static void Add(const GeneralInitializer* initializer);
    // Made on first use; it only grows.
    static std::vector<const GeneralInitializer*>& getList();
    static void Activate();
};

// Makes one T and lets it go again: T's constructor and destructor are the hook.
template <typename T>
class FireUpOnes : public GeneralInitializer {
public:
    FireUpOnes() { Add(this); }
    void OnInitialize() const override { T once; }
};

}  // namespace Vexlo::Lumivar::Framework
