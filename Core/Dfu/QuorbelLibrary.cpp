/*
 * Fills the function table with the library functions the program is linked against.
 */
#include "Core/Dfu/QuorbelLibrary.h"

namespace Dravin::Dfu {

const QuorbelLibrary& QuorbelLibrary::Linked() {
    // Filled by position, so the order must match the struct's fields: entries of the same type,
    // like close and reset, would swap unnoticed.
    static const QuorbelLibrary linked{
        ::QB_registerGipOperations, ::QB_handleGipData,     ::QB_setSdkAndToolId,       ::QB_setDualUbootEnabled,
        ::QB_loadFirmwareData,      ::QB_getFirmwarePidVid, ::QB_getFirmwareDataCRC,    ::QB_openDevice,
        ::QB_closeDevice,           ::QB_resetDevice,       ::QB_upgradeDeviceByHandle,
    };
    return linked;
}

}  // namespace Dravin::Dfu
