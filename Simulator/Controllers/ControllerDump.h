#pragma once

#include "Simulator/Controllers/SimulatedController.h"

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>

namespace Dravin::Simulator::Controllers {

// Keeps one controller's state in a JSON file (memory per slot in hexadecimal, selection,
// calibration, versions, counters (missed input reports and link messages among them),
// connection, XInput and boot mode, its flash's CRC, the messages received, the vibrations
// set), replaced whole on each write so a reader never sees half a file.
class ControllerDump {
public:
    // The most recent messages received that a dump lists.
    static constexpr std::size_t ReceivedListed = 4096;
    // The most recent vibrations set through its raw game controllers that a dump lists.
    static constexpr std::size_t VibrationsListed = 256;

    ControllerDump(std::filesystem::path file, std::string name);

    // Safe from any thread; writes one after another.
    void Write(const SimulatedController& controller);

private:
    std::filesystem::path file_;
    std::string name_;
    std::mutex mutex_;
};

}  // namespace Dravin::Simulator::Controllers
