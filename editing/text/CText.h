#pragma once

#include <functional>
#include <string>

#include "LumivarRIPLib/Source/CPixel.h"
#include "document/DocumentServices.h"
#include "editing/text/DTCurve.h"
#include "editing/text/Vector2D.h"
#include "platform/core/MacTypes.h"

// The text of a text layer: its laid-out characters (the placement, which edits them, keeps
// the caret and the selection and renders them), the path they follow, their font and colours,
// their size, width ratio, angle, slant, tracking, leading and justification, the opacity and
// blur of the text and of its shadow, the layer and the document it is shown in, and the
// document window's transforms. Main thread only.
class CFont;
class CTextPlacement;
class CanvasTransforms;
class canvas;
class cruiser;
class cruiser_group;
class layer;
class text_cruiser;
class TKVStringUTF8;
struct GrafPort;

// The mouse while its button is down, from one press: false at the release (or when tracking
// fails), else the pointer's window point and its document point.
using TextTrack = std::function<bool(Point& window, Vector2D& picture)>;

// The Edit menu's clipboard commands as they act on a text's characters.
enum class TextClipboardEdit { kCut, kCopy, kPaste, kClear };

class CText {
public:
    // A text without characters of its own (no placement): edits do nothing.
    CText() = default;
    // A text whose first baseline starts at the document point origin, laid out in font (none:
    // the interface font), shown through the window transforms (none: not in a window).
    CText(text_cruiser* layer, canvas* doc, CanvasTransforms* transforms, const Vector2D& origin,
          CFont* font, const CPixel& colour);
    virtual ~CText();
    CText(const CText&) = delete;
    CText& operator=(const CText&) = delete;
    bool HasFailed() const { return failed; }

    // Typing (user edits are undoable), through the placement.
    bool InsertCharacter(UInt32 code, bool user);
    bool InsertCarriageReturn(bool user);
    // False when nothing was deleted.
    bool DeleteCharacter(bool user);
    void MoveCaret(char key);
    // The caret one character further (29) or back (28) with the other end of the selection kept.
    void ExtendSelection(char key);
    // The Edit menu's clipboard commands on the selected characters (Paste: the clipboard's
    // text in their place), each one undo step and recorded.
    void ClipboardEdit(TextClipboardEdit edit);
    bool HasSelectedCharacters() const;
    // A press at a document point: false outside the text box, else follows the mouse in port
    // until the button is released; shift (modifier bit 0x200) extends the selection.
    bool SelectionDown(const Vector2D& point, UInt32 modifiers, GrafPort* port);
    void BlinkCaret();

    // Drags of the layer rectangle's handles (0 bottom-left, then clockwise: 1 left edge, 2 top-left
    // ... 7 bottom edge) from the press at document point w, following track until the release.
    // Each step starts again from the values at the press. Modifier bits: 0x100 command, 0x200
    // shift, 0x800 option, 0x1000 control. True when the text changed.
    bool AdjustDown(const Vector2D& w, int handle, UInt32 modifiers, const TextTrack& track);
    bool RotateDown(const Vector2D& w, UInt32 modifiers, const TextTrack& track);
    bool SkewDown(const Vector2D& w, int handle, UInt32 modifiers, const TextTrack& track);
    // A press on a point of the curve path (or, with command or control inside the text, on the
    // whole path) dragged until the release, with its own undo record and recording; false when
    // nothing was under the press.
    bool MoveCPDown(const Point& window, UInt32 modifiers, const TextTrack& track);
    // The Add Point tool's press on a text on a path: a point of the curve at the press, dragged
    // until the release (track may be empty), one undo step and one recording. Its index, or -1
    // when the text has no curve or no point could be added.
    int AddCPDown(const Point& window, UInt32 modifiers, const TextTrack& track);
    // The Remove Point tool's press: the curve point under it removed, with its undo step and
    // recording; the point's index, or -1 when none is there (or it cannot go).
    int RemoveCPDown(const Point& window);
    // The shadow moved by v; its stored position rounded half away from zero.
    void MoveShadowOffset(const Vector2D& v);
    std::string GetText() const;
    bool Empty() const;
    // The whole text replaced by a UTF-8 string (at most 1,023 bytes are taken); false when it
    // is the text last set so.
    bool ChangeText(const std::string& s);

