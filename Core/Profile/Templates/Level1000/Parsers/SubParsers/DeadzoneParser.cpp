/*
 * Converts a block's stored dead module to the page's dead zone and back, copying the four values
 * unscaled in both directions.
 */
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/DeadzoneParser.h"

namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers {

Profile::Models::Deadzone DeadzoneParser::GetAppModel(const Models::SubModules::DeadModule& module) {
    // The stored numbers are dropped here, and GetDeviceModel enables whatever it writes, so a
    // disabled module read and written back becomes an enabled one holding the defaults.
    if (!module.DeadEnable) return DefaultDeadzone;
    return {module.FrontDead, module.BackDead, module.AntiFrontDead, module.AntiBackDead};
}

std::shared_ptr<Models::SubModules::DeadModule> DeadzoneParser::GetDeviceModel(
    const Profile::Models::Deadzone& deadzone) {
    auto module = std::make_shared<Models::SubModules::DeadModule>();
    module->DeadEnable = true;
    module->FrontDead = deadzone.beginDeadzone;
    module->BackDead = deadzone.endDeadzone;
    module->AntiFrontDead = deadzone.beginAntiDeadzone;
    module->AntiBackDead = deadzone.endAntiDeadzone;
    return module;
}

}  // namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers
