/*
 * Polls the unit system each frame and writes the matching unit into a label. Awake and Update
 * both fill a missing label reference from the object's own node, and RemapReferences points a
 * cloned object at the clone's label.
 */
#include "app/UnitsObject.h"

#include "app/PageManagerUnits.h"
#include "platform/Node.h"
#include "platform/ui/RemapRefs.h"

namespace nolvi {

UnitsObject::UnitsObject() {
    wantsUpdate_ = true;
}

UnitsObject::UnitsObject(unitType type, Text* label) : thisTxt(label), UnitType(type) {
    wantsUpdate_ = true;
}

std::string UnitsObject::UnitText(unitType type) {
    switch (type) {
        case unitType::Km:
            return PageManagerUnits::GetKMUnitstring();
        case unitType::Meter:
            return PageManagerUnits::GetMUnitstring();
        case unitType::Weight:
            return PageManagerUnits::GetWeightUnitstring();
        case unitType::Speed:
            // Built from the distance unit, so "mi" gives "mi/h".
            return PageManagerUnits::GetKMUnitstring() + "/h";
    }
    // Reached only by a value outside the enum, such as one cast from a number.
    return PageManagerUnits::GetKMUnitstring();
}

void UnitsObject::RemapReferences(const CloneMap& map) {
    RemapComponent(thisTxt, map);
}

void UnitsObject::Awake() {
    if (!thisTxt) thisTxt = GetNode().GetComponent<Text>();
}

void UnitsObject::Update() {
    // Looked up again while missing, so the order in which a scene adds components is free.
    if (!thisTxt) thisTxt = GetNode().GetComponent<Text>();
    Text* label = thisTxt.Get();
    if (!label) return;
    std::string unit = UnitText(UnitType);
    // An unchanged label is left untouched.
    if (label->text != unit) label->text = std::move(unit);
}

}  // namespace nolvi
