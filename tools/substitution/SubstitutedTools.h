// The brush tools that paint with a brush of their own (eraser, rubber stamp, dodge, burn), and
// the cloner, which switches the brush selector to the cloner brushes while it is chosen.
#pragma once

#include "tools/brush/BrushTool.h"
#include "tools/substitution/BrushSubstitution.h"

namespace Vexlo::Lumivar::Tools {

class CSubstitutedBrushTool : public CBrushTool {
public:
    ~CSubstitutedBrushTool() override;
    bool IsSubstitutedBrushTool() override { return true; }
    virtual void GetDefault(BrushDefinition& record) = 0;

    // Loads the brush of id (the user's, the shipped one, or the built-in default) and lends it
    // once, so that the engine and the property bar show it.
    void SubstituteTo(short id);
    void StopSubstitute();
    void Save(short id);
    void Reset(short id);

    BrushDefinition& record() { return substitute_; }
    short substituteId() const { return substituteId_; }

protected:
    BrushDefinition substitute_;
    short substituteId_ = 0;
};

class CEraserTool : public CSubstitutedBrushTool {
public:
    void BeginTool(short previousId) override;
    void EndTool(short nextId) override;
    void ResetTool() override;
    void OnMouseDown(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;
    void GetDefault(BrushDefinition& record) override { substitute_default(kEraserHard, record); }

    void InvertMode(bool invert);
    void SetMode(bool hard);
    short EffectiveId() const { return sHardMode != inverted_ ? kEraserHard : kEraserSoft; }

    static bool sHardMode;

private:
    void SwitchIn();
    void SwitchOut();
    bool inverted_ = false;
};

class CRubberStampTool : public CSubstitutedBrushTool {
public:
    void BeginTool(short previousId) override;
    void EndTool(short nextId) override;
    void ResetTool() override;
    void GetDefault(BrushDefinition& record) override { substitute_default(kRubberStampHard, record); }
    void SetMode(bool hard);

    static bool sHardMode;

private:
    void SwitchIn();
    void SwitchOut();
};

class CDodgeTool : public CSubstitutedBrushTool {
public:
    void BeginTool(short previousId) override;
    void EndTool(short nextId) override;
    void ResetTool() override;
    void GetDefault(BrushDefinition& record) override { substitute_default(kDodgeBrush, record); }
};

class CBurnTool : public CSubstitutedBrushTool {
public:
    void BeginTool(short previousId) override;
    void EndTool(short nextId) override;
    void ResetTool() override;
    void GetDefault(BrushDefinition& record) override { substitute_default(kBurnBrush, record); }
};

// The brush categories as the cloner sees them, installed at start-up. Null entries: there
// are no categories to switch.
struct BrushCategoryAccess {
    void (*current_key)(unsigned char* key) = nullptr;  // Str255
    void (*select_key)(const unsigned char* key) = nullptr;
    void (*cloners_key)(unsigned char* key) = nullptr;
};
void install_brush_category_access(const BrushCategoryAccess* access);

class CClonerTool : public CBrushTool {
public:
    void BeginTool(short previousId) override;
    // Gives the category back when the plain brush tool begins, and at quit.
    static void SwitchOut();
    static bool AllowToolChange();
    static bool IsClonerCategory(const unsigned char* key);

    static bool sAllowChangeTool;
    static bool sClonerSelected;
    static Str255 sSavedClonerBrushStyleName;
};

// Registers the tool classes of ids 21, 22, 26, 27 and 28 with the tool selector.
void register_substituted_tools();

}  // namespace Vexlo::Lumivar::Tools
