// Tools that paint with a brush of their own (the eraser, rubber stamp, dodge and burn) lend it
// to the current brush for the length of each stroke: the brush substitution copies the tool's
// record into bdef and the user's brush back afterwards, handing the engine's built pen table
// over and back so that neither brush is built again for it.
#pragma once

#include <string>

#include "brushes/BrushDefinition.h"
#include "platform/core/MacTypes.h"

struct aa_pen;

namespace Vexlo::Lumivar::Tools {

class BrushSubstitution {
public:
    static BrushSubstitution* instance();
    static void finalize();

    void setSubstitution(BrushDefinition* record);
    void stopSubstitution();
    void switchToSubstitution();
    void switchToMain();
    static bool substitutionAllowed(bool toSubstitute);

    BrushDefinition* getMainBrush();
    BrushDefinition* getSubstitution();
    BrushDefinition* getCurrentBrush();
    bool isActive() const { return active_; }
    bool lends(const BrushDefinition* record) const { return record && record == substitute_; }

    void StoreMainPen();
    bool SwitchPenToMain();

    ~BrushSubstitution();

private:
    BrushSubstitution() = default;
    BrushDefinition* substitute_ = nullptr;
    BrushDefinition* savedMain_ = nullptr;
    bool active_ = false;
    aa_pen** savedPen_ = nullptr;
    SInt16 savedCounts_[5] = {0, 0, 0, 0, 0};  // nvector, rad, ang, squeeze steps, clone height
    SInt16 savedCloneWidth_ = 0;
    Rect savedWell_{0, 0, 0, 0};
};

// Substitute brush ids, also the ids of their stored forms.
enum : short {
    kRubberStampHard = 1,
    kRubberStampSoft = 2,
    kEraserHard = 3,
    kEraserSoft = 4,
    kDodgeBrush = 5,
    kBurnBrush = 6,
};

// Where the substitute brushes are kept, installed at start-up: the user's ('SBBC') and the
// shipped ones ('SBBD'), each as the brush's variant file text. Null entries: nothing is stored.
struct SubstituteBrushStore {
    bool (*read)(OSType type, short id, std::string& text) = nullptr;
    // Stores the user's brush for id; the old one goes only once the new one is made.
    bool (*write)(short id, const std::string& text) = nullptr;
    // The property bar and the brush ghost follow the brush lent or given back.
    void (*brush_shown)() = nullptr;
    // The property bar's radio group of a tool's mode (update category) shows item.
    void (*mode_shown)(short category, short item) = nullptr;
};
void install_substitute_brush_store(const SubstituteBrushStore* store);
const SubstituteBrushStore& substitute_brush_store();

constexpr OSType kStoredSubstituteType = 'SBBC';
constexpr OSType kShippedSubstituteType = 'SBBD';

// The built-in default brush of a substitute id.
void substitute_default(short id, BrushDefinition& record);

}  // namespace Vexlo::Lumivar::Tools