    CFont* GetFont() const { return font; }
    std::string GetFontName() const;
    // -1 when there is no font or the placement refuses it, 0 for the font it has, else 1.
    int ChangeFont(CFont* f);
    // The font of that name (one cut short when stored matches the font it was cut from);
    // 1 found, 0 another font taken instead, -1 none could be set.
    int TryToChangeFont(const std::string& name);
    text_cruiser* GetLayer() const { return layer; }
    canvas* GetCanvas() const { return doc; }
    short GetCurveMode() const { return curve.GetCurveMode(); }
    // The document window's transforms, or null when the text is not shown in one.
    const CanvasTransforms* GetWindowTransforms() const { return transforms; }
    void SetWindowTransforms(CanvasTransforms* t) { transforms = t; }

    // The text's fill and shadow colours, owned by the text.
    CPixel* GetFill() { return &fill; }
    CPixel* GetShadowFill() { return &shadowFill; }
    void ColorChange(const CPixel& c);
    void ShadowColorChange(const CPixel& c);

    // Attributes. Each setter answers whether it changed anything.
    float GetPointSize() const { return pointSize; }
    float GetPixelSize() const { return pixelSize; }
    double GetRatio() const { return ratio; }
    float GetAngle() const { return angle; }
    double GetSlant() const { return slant; }
    float GetTracking() const { return tracking; }
    float GetLeading() const { return leading; }
    signed char GetJustification() const { return justification; }
    float GetOpacity() const { return opacity; }
    float GetBlurAmplitude() const { return blurAmplitude; }
    float GetMotionDirection() const { return motionDirection; }
    signed char GetBlurMethod() const { return blurMethod; }
    signed char GetColorMethod() const { return colorMethod; }
    short GetCompositeMethod() const { return compositeMethod; }
    signed char GetShadowMethod() const { return shadowMethod; }
    float GetShadowOpacity() const { return shadowOpacity; }
    float GetShadowBlurAmplitude() const { return shadowBlurAmplitude; }
    float GetShadowMotionDirection() const { return shadowMotionDirection; }
    signed char GetShadowBlurMethod() const { return shadowBlurMethod; }
    signed char GetShadowColorMethod() const { return shadowColorMethod; }
    short GetShadowCompositeMethod() const { return shadowCompositeMethod; }
    Point GetShadowPosition() const { return shadowPosition; }
    bool SetPointSize(float p);
    bool SetPixelSize(float s);
    bool SetRatio(float r);
    bool SetAngle(float a);
    bool SetSlant(float s);
    bool SetTracking(float t);
    bool SetLeading(float l);
    bool SetJustification(signed char j);
    bool SetOpacity(float o);
    bool SetBlurAmplitude(float a);
    bool SetMotionDirection(float d);
    bool SetBlurMethod(signed char m);
    bool SetColorMethod(signed char m);
    bool SetCompositeMethod(short m);
    bool SetShadowMethod(signed char m);
    bool SetShadowOpacity(float o);
    bool SetShadowBlurAmplitude(float a);
    bool SetShadowMotionDirection(float d);
    bool SetShadowBlurMethod(signed char m);
    bool SetShadowColorMethod(signed char m);
    bool SetShadowCompositeMethod(short m);
    bool SetCurveMode(signed char m);
    bool SetShadowPosition(const Point& p);
    void SetShadowOffset(const Vector2D& v);
    void GetShadowOffset(Vector2D& out) const;

    // The text's origin in the document: its curve path's start.
    void GetCenter(Vector2D& out) const;
    void SetCenter(const Vector2D& v);
    // The origin moved to the whole document point (h, v).
    void SetPosition(const Point& p);

    // Document bounds of everything the text may paint, and of its body and shadow alone.
    void GetDisplayBounds(DTBounds& out) const;
    void GetTextDisplayBounds(DTBounds& out) const;
    void GetShadowDisplayBounds(DTBounds& out) const;
    // The layer's rectangle from the display bounds (unchanged when they are empty).
    void UpdateFloaterBounds();
    // Draws that part of the document into its window at once, or leaves it to the window's
    // next redraw.
    void DrawBounds(const DTBounds& b);
    void InvalBounds(const DTBounds& b);

