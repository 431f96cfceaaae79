#pragma once

#include "platform/Event.h"
#include "platform/Node.h"
#include "platform/ui/Selectable.h"

namespace nolvi {

// A horizontal slider, minimum at the left. A press or a drag sets the value from the pointer's
// place along the slide area: the handle's parent, else the fill's parent, else the slider's own
// rectangle. A press on the handle keeps the handle where it was grabbed.
class Slider : public Selectable {
public:
    // Set these before the value; a value read back is always inside them.
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;  // rounded to the nearest whole number, halves to even
    NodeRef fillRect;           // anchorMax.x follows the normalised value
    NodeRef handleRect;         // both anchors' x follow the normalised value
    Event<float> onValueChanged;

    float Value() const { return ClampValue(value_); }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float NormalizedValue() const;
    void SetNormalizedValue(float n);
    // Places the fill and the handle (after the range or the nodes changed).
    void UpdateVisuals() const;

    bool TakesClicks() const override { return true; }
    bool TakesDrags() const override { return true; }
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent&) override { pressed_ = false; }
    void OnDrag(const PointerEvent& e) override;

    std::shared_ptr<Component> Clone() const override;  // listeners are not copied
    void RemapReferences(const CloneMap& map) override;

protected:
    void OnEnable() override { UpdateVisuals(); }
    void Start() override { UpdateVisuals(); }
    void OnDisable() override { pressed_ = false; }

private:
    float ClampValue(float v) const;
    void Set(float v, bool notify);
    void DragTo(Vec2 position);
    Rect SlideArea() const;

    float value_ = 0;
    bool pressed_ = false;
    float grabOffset_ = 0;  // pointer x minus handle centre x when the press began on the handle
};

}  // namespace nolvi
