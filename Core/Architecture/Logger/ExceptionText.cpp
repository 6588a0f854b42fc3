/*
 * Turns exceptions into text. A std::exception_ptr can't be inspected directly, so it is rethrown
 * and caught here, and whatever isn't a std::exception is described by its type alone.
 */
#include "Core/Architecture/Logger/ExceptionText.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace Dravin::Architecture::Logger {

namespace {

std::string readableName(const std::type_info* type) {
    if (type == nullptr) {
        return "unknown exception";
    }
    int status = 0;
    // The demangler allocates its result with malloc, hence free as the deleter. If it fails, the
    // mangled name is used.
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                          &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type->name());
}

}  // namespace

std::string ExceptionText::FullText(const std::exception& exception) {
    // typeid on the reference gives the dynamic type, so a std::runtime_error("x") reads
    // "std::runtime_error: x".
    return readableName(&typeid(exception)) + ": " + exception.what();
}

std::string ExceptionText::FullText(const std::exception_ptr& exception) {
    if (!exception) {
        return {};
    }
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& caught) {
        return FullText(caught);
    } catch (...) {
        // Works only inside a handler, while the exception is current.
        return readableName(abi::__cxa_current_exception_type());
    }
}

std::string ExceptionText::Message(const std::exception_ptr& exception) {
    if (!exception) {
        return {};
    }
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& caught) {
        return caught.what();
    } catch (...) {
        return FullText(exception);
    }
}

}  // namespace Dravin::Architecture::Logger
