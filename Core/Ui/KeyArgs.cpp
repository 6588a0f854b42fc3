/*
 * Copies the platform's key event into the bus's own type, member by member.
 */
#include "Core/Ui/KeyArgs.h"

namespace Dravin::Ui {

KeyArgs::KeyArgs(const Platform::Input::KeyEventArgs& args)
    : VirtualKey(args.VirtualKey), DeviceId(args.DeviceId), KeyStatus(args.KeyStatus), Handled(args.Handled) {}

}  // namespace Dravin::Ui
