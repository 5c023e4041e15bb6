// A control of a classic palette, as far as the dispatchers and the update table reach it: the
// kind of value it holds and the value, the values the update dispatchers set, its names and the
// palette that holds it. The classic palettes join later; the base class holds no value and
// draws nothing.
#pragma once

#include "commands/objects/Command.h"
#include "platform/core/MacTypes.h"
#include "platform/qd/QDRects.h"

struct palette;

struct palette_obj {
    virtual ~palette_obj() = default;

    virtual void Dummy() {}
    virtual bool draw() { return false; }
    virtual bool hit(const Point&) { return false; }
    virtual void packdeep() {}
    virtual bool keydown(char) { return false; }
    virtual long packsizedeep() { return 0; }
    virtual void translatedeep(short, short) {}
    virtual bool HasRORect() const { return false; }
    virtual bool PtInside(const Point& p) const { return PtInRect(p, &rect); }
    virtual palette_obj* FindObject(const Point& p) { return PtInside(p) ? this : nullptr; }
    virtual void ShowHide(bool) {}
    virtual void IdealResize() {}
    virtual void OnParentResize() {}

    virtual bool HasFixed() const { return false; }
    virtual bool HasShort() const { return false; }
    virtual bool HasBool() const { return false; }
    virtual bool HasString() const { return false; }
    virtual long GetFixed() const { return 0; }
    virtual short GetShort() const { return -1; }
    virtual bool GetBool() const { return false; }
    // Fills a 256-byte Pascal string.
    virtual void GetString(unsigned char* out) const { out[0] = 0; }
    virtual void AddRemoveUpdateTable(bool) {}
    virtual void Update(bool) {}
    virtual void Update(bool, const Rect&) {}
    virtual void Enable(bool) {}
    // The values the update dispatchers send to the object's category; the flag is the
    // dispatcher's.
    virtual void SetBool(bool, bool) {}
    virtual void SetShort(short, bool) {}
    virtual void SetFixed(long, bool) {}
    virtual void SetPixel(UInt32, bool) {}
    virtual void SetString(const unsigned char*, bool) {}
    virtual void SetPicId(short, bool) {}
    virtual short GetCursor(const Point&) { return -1; }
    virtual void MoveToPalette(palette* p) { owner = p; }
    virtual bool HandlesOptionKey() const { return false; }
    virtual void OnPaletteVisibilityChange(bool) {}
    virtual void GetLimits(long*, long*) {}
    virtual void Constrain(long*) {}

    palette* owner = nullptr;
    unsigned char caption[64] = {0};
    char name[32] = {0};
    Rect rect{};
    // The command of a custom-palette button ("Use Command"); none for other controls.
    Vexlo::Lumivar::Commands::CCommand* command = nullptr;
};
