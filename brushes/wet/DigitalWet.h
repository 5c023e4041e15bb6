// The wet state of one picture painted with the digital-watercolour methods: its paint lies in
// the picture's wet plane (the marker's in its marker plane) over the colour pixels, spreads
// over the paper grain at the end of each drawing batch and merges into the pixels when dried.
// Wet pixels: red, green and blue in the low 24 bits, a flag byte on top; 0 is no paint.
#pragma once

#include "brushes/library/BrushControlValues.h"

#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"
#include "platform/core/MacTypes.h"

class canvas;
class cruiser;
struct CompositeServices;
struct session_channel;
struct token_header;

class DigitalWet {
public:
    static constexpr UInt32 kSettled = 0x02000000;  // does not spread in the next diffusion
    static constexpr UInt32 kChangedFlags = 0x41000000;
    static constexpr int kDiffFactor = 6;  // sixteenths of a density difference moved at once
    static constexpr short kDryToken = 65;
    static constexpr short kDiffuseToken = 153;

    // The picture's wet plane is made when it lacks one (the marker plane for a marker brush
    // unless forceWet); an existing wet plane gives the wet rectangle.
    DigitalWet(picture* owner, SInt16 undoKind, bool forceWet);
    DigitalWet(const DigitalWet&) = default;

    bool m_pending = false;  // painted since the last diffusion
    bool m_allDry = true;
    SInt16 m_undoKind = 153;
    Rect m_wetRect{0, 0, 0, 0};  // right and bottom exclusive; empty when left equals right

    bool AllDry() const { return m_allDry; }
    Rect* GetWetRect() { return &m_wetRect; }
    void Translate(int dx, int dy);

    // Whether the picture has its wet or its marker plane.
    static bool WetDBValid(picture* p);
    static bool MarkerWetDBValid(picture* p);
    // Makes the marker plane for a marker brush, the wet plane otherwise (or with forceWet).
    void CreateWetDB(picture* owner, bool forceWet);
    // The smallest rectangle of every wet pixel, and whether there is any.
    void SetWetRect(picture* owner);

    // Diffusion over the whole picture, the settled marks cleared first.
    void PostDiffuse(picture* owner, canvas* c);
    // The end of a batch (inStroke, r its extent) or a command (the whole picture).
    void ApplyEffects(picture* owner, canvas* c, const Rect& r, bool diffuse, bool inStroke);
    // passes passes over r grown by 2 × passes and clipped; r receives the grown rectangle.
    void wet_diffuse(picture* owner, canvas* c, Rect* r, short passes, bool inStroke);
    void MarkWetMask(picture* owner, const Rect* r);
    void RestoreWetMask(picture* owner, const Rect* r);

    // Merges all wet paint into the colour pixels with the wet fringe (16.16) and records "dry".
    void DryAll(picture* owner, long amount);
    // The marker plane merged the same way, flags and rectangle untouched.
    void DryMarker(picture* owner);
    static void ApplyWetPaint(UInt32* pixels, const UInt32* wet, long count, long amount);
    static void ApplyWetPaintLayer(UInt32* pixels, const UInt32* wet, long count, long amount);
    // Every empty pixel of db becomes white with an empty flag byte (before resampling).
    static void ActivateTransparency(picture* owner, picture_database& db);

private:
    bool use_marker_plane(bool forceWet) const;
};

// Row access to a picture's planes with the edges replicated: rows above and below read the
// first and last rows, columns outside the first and last pixel read.
void xpb_get_wet(picture* p, int row, int col, int count, UInt32* buffer);
void xpb_get(picture* p, int row, int col, int count, UInt32* buffer);
// Writes wet pixels, skipping rows outside the picture and clipping the columns.
void xpb_put(picture* p, int row, int col, int count, const UInt32* buffer);
// Empty pixels read as white paint.
void normalize_outside_data(UInt32* buffer, int count);

// The paint move of one diffusion step and its cost (see wet_diffuse).
void STORE(UInt32 centre_in, UInt32* target_out, UInt32 target_in, UInt32* centre_out);
SInt16 COST(UInt32 neighbour, int neighbour_grain, UInt32 centre, int centre_grain);


// Merges the picture's wet paint first where an operation needs dry pixels: with ask set it
// asks (caution alert 146) and stores the answer; false when declined.
bool dry_digital_wet_dialog(picture* p, bool& ask, bool withUndo);
// The Dry command: the current layer when it is an image layer, else the canvas; undoable.
void DryDigitalWetWithUndo();

bool proc_dry(short mode, session_channel* channel, token_header* header, char** text,
              bool alternate);
bool proc_diffuse_wet_layer(short mode, session_channel* channel, token_header* header,
                            char** text, bool alternate);
void rec_dry();
void rec_diffuse_wet_layer();

// The Diffuse command on a picture of the canvas (nothing without wet paint).
void diffuse_wet_picture(canvas* c, cruiser* target);
// Whether the Dry command's target (see DryDigitalWetWithUndo) holds wet paint.
bool digital_wet_not_dry(canvas* c);
// The script handlers of "dry" and "diffuse", before the scripts are initialised.
void install_digital_wet();
// How the document shows wet paint before it dries.
void install_wet_composite_services(CompositeServices& s);
