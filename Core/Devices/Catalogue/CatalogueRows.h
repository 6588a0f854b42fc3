#pragma once

#include "Core/Devices/Catalogue/ModeRow.h"
#include "Core/Devices/Catalogue/ModelRow.h"

#include <span>

namespace Dravin::Devices::Catalogue {

// The catalogue's content as two tables: the models, and the modes of every model. A
// model's packages are its own (its folder's ProxyConfig.cpp); the built-in list of
// unsupported controllers gives the modes of the Unsupported model.
class CatalogueRows {
public:
    // In catalogue order, which matters: a device's ids find the first model with them.
    static std::span<const ModelRow> Models();
    // Every model's modes, each model's in its order.
    static std::span<const ModeRow> Modes();
};

}  // namespace Dravin::Devices::Catalogue
