#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Routine.h"
#include "roads_events/StartRideInfo.h"

namespace nolvi {

class Image;
class LocationMenuItem;
class Text;
class WebImage;

// One road card of the older road list of the developer test panel: banner, name, country. It
// can fill the roads page's start-point panel with its road's landmarks, riders or segments,
// put numbered markers for them on the roads page's elevation views and choose the first one.
// A card without a country text or flag fills what it has.
class RoadMenuItem : public Cloneable<RoadMenuItem> {
public:
    std::shared_ptr<APIDef::RoadInfo> roadInfo;
    Ref<Text> nameLabel;
    Ref<Text> countryLabel;
    Ref<Image> countryflag;
    // 1 once filled.
    int processed = 0;
    Ref<WebImage> webImage;
    // The road's segments, fetched when the card is filled; none until they arrive.
    std::shared_ptr<APIDef::SegmentData> segmentData;
    // The card's start-point rows, under the roads page's start-point panel.
    std::vector<Ref<LocationMenuItem>> locationMenuItemList;
    RoutineHandle getRidersCoroutine;

    void SetInfo(std::shared_ptr<APIDef::RoadInfo> info);
    // A tap: the card's road becomes the rider bookkeeping's focused road.
    void OnClick();
    // Show or hide the card's start-point rows (and with them their markers).
    void Focus();
    void SetOutOfFocus();

    // Fill the roads page's start-point panel with this road's start points. Only the reply to
    // the latest of these requests is applied.
    void GetLandMarks();
    // Every 8 s while the card is active, until another list is asked for.
    void GetRiders();
    void GetSegments();
    void StopGettingRiders();

    // Markers for the rows once the roads page's first elevation view is drawn; then the first
    // row becomes the roads page's start point (with no rows and no start point chosen, the
    // roads page opens its landmark list instead).
    Routine PlaceMarkerOnceMapReady(std::vector<Ref<LocationMenuItem>> itemList);
    // Paints obj selected and the card's other rows unselected, once a start point is chosen.
    void CheckSelectedStartInfo(LocationMenuItem* obj);

    void RemapReferences(const CloneMap& map) override;

protected:
    void OnDestroy() override;

private:
    // A new list request: the poll stops, the rows go, and older replies are void from now on.
    std::uint64_t StartList();
    void DestroyRows();
    void ShowRows(bool shown);
    void RequestRiders();
    Routine RidersPoll();
    template <class Record>
    void AddRow(std::shared_ptr<Record> record, int section, bool reversed, StartLocationType type);
    // After a reply's rows: the markers again, while the card is active.
    void RowsBuilt();

    // Number of the latest list request; a reply carries the number of its own.
    std::uint64_t latestRequest_ = 0;
};

}  // namespace nolvi
