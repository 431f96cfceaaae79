#pragma once

#include <memory>

#include "platform/Component.h"
#include "platform/ui/Text.h"

namespace nolvi {

// Keeps a unit label ("km", "mi/h", ...) in step with the unit system, checked every frame.
class UnitsObject : public Cloneable<UnitsObject> {
public:
    enum class unitType { Km = 0, Meter = 1, Weight = 2, Speed = 3 };

    UnitsObject();
    explicit UnitsObject(unitType type, Text* label = nullptr);

    // The label it drives; when unset, the label on the same node.
    Ref<Text> thisTxt;
    unitType UnitType = unitType::Km;

    // The unit text of the type in the current unit system.
    static std::string UnitText(unitType type);

    void RemapReferences(const CloneMap& map) override;

protected:
    void Awake() override;
    void Update() override;
};

}  // namespace nolvi
