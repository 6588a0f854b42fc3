#pragma once

#include "Core/Profile/Models/IProfileModel.h"
#include "Core/Profile/Templates/IDeviceProfile.h"

#include <memory>

namespace Dravin::Profile::Templates::Spruce::Parsers {

// Converts one profile between the controller's byte image and the page's model. Each
// implementation takes exactly one image class and one model class; anything else fails
// with ArgumentException "Wrong profile type", naming the class it received.
class IParser {
public:
    virtual ~IParser() = default;

    virtual std::shared_ptr<Profile::Models::IProfileModel> ToProfileModel(const IDeviceProfile& profile) = 0;
    virtual std::shared_ptr<IDeviceProfile> ToDeviceProfile(const Profile::Models::IProfileModel& model) = 0;

protected:
    IParser() = default;
    IParser(const IParser&) = default;
    IParser& operator=(const IParser&) = default;
};

}  // namespace Dravin::Profile::Templates::Spruce::Parsers
