/*
 * Holds one message and announces each property after storing it, so a handler that reads the
 * model sees the new value.
 */
#include "Core/Ui/MessengerModel.h"

#include <utility>

namespace Dravin::Ui {

// Goes through the setters, but no handler can be attached yet, so nobody hears these
// announcements.
MessengerModel::MessengerModel(std::string content) {
    Type(MessageType::Info);
    Content(std::move(content));
}

MessengerModel::MessengerModel(std::string content, std::string title, MessageType type) {
    Content(std::move(content));
    Title(std::move(title));
    Type(type);
}

void MessengerModel::Content(std::string value) {
    content_ = std::move(value);
    PropertyChanged.Raise("Content");
}

void MessengerModel::Title(std::string value) {
    title_ = std::move(value);
    PropertyChanged.Raise("Title");
}

void MessengerModel::Type(MessageType value) {
    type_ = value;
    PropertyChanged.Raise("Type");
}

}  // namespace Dravin::Ui
