// The annotate dialog: while it is up a drag in the document adds an annotation, a click on a
// label selects it, Delete removes the selected one; Done ends it.
#pragma once

void do_annotation();
