#include "tests/brushes/engine/EngineTestHost.h"

#include "brushes/computed/CBrush.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/output/StrokeCap.h"
#include "tests/support/brushes/BrushesTesting.h"
#include "core/resources/KVResourceFile.h"
#include "tests/core/files/FileTestSupport.h"
#include "tests/SourceTree.h"

void EngineTestHost::use_application_resources() {
    // Kept open for the process, as the program keeps its own.
    static struct Resources {
        TKVResourceFile file{
            FileAt(SourceTreePath("resources/brushes/Speckles.rsrc")), false,
            false};
        ~Resources() { TKVResourceFile::ShutDown(); }
    } resources;
    EXPECT_TRUE(resources.file.IsValid());
    application_rsrcid() = SInt16(resources.file.GetRegistryIndex());
}

void EngineTest::SetUp() {
    host.n_rad_steps() = 1;
    host.n_ang_steps() = 1;
    host.shorts[32] = 1;
    host.bind();
    host.bdef.radius = 4.0f;
    host.bdef.thinness = 1.0f;
    host.bdef.dab_type = 0;
    host.bdef.pen_type = 2;
    host.bdef.stroke_type = 0;
    host.bdef.advance = 0.25f;
    host.bdef.min_advance = 0.0f;
    host.bdef.boost = 1.0f;
    set_general_procs(nullptr, nullptr, nullptr);
    TerminateDeformableBitmapBrush();
    set_pen_type();
    // What an earlier test's stroke left behind in the engine, as before any stroke.
    for (int i = 0; i < 4; ++i) backwards[i] = i == 0 || i == 3 ? 0x10000 : 0;
    cbrush_do_depth = 0;
    // A stroke's first point starts its opacity cap; a test's stroke that never reaches its end
    // would leave the cap holding for the next test's dabs, painted outside any stroke.
    end_stroke_cap();
    switch_stroke_cap(true);
}

void EngineTest::TearDown() { TerminateDeformableBitmapBrush(); }
