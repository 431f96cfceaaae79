#include "backend/Cat3Manager.h"

namespace nolvi {

// The value lists and the native pickers shared by the details form and the registration.

void Cat3Manager::FillCountryDropDown() {}
void Cat3Manager::FillHeightDropDown() {}
void Cat3Manager::FillWeightDropDown() {}
void Cat3Manager::ClickBdayButton() {}
void Cat3Manager::ClickCountriesDropdown() {}
void Cat3Manager::ClickGenderDropdown() {}
void Cat3Manager::ClickUnitsDropdown() {}
void Cat3Manager::ClickHeightDropdown() {}
void Cat3Manager::ClickWeightDropdown() {}
void Cat3Manager::setRegisterUnits(int /*idx*/) {}

}  // namespace nolvi
