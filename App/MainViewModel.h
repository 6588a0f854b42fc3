#pragma once

#include "Core/Architecture/Event/TypedEvent.h"

#include <functional>
#include <memory>
#include <string>

namespace Dravin::App {

// The application's view model; registered with the service container, used by no page.
class MainViewModel {
public:
    const std::string& Name() const { return name_; }
    // Raises PropertyChanging and then PropertyChanged with "Name" when the value changes.
    void Name(std::string value);

    // Appends "!" to Name; made at the first access.
    const std::function<void()>& SaveCommand();

    Architecture::Event::TypedEvent<const std::string&> PropertyChanging;
    Architecture::Event::TypedEvent<const std::string&> PropertyChanged;

private:
    void Save() { Name(name_ + "!"); }

    std::string name_ = "Hello, World";
    std::unique_ptr<std::function<void()>> saveCommand_;
};

}  // namespace Dravin::App
