/*
 * Gives the eraser, rubber stamp, dodge and burn tools a brush record of their own, lent through
 * BrushSubstitution when the tool begins and stored again when it ends. SubstituteTo and
 * StopSubstitute do this for all four; the hard and soft modes change which stored id is lent, and
 * a change of the shared mode source reaches the tool through onSourceChanged. The cloner lends
 * nothing: it selects the cloners' brush category and later puts the former one back, with static
 * flags guarding that switch.
 */
#include "tools/substitution/SubstitutedTools.h"

#include <cstring>
#include <new>
#include <sstream>

#include "brushes/library/CurrentBrush.h"
#include "tools/clone/ClonePoints.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/DocEvent.h"

namespace Vexlo::Lumivar::Tools {

Framework::DataSource<bool> CEraserTool::sHardMode(Framework::DataSourceNames::kEraserModeSource, false, false);
Framework::DataSource<bool> CRubberStampTool::sHardMode(Framework::DataSourceNames::kRubberStampModeSource, false,
                                                        false);
// False just while the cloner makes its own category switch, so that AllowToolChange refuses a
// tool change asked for in the middle of it.
bool CClonerTool::sAllowChangeTool = true;
bool CClonerTool::sClonerSelected = false;
Str255 CClonerTool::sSavedClonerBrushStyleName = {0};

namespace {

BrushCategoryAccess gCategories;

const SubstituteBrushStore& store() { return substitute_brush_store(); }

// The stored brush of type and id parsed into the record; false when there is none or it
// does not parse. Reading a radius sets the size control's logarithm, which belongs to the
// user's brush: the lent brush's text must not leave its size there.
bool load(OSType type, short id, BrushDefinition& record) {
    std::string text;
    // A missing hook, a failed read and an empty text all count as no stored brush, and the caller
    // goes on to its next choice.
    if (!store().read || !store().read(type, id, text) || text.empty()) return false;
    std::istringstream in(text);
    const SInt32 userSize = pdw_max_radius_log;
    const bool read = record.open_from_XML(in, "");
    pdw_max_radius_log = userSize;
    return read;
}

void brush_shown() {
    if (store().brush_shown) store().brush_shown();
}

void mode_shown(short category, bool first) {
    if (store().mode_shown) store().mode_shown(category, first ? 0 : 1);
}

template <typename T>
T* current_as() {
    return dynamic_cast<T*>(CToolSelector::GetCurrentTool());
}

}  // namespace

void install_brush_category_access(const BrushCategoryAccess* access) {
    gCategories = access ? *access : BrushCategoryAccess{};
}

void CSubstitutedBrushTool::SubstituteTo(short id) {
    substituteId_ = id;
    if (!load(kStoredSubstituteType, id, substitute_) && !load(kShippedSubstituteType, id, substitute_))
        GetDefault(substitute_);
    if (substitute_.version_number == 0) substitute_.version_number = 8;
    BrushSubstitution* s = BrushSubstitution::instance();
    s->setSubstitution(&substitute_);
    // Lent briefly so that brush_shown runs with the tool's brush in bdef; afterwards bdef is the
    // user's again, with the record still set.
    s->switchToSubstitution();
    brush_shown();
    s->switchToMain();
}

void CSubstitutedBrushTool::StopSubstitute() {
    // Stores under the id last lent, not that of the present mode. When hard changes to soft,
    // sHardMode is already soft here, yet the brush goes to the hard id.
    Save(substituteId_);
    BrushSubstitution::instance()->stopSubstitution();
    brush_shown();  // the property bar shows the user's brush again
}

CSubstitutedBrushTool::~CSubstitutedBrushTool() {
    // The substitution only points to the record: it must not outlive it.
    BrushSubstitution* s = BrushSubstitution::instance();
    // Another tool's record may be the one lent by now, and that one must stay.
    if (s->lends(&substitute_)) s->stopSubstitution();
}

void CSubstitutedBrushTool::Save(short id) {
    if (id <= 0 || !store().write) return;
    std::ostringstream out;
    substitute_.save_to_XML(out, false);
    store().write(id, out.str());
}

void CSubstitutedBrushTool::Reset(short id) {
    // The user's stored brush is passed over and then overwritten by Save, so that a following
    // SubstituteTo loads the reset one.
    if (!load(kShippedSubstituteType, id, substitute_)) GetDefault(substitute_);
    if (substitute_.version_number == 0) substitute_.version_number = 8;
    Save(id);
}

// ---- eraser

CEraserTool::CEraserTool() { sHardMode.registerForChangeNotifications(this, false); }

void CEraserTool::SwitchIn() {
    if (!BrushSubstitution::substitutionAllowed(true)) return;
    inverted_ = false;
    SubstituteTo(EffectiveId());
    mode_shown(kEraserModeCategory, sHardMode);
}

void CEraserTool::SwitchOut() { StopSubstitute(); }

void CEraserTool::BeginTool(short previousId) {
    CBrushTool::BeginTool(previousId);
    SwitchIn();
}

void CEraserTool::EndTool(short nextId) {
    CBrushTool::EndTool(nextId);
    SwitchOut();
}

void CEraserTool::ResetTool() {
    // Taken back before Reset fills the record: during a lend, switchToMain would later copy bdef
    // over the new values.
    SwitchOut();
    Reset(EffectiveId());
    SubstituteTo(EffectiveId());
}

void CEraserTool::InvertMode(bool invert) {
    // Mouse-down and cursor events all come through here; without this test each would store and
    // reload the brush.
    if (invert == inverted_) return;
    SwitchOut();
    inverted_ = invert;
    SubstituteTo(EffectiveId());
    mode_shown(kEraserModeCategory, EffectiveId() == kEraserHard);
}

void CEraserTool::SetMode(bool hard) {
    if (sHardMode == hard && !inverted_) return;
    // The mode is already right but Option has inverted it: the source has nothing to change, so
    // the handler is called directly. With hard set and soft lent, choosing hard lends hard again.
    if (sHardMode == hard) return onSourceChanged(&sHardMode);
    sHardMode = hard;  // the listeners switch the brush
}

void CEraserTool::onSourceChanged(const Framework::IDataSource*) {
    // Only the tool whose brush is lent switches; one merely made keeps its record.
    if (!BrushSubstitution::instance()->lends(&substitute_)) return;
    SwitchOut();
    // Cleared here too, because SwitchIn returns before clearing it on a brush lab canvas.
    inverted_ = false;
    SwitchIn();
}

void CEraserTool::OnMouseDown(const DocEvent& event) {
    // Option must be the one modifier held among those in the mask; Option with another of them
    // does not invert.
    const bool invert = (event.modifiers & kToolModifierMask) == kOptionKey;
    InvertMode(invert);
    if (invert) {
        // The base class gets a copy without modifiers, so that it does not act on Option as well.
        DocEvent plain = event;
        plain.modifiers = 0;
        CBrushTool::OnMouseDown(plain);
    } else {
        CBrushTool::OnMouseDown(event);
    }
}

void CEraserTool::OnTrackCursor(const DocEvent& event) {
    const bool invert = (event.modifiers & kToolModifierMask) == kOptionKey;
    InvertMode(invert);
    if (invert) {
        DocEvent plain = event;
        plain.modifiers = 0;
        CBrushTool::OnTrackCursor(plain);
    } else {
        CBrushTool::OnTrackCursor(event);
    }
}

// ---- rubber stamp

CRubberStampTool::CRubberStampTool() { sHardMode.registerForChangeNotifications(this, false); }

void CRubberStampTool::SwitchIn() {
    SubstituteTo(sHardMode ? kRubberStampHard : kRubberStampSoft);
    mode_shown(kRubberStampModeCategory, sHardMode);
}
void CRubberStampTool::SwitchOut() {
    StopSubstitute();
    // The points set for the stamp's own clone type go; the next brush starts from the
    // source's corners.
    set_clone_src_cp_to_corners();
}
void CRubberStampTool::BeginTool(short previousId) {
    CBrushTool::BeginTool(previousId);
    SwitchIn();
    // Item 0 of this group is the stamp; CClonerTool::BeginTool shows item 1.
    mode_shown(kCloneToolCategory, true);
}
void CRubberStampTool::EndTool(short nextId) {
    CBrushTool::EndTool(nextId);
    SwitchOut();
}
void CRubberStampTool::ResetTool() {
    SwitchOut();
    Reset(sHardMode ? kRubberStampHard : kRubberStampSoft);
    SwitchIn();
}
void CRubberStampTool::SetMode(bool hard) {
    if (sHardMode != hard) sHardMode = hard;
}

void CRubberStampTool::onSourceChanged(const Framework::IDataSource*) {
    if (!BrushSubstitution::instance()->lends(&substitute_)) return;
    SwitchOut();
    SwitchIn();
}

void set_eraser_mode(short item) {
    // Item 0 is hard and any other soft, matching the items mode_shown sends. With another tool
    // current nothing happens.
    if (CEraserTool* t = current_as<CEraserTool>()) t->SetMode(item == 0);
}
void set_rubber_stamp_mode(short item) {
    if (CRubberStampTool* t = current_as<CRubberStampTool>()) t->SetMode(item == 0);
}
void reset_eraser() {
    if (CEraserTool* t = current_as<CEraserTool>()) t->ResetTool();
}
void reset_rubber_stamp() {
    if (CRubberStampTool* t = current_as<CRubberStampTool>()) t->ResetTool();
}
void reset_dodge() {
    if (CDodgeTool* t = current_as<CDodgeTool>()) t->ResetTool();
}
void reset_burn() {
    if (CBurnTool* t = current_as<CBurnTool>()) t->ResetTool();
}

// ---- dodge and burn

void CDodgeTool::BeginTool(short previousId) {
    CBrushTool::BeginTool(previousId);
    if (BrushSubstitution::substitutionAllowed(true)) SubstituteTo(kDodgeBrush);
}
void CDodgeTool::EndTool(short nextId) {
    CBrushTool::EndTool(nextId);
    StopSubstitute();
}
void CDodgeTool::ResetTool() {
    Reset(kDodgeBrush);
    SubstituteTo(kDodgeBrush);
}

void CBurnTool::BeginTool(short previousId) {
    CBrushTool::BeginTool(previousId);
    if (BrushSubstitution::substitutionAllowed(true)) SubstituteTo(kBurnBrush);
}
void CBurnTool::EndTool(short nextId) {
    CBrushTool::EndTool(nextId);
    StopSubstitute();
}
void CBurnTool::ResetTool() {
    StopSubstitute();
    Reset(kBurnBrush);
    SubstituteTo(kBurnBrush);
}

// ---- cloner

void CClonerTool::BeginTool(short) {
    mode_shown(kCloneToolCategory, false);
    // A repeated begin stops here, or the cloners' own key could be saved as the one to return to.
    // All three hooks are needed: to save, to find and to select a category.
    if (sClonerSelected || !gCategories.current_key || !gCategories.select_key || !gCategories.cloners_key)
        return;
    sAllowChangeTool = false;
    gCategories.current_key(sSavedClonerBrushStyleName);
    Str255 key = {0};
    gCategories.cloners_key(key);
    gCategories.select_key(key);
    sClonerSelected = true;
    sAllowChangeTool = true;
}

bool CClonerTool::IsClonerCategory(const unsigned char* key) {
    if (!key || !gCategories.cloners_key) return false;
    Str255 cloners = {0};
    gCategories.cloners_key(cloners);
    // Compares the length byte and the characters after it: for a 7-letter key, 8 bytes. Keys of
    // different length already differ at the first byte.
    return std::memcmp(key, cloners, size_t(cloners[0]) + 1) == 0;
}

void CClonerTool::SwitchOut() {
    if (!sClonerSelected) return;
    sClonerSelected = false;
    if (!gCategories.current_key || !gCategories.select_key) return;
    Str255 current = {0};
    gCategories.current_key(current);
    // A category the user has chosen since is kept; the saved one comes back only if the cloners'
    // category is still current.
    if (!IsClonerCategory(current)) return;
    sAllowChangeTool = false;
    gCategories.select_key(sSavedClonerBrushStyleName);
    sAllowChangeTool = true;
}

bool CClonerTool::AllowToolChange() {
    if (!sAllowChangeTool) return false;
    if (!sClonerSelected || !gCategories.current_key) return true;
    Str255 current = {0};
    gCategories.current_key(current);
    // With the cloner selected, a change is allowed only once the current category is no longer
    // the cloners'.
    return !IsClonerCategory(current);
}

void register_substituted_tools() {
    // The nothrow form makes a failed allocation hand the selector a null tool instead of
    // throwing.
    CToolSelector::RegisterToolClass(21, [] { return static_cast<CTool*>(new (std::nothrow) CDodgeTool); });
    CToolSelector::RegisterToolClass(22, [] { return static_cast<CTool*>(new (std::nothrow) CBurnTool); });
    CToolSelector::RegisterToolClass(26, [] { return static_cast<CTool*>(new (std::nothrow) CClonerTool); });
    CToolSelector::RegisterToolClass(27, [] { return static_cast<CTool*>(new (std::nothrow) CRubberStampTool); });
    CToolSelector::RegisterToolClass(28, [] { return static_cast<CTool*>(new (std::nothrow) CEraserTool); });
}

}  // namespace Vexlo::Lumivar::Tools
