// The command objects of custom palettes: a button owns one and runs it through the legacy
// dispatcher.
#pragma once

namespace Vexlo::Lumivar::Commands {

class CCommand {
public:
    virtual ~CCommand() = default;
    virtual void Execute() = 0;
};

}  // namespace Vexlo::Lumivar::Commands
