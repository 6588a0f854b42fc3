#pragma once

#include "Core/Architecture/Event/TypedEvent.h"
#include "Core/Ui/MessageType.h"

#include <string>

namespace Dravin::Ui {

// A message for the bound page. Every set raises PropertyChanged with the property's
// name ("Content", "Title", "Type"), also when the value stays the same.
class MessengerModel {
public:
    MessengerModel() = default;
    // Sets Type to Info, then Content.
    explicit MessengerModel(std::string content);
    // Sets Content, Title and Type in that order.
    MessengerModel(std::string content, std::string title, MessageType type);

    const std::string& Content() const { return content_; }
    void Content(std::string value);
    const std::string& Title() const { return title_; }
    void Title(std::string value);
    MessageType Type() const { return type_; }
    void Type(MessageType value);

    Architecture::Event::TypedEvent<const std::string&> PropertyChanged;

private:
    std::string content_;
    std::string title_;
    MessageType type_ = MessageType::Info;
};

}  // namespace Dravin::Ui
