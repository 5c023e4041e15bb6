// Names of the framework's shared data sources: layouts, bindings and owners use these so that
// both sides agree. They are constant-initialised, so static sources may use them before main.
#pragma once

namespace Vexlo::Lumivar::Framework::DataSourceNames {

// Each text is a key in the registry's map, compared whole and by exact case. The texts must stay
// distinct: of two sources registered under one text, find returns the later.
inline constexpr const char kBrushTrackerDataSource[] = "brush-tracker-source";
inline constexpr const char kBrushFavoritesDataSource[] = "brush-favorites-source";
inline constexpr const char kTextFontDataSource[] = "text-font-source";
inline constexpr const char kTabModeSource[] = "tab-mode-source";
// The text is what binds, not the identifier: this one reads "palette-mode-visible", with no
// "source" at its end.
inline constexpr const char kPaletteModeVisibilitySource[] = "palette-mode-visible";
inline constexpr const char kEraserModeSource[] = "eraser-mode-source";
inline constexpr const char kRubberStampModeSource[] = "rubber-stamp-mode-source";
// For a source made persistent, the text is also its preferences key, here
// /preferences/datasource[@name='brush-substitution-radius']. Respelling it would leave a stored
// value unread, and an apostrophe in it would break the path, since names are not escaped.
inline constexpr const char kBrushSubstitutionRadius[] = "brush-substitution-radius";
inline constexpr const char kBrushSubstitutionOpacity[] = "brush-substitution-opacity";
inline constexpr const char kCurrentVariantPicture[] = "current-variant-picture";
inline constexpr const char kCurrentVariantName[] = "current-variant-name";
inline constexpr const char kPaperTexturePicture[] = "paper-texture-picture";
inline constexpr const char kCurrentTexturePreview[] = "current-texture-preview";
inline constexpr const char kTextureImageSource[] = "texture-image-source";
inline constexpr const char kCurrentColorPicture[] = "current-color-picture";
inline constexpr const char kCurrentGrainBrush[] = "current-grain-brush";
inline constexpr const char kCurrentNozzleBrush[] = "current-nozzle-brush";
inline constexpr const char kCurrentPatternBrush[] = "current-pattern-brush";
// Also the beginning of "current-brush-nozzle-picture", which does no harm because lookups never
// match on part of a name.
inline constexpr const char kCurrentBrush[] = "current-brush";
// The text has "fill" before "color", the reverse of the identifier, so a layout must spell it
// "current-fill-color".
inline constexpr const char kCurrentColorFill[] = "current-fill-color";
inline constexpr const char kCurrentGradienFill[] = "current-fill-gradient";
// Separate from "current-fill-color": a binding follows a source only when its value type matches,
// so one name cannot serve listeners of two types.
inline constexpr const char kCurrentFillColorPicture[] = "current-fill-color-picture";
inline constexpr const char kCurrentFillGradientPicture[] = "current-fill-gradient-picture";
inline constexpr const char kCurrentBrushNozzlePicture[] = "current-brush-nozzle-picture";
inline constexpr const char kCurrentBrushPatternPicture[] = "current-brush-pattern-picture";
inline constexpr const char kDockedPalettesWidth[] = "docked-palettes-width";
inline constexpr const char kDockedPalettesHeight[] = "docked-palettes-height";
inline constexpr const char kBackgroundWindowSource[] = "background-window-source";
inline constexpr const char kDrawerOpenCloseButtonTooltip[] = "drawer-open-close-button-tooltip";
inline constexpr const char kDrawerOpenCloseButtonCaption[] = "drawer-open-close-button-caption";
inline constexpr const char kBrushDrawerOpenSource[] = "brush-drawer-open";
inline constexpr const char kBrushCategorySelection[] = "brush-category-selection";
inline constexpr const char kBrushVariantList[] = "brush-variant-list";
inline constexpr const char kPalettesOpenCloseButtonTooltip[] =
    "palettes-open-close-button-tooltip";
inline constexpr const char kEnableUndoSource[] = "enable-undo";
inline constexpr const char kEnableRedoSource[] = "enable-redo";
inline constexpr const char kDrawerOpenButtonVisible[] = "drawer-open-button-visible";
inline constexpr const char kDrawerCloseButtonVisible[] = "drawer-close-button-visible";
inline constexpr const char kDrawerActiveButtonVisible[] = "drawer-active-button-visible";
// An attribute may give the bare name or "data-source:current-color"; the binding cuts the 12
// characters of the tag and looks up "current-color".
inline constexpr const char kCurrentColor[] = "current-color";
inline constexpr const char kAnyBrushToolActive[] = "any-brush-tool-active";
inline constexpr const char kAnyBrushToolUsingGrainActive[] = "any-brush-tool-using-grain-active";
// The capitals count in lookups, and they also sort before lower case in the registry's map, so
// this source comes ahead of the lower-case names when the registry initialises or finalises its
// sources.
inline constexpr const char kJPEGFileTypeSelected[] = "JPEG-file-type-selected";
inline constexpr const char kEnableCutSource[] = "enable-cut";
inline constexpr const char kEnableCopySource[] = "enable-copy";
inline constexpr const char kEnablePasteSource[] = "enable-paste";
inline constexpr const char kDropperToolActive[] = "dropper-tool-active";
// The text carries "image" and leaves out "pages", so it cannot be derived from the identifier.
inline constexpr const char kSketchbookPagesThumbnailSource[] =
    "sketchbook-thumbnails-image-source";
// An AttributeBinding looks its name up once, so the source must be registered before the bind; a
// listener that may come earlier has to be parked with the registry's wait.
inline constexpr const char kCurrentSketchbookPage[] = "current-sketchbook-page";
inline constexpr const char kMoreThanOneSketchbookPage[] = "more-than-one-sketchbook-page";
inline constexpr const char kLayersThumbnailSource[] = "layers-thumbnail-source";
inline constexpr const char kCurrentLayer[] = "current-layer";

}  // namespace Vexlo::Lumivar::Framework::DataSourceNames