    // Text and shadow, or the editing overlays (caret, selection, origin mark, text box), into
    // a row-major buffer of width × height pixels; t maps the document to the buffer, clip is
    // in buffer pixels.
    bool Render(const DTAffine2D& t, UInt32* pixels, int width, int height, const Rect& clip,
                bool flag);
    bool RenderSelection(const DTAffine2D& t, UInt32* pixels, int width, int height,
                         const Rect& clip);
    bool RenderTextOnly(const DTAffine2D& t, UInt32* pixels, int width, int height,
                        const Rect& clip);
    bool RenderShadowOnly(const DTAffine2D& t, UInt32* pixels, int width, int height,
                          const Rect& clip);

    // The packed record of the text (a handle the caller frees), null without memory; and the
    // record read back into this text: false when it is damaged or a part of it cannot be
    // applied, the text then keeping what was applied before. A null handle changes nothing.
    Handle PackData() const;
    bool UnpackData(Handle record, bool flag);

    // Text to layers: the visible text and shadow as new floating layers of their pixels (null
    // where nothing is visible), not in any document; shadowBelow tells where the shadow goes.
    // False when a layer could not be made.
    bool RasterizeTextIntoLayers(::layer*& text, ::layer*& shadow, bool& shadowBelow,
                                 const TKVStringUTF8& name);
    // Text to shapes: one shape layer for each character outline of the visible text and
    // shadow, into group (text and shadow in groups of their own when both show).
    void GenerateShapes(canvas* doc, cruiser_group* group);
    bool TextVisible() const;
    bool ShadowVisible() const;

    CPixel fill{0};
    CPixel shadowFill{0};
    float slant = 0.0f;
    float ratio = 0.5f;
    // The laid-out characters with their glyphs, when the text has them; owned.
    CTextPlacement* placement = nullptr;
    DTCurveTransformation curve;
    // Kept only to be written back into the packed record.
    bool storedFlag1 = false, storedFlag2 = true;

private:
    // The part of the document under b that its window shows; false when none.
    bool ShownArea(const DTBounds& b, Rect& area);
    // Drags the curve point at index from the press until the release (the dead zone first);
    // undo_first opens the curve's undo step at the first counted move. True when one counted.
    bool DragCurvePoint(int index, const Point& window, UInt32 modifiers, const TextTrack& track, bool whole,
                        bool undo_first);
    void Edited();
    void UpdateScaling();
    void UpdateTransform();
    void UpdateBlur();
    void UpdateShadowBlur();
    void TileRenderText(::layer* l, float opacity, const CPixel& colour, const TKVStringUTF8& name,
                        bool shadow);

    text_cruiser* layer = nullptr;
    canvas* doc = nullptr;
    CanvasTransforms* transforms = nullptr;
    CFont* font = nullptr;
    bool failed = false;
    std::string wanted;
    float pointSize = 24, pixelSize = 0, angle = 0, tracking = 0, leading = 1;
    signed char justification = 0;
    float opacity = 1, blurAmplitude = 0, motionDirection = 0;
    signed char blurMethod = 0, colorMethod = 0;
    short compositeMethod = 0;
    signed char shadowMethod = 0;
    float shadowOpacity = 1, shadowBlurAmplitude = 0, shadowMotionDirection = 0;
    signed char shadowBlurMethod = 0, shadowColorMethod = 0;
    short shadowCompositeMethod = 0;
    Point shadowPosition{4, 4};  // vertical, horizontal
};

// A font name as the packed text record holds it: one of 64 bytes or more is cut, at a
// character boundary, to at most 63 bytes, which finds the font it was cut from.
std::string stored_font_name(const std::string& name);

// A new text layer whose text starts at the 16.16 document point (x, y), not yet in the
// document; null when it cannot be made.
text_cruiser* new_text(Fixed x, Fixed y, canvas* doc, CanvasTransforms* transforms);

// Puts a new text layer on top of the document's layers as its selected floating layer, with an
// undo record that takes it out again, and draws it.
void link_new_text(canvas* doc, text_cruiser* layer);

void install_text_document_services(DocumentServices& s);
// Text layers drawn in the document's compositing and in its window (with the editing overlays
// while the text tool types into them).
struct CompositeServices;
void install_text_composite_services(CompositeServices& s);
// Undo and redo put text back into a text layer's placement, or take it out.
void install_text_undo_services();

