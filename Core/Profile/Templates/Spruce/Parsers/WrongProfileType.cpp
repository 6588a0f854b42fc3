/*
 * Reports a rejected argument by its readable class name: Raise demangles the runtime type's name,
 * and bareName cuts the scope off before it goes into the exception.
 */
#include "Core/Profile/Templates/Spruce/Parsers/WrongProfileType.h"

#include "Core/Architecture/Basic/Exceptions.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace Dravin::Profile::Templates::Spruce::Parsers {

namespace {

// "Dravin::Profile::Models::LightProfileModel" -> "LightProfileModel": callers and logs
// know the class, not our namespaces.
std::string bareName(const std::string& qualified) {
    // The scope is sought only before the template arguments, so "A::Box<B::C>" gives "Box<B::C>".
    const auto arguments = qualified.find('<');
    const auto scope = qualified.rfind("::", arguments);
    return scope == std::string::npos ? qualified : qualified.substr(scope + 2);
}

}  // namespace

void WrongProfileType::Raise(const std::type_info& received) {
    int status = 0;
    // __cxa_demangle allocates with malloc, hence free as the deleter.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(received.name(), nullptr, nullptr, &status), &std::free);
    const std::string name = status == 0 && demangled ? std::string(demangled.get()) : std::string(received.name());
    throw Architecture::Basic::ArgumentException("Wrong profile type", bareName(name));
}

}  // namespace Dravin::Profile::Templates::Spruce::Parsers
