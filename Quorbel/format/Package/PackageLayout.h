#pragma once

namespace Quorbel::Package {

// The two package and upgrade layouts, chosen by QB_setDualUbootEnabled.
enum class PackageLayout {
    Single,  // six image sets; heads of three kinds, rewritten into shifted copies
    Triple,  // two image sets; heads of one kind, a configuration entry
};

}  // namespace Quorbel::Package
