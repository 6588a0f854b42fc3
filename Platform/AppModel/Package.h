#pragma once

#include "Platform/AppModel/PackageVersion.h"
#include "Platform/AppModel/ProcessorArchitecture.h"

namespace Dravin::Platform::AppModel {

// An installed package's identity: its version and the architecture it was built for.
class Package {
public:
    Package(PackageVersion version, ProcessorArchitecture architecture)
        : version_(version), architecture_(architecture) {}

    // The application's own package.
    static const Package& Current();

    PackageVersion Version() const { return version_; }
    ProcessorArchitecture Architecture() const { return architecture_; }

private:
    PackageVersion version_;
    ProcessorArchitecture architecture_;
};

}  // namespace Dravin::Platform::AppModel
