/*
 * Copies the current gradient's record, name and working values on construction and puts them back
 * on destruction, so a temporary gradient can be drawn within the object's scope.
 */
#include "materials/GradientState.h"

#include <cstring>

#include "editing/fill/FillState.h"
#include "platform/core/MacMemory.h"

KeptRampState::KeptRampState()
    : type_(ramp_type_index), fill_with_(fill_with), npoints_(eg_npoints), angle_(ramp_angle),
      spirality_(ramp_spirality) {
    std::memcpy(name_, global_ramp_name, sizeof name_);
    if (global_ramp && *global_ramp) {
        const Size n = GetHandleSize(global_ramp);
        record_ = NewHandle(n);
        if (record_) std::memcpy(*record_, *global_ramp, size_t(n));
    }
    if (eg_points) std::memcpy(points_, eg_points, sizeof points_);
    if (eg_interps) std::memcpy(interps_, eg_interps, sizeof interps_);
}

KeptRampState::~KeptRampState() {
    // On success set_ramp keeps the handle, so it is disposed of only on failure. The working
    // values follow, overriding whatever set_ramp derived from the record.
    if (record_ && !set_ramp(record_, name_)) DisposeHandle(record_);
    ramp_type_index = type_;
    ramp_angle = angle_;
    ramp_spirality = spirality_;
    fill_with = fill_with_;
    eg_npoints = npoints_;
    if (eg_points) std::memcpy(eg_points, points_, sizeof points_);
    if (eg_interps) std::memcpy(eg_interps, interps_, sizeof interps_);
    ramp_changed = true;
}
