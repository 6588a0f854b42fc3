#pragma once

namespace Dravin::Profile::Models {

// Marks the per-key records a ProfileModel holds in its KeyProfiles.
class IKeyProfile {
public:
    virtual ~IKeyProfile() = default;

protected:
    IKeyProfile() = default;
    IKeyProfile(const IKeyProfile&) = default;
    IKeyProfile& operator=(const IKeyProfile&) = default;
};

}  // namespace Dravin::Profile::Models
