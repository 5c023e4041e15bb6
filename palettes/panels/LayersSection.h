// The layers palette: section 30 of the sections palette, the layer list with its scroll bar
// and the stacking and grouping buttons. Until the sections are gathered into score-card
// palettes, the section shows as its own page of the sections palette, in that palette's
// window titled "Layers".
#pragma once

struct palette;

// The sections palette and the layers section's number in it.
constexpr short kSectionsPalette = 4;
constexpr short kLayersSection = 30;
constexpr short kChannelsSection = 31;

palette* layers_section_palette();
bool layers_section_visible();
void show_hide_layers_section(bool show);
// The channels section, shown the same way in the same window, titled "Channels".
bool channels_section_visible();
void show_hide_channels_section(bool show);

// The layer list, its scroll bar and attribute controls, and the channel list show the front
// document (none: empty); called whenever another document comes to the front.
void layers_section_follow_front_document();

// Window > Show Layers and Show Channels and their check marks, when no score-card palettes
// answer for sections 30 and 31 (installed only where nothing else answers "ToggleScoreCard"
// and "reset_show_hide_score_card"; other sections are left to them).
void install_layers_section_operations();
