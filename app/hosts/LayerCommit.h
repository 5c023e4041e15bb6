// Committing a layer: a shape, text, reference, watercolour or liquid-ink layer made an ordinary
// image layer of the same pixels, as one undo step, before an operation that needs pixels (the
// transform tool, the canvas flips, a bucket fill, a stroke, a collapse). A dynamic layer
// becomes an image layer of its own pixels.
#pragma once

#include <string>

class cruiser;

// Whether the layer must become an image layer before its pixels are changed.
bool layer_needs_commit(const cruiser* layer);
// Commits without asking; true when the layer is (now) an ordinary image layer in the stack.
// The committed layer replaces it and is current when it was.
bool commit_layer(cruiser* layer);
// Asks first, naming the layer; false when refused or when the commit fails.
bool commit_layer_asking(cruiser* layer);
// The question alone: true when the user agrees to commit the layer.
bool ask_to_commit(const cruiser* layer);

// The layer given, or every selected layer, committed where its kind needs it; records the
// commit for scripts. Whether anything changed.
bool commit_to_floater(cruiser* layer);
// The question (dialog 155): true when the layer was committed. With *answer set nothing is
// asked; ticking the dialog's check box sets it. An empty message names the layer's kind.
bool query_commit_floater(cruiser* layer, bool* answer, const std::string& message);
// The same question without the commit: true when the user agrees or *answer says not to ask,
// for a caller that commits in its own way.
bool ask_commit_question(cruiser* layer, bool* answer, const std::string& message);
// Asks first, unless an earlier question was told not to ask again.
bool commit_to_floater_dialog(cruiser* layer);
// Whether the layers of a group to be collapsed may become image layers first (dialog 205,
// naming it): true at once for none or when the preferences say not to ask; its "Do not ask
// again" box, once ticked, sets them so even when the question is cancelled.
bool commit_all_dialog(cruiser* group);
void forget_commit_answer();

// Every selected layer that is not an image layer made one (a group collapsed, a shape, text,
// wet or dynamic layer rasterised) in one undo step; recorded for scripts.
void convert_to_floater();

// The operations "general_commit", "commit_to_floater" and "commit_to_floater_dialog", and the
// tools' services that commit.
void install_layer_commit();
