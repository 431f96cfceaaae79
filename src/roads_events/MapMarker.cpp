#include "roads_events/MapMarker.h"

#include "roads_events/ElevationRenderer.h"
#include "roads_events/MapRenderer.h"

namespace nolvi {

void MapMarker::Set(const std::string&, int section, bool reversed, MapRenderer*) {
    _section = section;
    _reversed = reversed;
}

void MapMarker::Set(const std::string&, int section, bool reversed, ElevationRenderer*) {
    _section = section;
    _reversed = reversed;
}

void MapMarker::SetSelected() {}
void MapMarker::SetUnselected() {}

}  // namespace nolvi
