/*
 * Lets handlers hear of a name only when it really changes, and routes the command's append
 * through that same setter.
 */
#include "App/MainViewModel.h"

namespace Dravin::App {

void MainViewModel::Name(std::string value) {
    if (value == name_) return;
    PropertyChanging.Raise("Name");
    name_ = std::move(value);
    PropertyChanged.Raise("Name");
}

const std::function<void()>& MainViewModel::SaveCommand() {
    if (!saveCommand_) saveCommand_ = std::make_unique<std::function<void()>>([this] { Save(); });
    return *saveCommand_;
}

}  // namespace Dravin::App
