#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace Dravin::Profile::Models {

// A profile as the page edits it. The device side reads its ProfileId and sends the
// whole profile to the page as JSON.
class IProfileModel {
public:
    virtual ~IProfileModel() = default;

    // The profile's JSON form, keyed by member names.
    virtual nlohmann::ordered_json ToJson() const = 0;

    std::optional<std::string> ProfileId;

protected:
    IProfileModel() = default;
    IProfileModel(const IProfileModel&) = default;
    IProfileModel& operator=(const IProfileModel&) = default;
};

}  // namespace Dravin::Profile::Models
