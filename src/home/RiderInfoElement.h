#pragma once

#include <string>
#include <vector>

#include "app/ScrollViewElement.h"
#include "platform/Component.h"

namespace nolvi {

class Image;
class Text;

// A row of the online riders list: the rider's flag, name, road and average. A tap asks whether
// to ride with the rider, and a "Yes" joins through the home page while the Screen App reports.
class RiderInfoElement : public Cloneable<RiderInfoElement, ScrollViewElement> {
public:
    // How long after a refused "Yes" the "No Screen app" popup comes up.
    static constexpr double kNoScreenDelay = 0.1;
    static constexpr const char* kNoCountry = "-1";

    Ref<Image> flag;
    Ref<Text> nameLabel, infoLabel, avgLabel;
    // The country whose flag the row shows; spares loading the same flag again.
    std::string countryCode = kNoCountry;

    void Setup(int placement, const std::vector<ScrollviewElementData>& allData) override;
    void Onclick();
    void noScreen();
    void RemapReferences(const CloneMap& map) override;

protected:
    void Awake() override;

private:
    void OnYes();
};

}  // namespace nolvi
