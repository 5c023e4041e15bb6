// A control of a classic palette, as far as the dispatchers read it: the kind of value it holds
// and the value, its names and the palette that holds it. The classic palettes join later; the
// base class holds no value.
#pragma once

#include "commands/objects/Command.h"
#include "platform/core/MacTypes.h"

struct palette;

struct palette_obj {
    virtual ~palette_obj() = default;

    virtual bool HasFixed() const { return false; }
    virtual bool HasShort() const { return false; }
    virtual bool HasBool() const { return false; }
    virtual bool HasString() const { return false; }
    virtual long GetFixed() const { return 0; }
    virtual short GetShort() const { return -1; }
    virtual bool GetBool() const { return false; }
    // Fills a 256-byte Pascal string.
    virtual void GetString(unsigned char* out) const { out[0] = 0; }

    palette* owner = nullptr;
    unsigned char caption[64] = {0};
    char name[32] = {0};
    Rect rect{};
    // The command of a custom-palette button ("Use Command"); none for other controls.
    Vexlo::Lumivar::Commands::CCommand* command = nullptr;
};
