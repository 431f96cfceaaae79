#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Node.h"
#include "platform/Routine.h"
#include "roads_events/StartRideInfo.h"

namespace nolvi {

class Image;
class MapMarker;
class Text;

// One start-point row of the roads page: a landmark, a rider on the road or a segment, with
// its number, name, direction arrow and, for a rider, the flag and W/kg. A tap chooses it as
// the start point. The row owns the numbered markers that stand for it on the road views: they
// are highlighted, hidden, shown and destroyed with it.
class LocationMenuItem : public Cloneable<LocationMenuItem> {
public:
    using LocationType = StartLocationType;

    LocationType locationType = LocationType::landmark;
    Ref<Text> numberLabel;
    Ref<Text> nameLabel;
    std::shared_ptr<APIDef::Landmark> landmark;
    std::shared_ptr<APIDef::UserActive> user;
    std::shared_ptr<APIDef::Segment> segment;
    // The row's background, coloured by selection.
    Ref<Image> image;
    std::shared_ptr<StartRideInfo> startRideInfo;
    // The row's markers on a route map and on an elevation view, when it was given them.
    Ref<MapMarker> mapMarker;
    Ref<MapMarker> elevMarker;
    Ref<Image> flag;
    // Extra information; info2 holds a rider's W/kg.
    Ref<Text> info1, info2;
    Ref<Image> DirectionImage;
    // The row's kind under its name ("Landmark", "Ride with", a segment's length).
    Ref<Text> kindLabel;
    // The accent mark of the chosen row.
    NodeRef selectedMark;
    // The road's own direction, as the row was filled with it.
    bool flipped = false;

    void SetLandmarkInfo(int position, std::shared_ptr<APIDef::Landmark> info,
                         std::shared_ptr<StartRideInfo> start, bool roadFlipped);
    void SetUserInfo(int position, std::shared_ptr<APIDef::UserActive> info,
                     std::shared_ptr<StartRideInfo> start, bool roadFlipped);
    void SetSegmentInfo(int position, std::shared_ptr<APIDef::Segment> info,
                        std::shared_ptr<StartRideInfo> start, bool roadFlipped);

    // A tap on the row: the roads page takes it as its start point.
    void OnPointerClick() { OnClick(); }
    void OnClick();
    void SetSelected();
    void SetUnselected();
    bool IsSelectedRow() const { return selected_; }

    // The text of the number label, as the fly-over sends it.
    std::string NumberText() const;
    // The name of the landmark, rider or segment.
    std::string Name() const;

    // Waits, frame by frame, until the roads page's first elevation view is drawn (and each view
    // the rows go on has finished a drawing it started), then gives each row i a marker numbered
    // i + 1 at its start point, on the roads page's view of its kind (landmark: the first,
    // rider: the second, segment: the third), made from the first view's marker template. Rows
    // gone by then are skipped; a row's earlier marker is replaced.
    static Routine PlaceMarkers(std::vector<Ref<LocationMenuItem>> rows);

    void RemapReferences(const CloneMap& map) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Fill(LocationType type, int position, const std::string& name,
              std::shared_ptr<StartRideInfo> start, bool roadFlipped);
    void ShowMarkers(bool shown);
    bool selected_ = false;
};

}  // namespace nolvi