// The layers palette and the menus follow a change of the text layers (a new one, a new name, a
// conversion).
void text_layers_changed();
// Text layer creation as a click of the text tool makes it: editing the current text layer ends
// (an empty one goes), and a new text layer at the 16.16 document point goes on top, recorded.
// Null when it cannot be made.
text_cruiser* create_text_layer(canvas* doc, Fixed x, Fixed y);
// The current document, and its current layer when that is a text layer with its text: false,
// the layer null (and the document too without one), otherwise.
bool text_layer_active(canvas*& doc, text_cruiser*& layer);

// The document's text layer being typed into: its current layer when that is a selected text
// layer with its text, else null.
CText* text_tool_target(canvas* doc);
void text_tool_return(canvas* doc);
// The mouse in port, in the document's points, while the button stays down; with snap, each
// window point passes through it first (the guides' snapping, say).
TextTrack text_mouse_track(canvas* doc, GrafPort* port, void (*snap)(canvas*, Point*) = nullptr);
// The handle of the text layer's rectangle within tolerance window pixels of the window point
// (numbered as CText::AdjustDown takes them), or -1.
int text_handle_at(canvas* doc, text_cruiser* layer, Point window, int tolerance);
// A drag from the press at document point w on a handle of the layer's rectangle: with command
// or control a corner rotates the text and an edge skews it, else the handle scales it. One undo
// step and one recorded settings change; false, and no step, when nothing changed. Scaling and
// skewing follow snapped when it is given (the positions snapped to the guides); a turn never
// snaps.
bool text_handle_down(text_cruiser* layer, const Vector2D& w, int handle, UInt32 modifiers,
                      const TextTrack& track, const TextTrack& snapped = nullptr);
// The layer adjuster's drag of a text layer's shadow: a press at document point p on the shown
// shadow outside the text begins it with its undo record (false otherwise); each drag step moves
// the shadow by the pointer's motion; the release records the change, or takes the record away
// when nothing moved.
bool text_shadow_press(text_cruiser* layer, const Vector2D& p);
void text_shadow_drag(const Vector2D& p);
void text_shadow_release();
void delete_text_character(canvas* doc);
void text_arrow_key(canvas* doc, char arrow);
void text_arrow_key_select(canvas* doc, char arrow);
void insert_text_character(canvas* doc, UInt32 character);
// The clipboard commands on the text being typed into; false when there is none.
bool text_clipboard_edit(canvas* doc, TextClipboardEdit edit);
// Whether the text being typed into has characters selected.
bool text_characters_selected(canvas* doc);
// The idle step: the caret of the text being typed into with the text tool blinks.
void text_loop(canvas* doc);
// Names the layer after its text (line breaks as spaces), at most 31 bytes.
void update_text_layer_name(text_cruiser* layer);
// The text moved with its layer by a 16.16 offset, rounded to whole pixels; the layer's
// rectangle follows the text.
void translate_text(text_cruiser* layer, Fixed dx, Fixed dy);
// How much the text's glyphs and its shadow cover the document pixel p, 0 (nothing) to 255.
void text_coverage_at(text_cruiser* layer, Point p, UInt8& glyphs, UInt8& shadow);
// The document's current layer when it is a text layer without characters goes: when its making
// is the last step, that step is undone and forgotten, else it is deleted as a step of its own.
void delete_empty_text_floater(canvas* doc);
// The text tools left or entered: the current text layer drawn again (its editing overlays
// come or go), and taken away when it is empty.
void text_tool_change_redraw(canvas* doc);
// Text to layers: the text layer replaced in its document by image layers of its text and its
// shadow (a group of both when both show), with an undo record of its own when open_undo; false
// when nothing is visible or the layers cannot be made, nothing changed then.
bool convert_text_to_layers(text_cruiser* layer, bool open_undo);
// Whether the layer is a text layer with nothing to show: no text, or a transparent text
// without a shadow that shows.
bool text_layer_shows_nothing(const cruiser* layer);
// Such a text layer replaced where it lies by an empty image layer of no size, named as a new
// layer is and current and selected when the text layer was selected; one undo step, nothing
// recorded. False when the layer is none such or the new layer cannot be made.
bool replace_text_by_empty_layer(text_cruiser* layer);
// Text to shapes: the current text layer replaced by a group of shape layers of its characters'
// outlines, one undo step; false without a current text layer, or for blurred text.
bool convert_text_to_shapes();
// Whether the document's current text layer is blurred, so that it has no outlines to give.
bool text_blur_test(canvas* doc);
// A new text layer equal to a text layer, not in any document; null for another kind or when
// it cannot be made.
cruiser* copytext(cruiser* source);
