// The free-transform tool (tool 3): an outline with handles around the current layer, the
// selection or the whole canvas, moved, scaled, rotated, skewed and distorted by mouse drags or
// two numeric dialogs, shown live through the transform preview and committed into the
// document with undo and a "transform" script token, or abandoned.
//
// A transform is pending from the first change of the outline until it is committed or
// cancelled; meanwhile the other document windows are disabled, the selection marquee is
// hidden and ending the tool asks whether to commit.
#pragma once

#include "editing/transform/TransformHandles.h"
#include "editing/transform/TransformPreview.h"
#include "platform/ui/Dialogs.h"
#include "tools/selector/Tool.h"
#include "tools/transform/TransformOverlay.h"

class canvas;
class picture;
struct session_channel;
class cruiser;
struct token_header;

namespace Vexlo::Lumivar::Tools {

constexpr short kTransformTool = 3;
constexpr short kTransformToken = 346;
constexpr short kTransformUndo = 185;

class CTransformTool : public CTool {
public:
    enum TransformMode : SInt16 {
        kPerspectiveDistort = 0,
        kDistort = 1,
        kSkew = 2,
        kRotate = 3,
        kScale = 4,
        kMove = 5,
    };
    typedef CHandles::CNode CNode;
    typedef bool (CTransformTool::*DragHandler)(const CNode& start, const CNode& current, bool edge);

    CTransformTool();
    ~CTransformTool() override;

    void OnMouseDown(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;
    void BeginTool(short previousId) override;
    bool RequiresReset(unsigned int command) const override;
    bool QueryEndTool() override;
    bool QuerySuspendTool(short enteredId) override;
    void EndTool(short nextId) override;
    void DrawOverlay(LmvrEditArea* area) override;
    void RemoveOverlay(LmvrEditArea* area) override;
    void Finalize() override;
    void Restart() override;
    bool OnEnterKey() override;
    bool OnEscapeKey() override;
    void OnKeyDown(const DocEvent& event) override;
    void OnKeyUp(const DocEvent& event) override;
    void OnApply() override;
    void OnCancel() override;
    virtual void OnResetLoci();

    // One drag: its mouse-down, each pointer position (document pixels) with the modifier keys
    // held then, and its release. PreviewTransform runs them through the mouse tracking and
    // answers whether it saw the button released.
    bool BeginDrag(const DocEvent& event);
    bool DragTo(const CNode& current, UInt32 modifiers);
    void EndDrag(UInt32 modifiers);
    bool PreviewTransform(const DocEvent& event);

    void SetMode(short mode);
    short Mode() const { return mode; }
    short SavedMode() const { return savedMode; }
    void setDirty(bool d);
    bool isDirty() const { return dirty; }
    bool isCenterDirty() const { return handles.centre.placed; }
    CHandles& getHandles() { return handles; }
    CPreview& getPreview() { return preview; }
    canvas* getCanvas() const { return doc; }
    bool IsValidTarget() const;
    bool CommitInvalidTarget();
    void InitTransform();
    void InitHandles();
    void ApplyTransform(bool redraw);
    void FinalizeTransform();

    // The handlers, working on the corners as they were at mouse-down.
    bool MoveCenter(const CNode& start, const CNode& current, bool edge);
    bool DoMove(const CNode& start, const CNode& current, bool edge);
    bool DoScale(const CNode& start, const CNode& current, bool edge);
    bool DoRotate(const CNode& start, const CNode& current, bool edge);
    void DoRotate(double angle);
    bool DoSkew(const CNode& start, const CNode& current, bool edge);
    bool DoDistort(const CNode& start, const CNode& current, bool edge);
    bool DoPerspectiveDistort(const CNode& start, const CNode& current, bool edge);

    void DoScaleDialog();
    void DoRotateDialog();
    static void TransformDuplicate();

    // The modifier keys the handlers see; a drag step sets them.
    UInt32 keys = 0;
    // The cursor number chosen by the last OnTrackCursor (-1 none), for its callers' tests.
    int lastCursor = -1;

    inline static bool sDuplicateMode = false;

private:
    bool StartTransform(bool beginning);
    // Lets the document have its pixels back when the tool goes without a pending transform.
    void PutBack();
    void RestoreMarquee();
    Fixed Zoom() const;
    void RedrawEditArea(const Rect* extra);

    LmvrEditArea* area = nullptr;
    canvas* doc = nullptr;
    cruiser* target = nullptr;
    CHandles handles;
    CPreview preview{handles};
    short mode = kMove;
    short savedMode = 999;
    DragHandler handler = &CTransformTool::DoMove;
    bool dirty = false;
    bool busy = false;
    bool marqueeWasShown = false;
    bool undoInProgress = false;
    bool dragging = false;
    // The drag under way: its start, the edge flag and whether it began in move mode.
    CNode dragStart;
    bool dragEdge = false;
    bool dragWasMove = false;
    bool dragSwitched = false;
    CTransformOverlay overlay;
};

// The numeric forms: factors and an angle (radians, clockwise on screen) applied to the outline
// as it was when the dialog opened; false unless tool 3 is current with a valid target.
bool do_scale(double h, double v, LmvrEditArea* area);
bool do_rotate(double angle, LmvrEditArea* area);
// The numeric dialogs' up and down arrow keys: the number in the focused field of the two given
// is stepped by step within the limits, rewritten and selected; false for any other event.
bool transform_dialog_arrow_step(DialogRef d, const EventRecord* event, short first, short second, double minimum,
                                 double maximum, double step);
// A played "transform": the corners (and the centre when placed) set and committed.
bool do_transformation(bool placed, const CHandles::CNode& centre, const double xs[4],
                       const double ys[4]);
void rec_transform(const CHandles& handles);
bool proc_transform(short mode, session_channel* channel, token_header* header, char** text,
                    bool alternate);

// What the tool asks of the shell: the commit question when it ends with a transform pending
// (1 commit, 2 don't commit, anything else cancel) and whether to turn a layer that cannot be
// transformed into an image layer (then done). Unset: commit, and no.
struct TransformToolServices {
    short (*commit_question)() = nullptr;
    bool (*query_commit_floater)(cruiser* layer, const unsigned char* message) = nullptr;
    bool (*commit_to_floater)(cruiser* layer) = nullptr;
    // The floating-layer controls of the palettes enabled or disabled.
    void (*enable_floater_controls)(bool enable) = nullptr;
    // The dialogs' alerts: 13 out of range, 87 not a number.
    void (*alert)(short id) = nullptr;
    // The menus greyed while a numeric dialog runs (true) and given back after it (false).
    void (*modal_menus)(bool on) = nullptr;
};
void install_transform_tool_services(const TransformToolServices* services);

// Registers tool 3 with the tool selector and the "transform" script handler.
void register_transform_tool();
// The current tool when it is tool 3, else null.
CTransformTool* CurrentTransformTool();

}  // namespace Vexlo::Lumivar::Tools
