#pragma once

#include <typeinfo>

namespace Dravin::Profile::Templates::Spruce::Parsers {

// The refusal every parser gives an argument of a class it does not convert.
class WrongProfileType {
public:
    // Throws ArgumentException "Wrong profile type" with the received class's name,
    // without its namespaces, as the argument name.
    [[noreturn]] static void Raise(const std::type_info& received);
};

}  // namespace Dravin::Profile::Templates::Spruce::Parsers
