#pragma once

#include <stdexcept>

namespace Quorbel::Package {

// A package that fails a check; the loader answers it with the layout's refusal code. The text
// says which check failed.
class PackageRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Quorbel::Package
