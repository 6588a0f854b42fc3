#include "Core/Profile/Templates/Spruce/Parsers/WrongProfileType.h"

#include "Core/Architecture/Basic/Exceptions.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace Dravin::Profile::Templates::Spruce::Parsers {

void WrongProfileType::Raise(const std::type_info& received) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(received.name(), nullptr, nullptr, &status), &std::free);
    std::string name = status == 0 && demangled ? std::string(demangled.get()) : std::string(received.name());
    throw Architecture::Basic::ArgumentException("Wrong profile type", std::move(name));
}

}  // namespace Dravin::Profile::Templates::Spruce::Parsers
