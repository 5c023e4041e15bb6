// The brush tools that paint with a brush of their own (eraser, rubber stamp, dodge, burn), and
// the cloner, which switches the brush selector to the cloner brushes while it is chosen.
#pragma once

#include "framework/data/DataSource.h"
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

// The update categories of the property bar's mode groups: item 0 hard, 1 soft.
constexpr short kEraserModeCategory = 489, kRubberStampModeCategory = 490;
// The rubber stamp's and the cloner's pop-up of the two tools: item 0 the rubber stamp.
constexpr short kCloneToolCategory = 491;

class CEraserTool : public CSubstitutedBrushTool, public Framework::IDataListener {
public:
    CEraserTool();
    void BeginTool(short previousId) override;
    void EndTool(short nextId) override;
    void ResetTool() override;
    void OnMouseDown(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;
    void GetDefault(BrushDefinition& record) override { substitute_default(kEraserHard, record); }

    void InvertMode(bool invert);
    void SetMode(bool hard);
    short EffectiveId() const { return bool(sHardMode) != inverted_ ? kEraserHard : kEraserSoft; }
    void onSourceChanged(const Framework::IDataSource* source) override;

    static Framework::DataSource<bool> sHardMode;

private:
    void SwitchIn();
    void SwitchOut();
    bool inverted_ = false;
};

class CRubberStampTool : public CSubstitutedBrushTool, public Framework::IDataListener {
public:
    CRubberStampTool();
    void BeginTool(short previousId) override;
    void EndTool(short nextId) override;
    void ResetTool() override;
    void GetDefault(BrushDefinition& record) override { substitute_default(kRubberStampHard, record); }
    void SetMode(bool hard);
    void onSourceChanged(const Framework::IDataSource* source) override;

    static Framework::DataSource<bool> sHardMode;

private:
    void SwitchIn();
    void SwitchOut();
};

// The legacy items: "Set Eraser Mode" and "Set Rubber Stamp Mode" (item 0 hard) act on the
// current tool when it is that tool; the resets run the current tool's reset when it is the
// tool named.
void set_eraser_mode(short item);
void set_rubber_stamp_mode(short item);
void reset_eraser();
void reset_rubber_stamp();
void reset_dodge();
void reset_burn();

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
