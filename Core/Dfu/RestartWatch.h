#pragma once

#include "Core/Architecture/Event/TypedEvent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Dravin::Platform::Accessory {
class D4XDevice;
}

namespace Dravin::Dfu {

// While the controller under update is away for a reset half-way, tells it apart from
// controllers of its model that arrive meanwhile, from what each one shows, never from
// timing. Each arrival is asked for its key status at once: one that answers as its
// application does (or sends anything else of its own) is left alone. The library opens the
// link again in tries; each try goes to the one arrival nothing has ruled out, and the library
// proves from that controller's own flash whether it is the one it reset, before it writes
// anything. One that fails the proof is left alone from then on; the one that passes takes the
// link. When several arrivals could be it at a try, it does not pick one: the update goes on
// with none of them.
//
// Safe from any thread: arrivals come on the accessory's event thread, the library's opens,
// closes, reports and frames on the upgrade's thread, answers on each controller's thread.
class RestartWatch {
public:
    using Device = std::shared_ptr<Platform::Accessory::D4XDevice>;
    // Moves the link to the controller back from its reset, on the upgrade's thread.
    using Bind = std::function<void(const Device& device)>;
    // Hands a link answer of the controller a try reaches to the library, on its thread.
    using Forward = std::function<void(const std::vector<std::uint8_t>& message)>;

    // Where the next link frame goes.
    struct Target {
        enum class Kind {
            // The controller the link is bound to: nothing is expected, or no try has reached an
            // arrival that could be the one expected.
            Linked,
            // The arrival the current try reaches.
            Arrival,
            // Several arrivals could be the controller: no frame goes to any of them.
            Refused,
        };
        Kind kind = Kind::Linked;
        Device device;
    };

    RestartWatch(Bind bind, Forward forward);
    ~RestartWatch();
    RestartWatch(const RestartWatch&) = delete;
    RestartWatch& operator=(const RestartWatch&) = delete;

    // The controller under update, `goneInstanceId`, has left: arrivals are watched from now.
    // Told again of the same controller, it goes on as it was.
    void Expect(std::uint32_t goneInstanceId);
    // Arrivals are no longer watched, and those watched are let go.
    void Stop();

    // An arrival of the updated controller's model while it is expected; asked and watched.
    void Offer(const Device& device);
    // A controller that left; a watched one is forgotten.
    void Forget(std::uint32_t instanceId);

    // The library opens the link: a try reaches the one arrival nothing has ruled out.
    void Opened();
    // The library closed the link: the try, if any, is over.
    void Closed();
    // A progress report of the library. The first one within a try tells how it went:
    // QB_ERROR_NOT_DESIRED_DEVICE when the controller reached is another, success when it is
    // the controller back from its reset.
    void Reported(std::int32_t code);

    // The target of the link frame about to be written.
    Target NextTarget();

private:
    struct Arrival {
        Device device;
        Architecture::Event::EventToken handler = 0;
        // The key-status question has gone out to it.
        bool questioned = false;
    };

    void heard(std::uint32_t instanceId, const std::vector<std::uint8_t>& message);
    // Under the lock: the arrival `instanceId` is dropped from those watched; its handler, to
    // remove outside the lock.
    std::vector<Arrival> dropLocked(std::uint32_t instanceId);
    // Under the lock: the arrivals are let go.
    std::vector<Arrival> releaseLocked();
    // Under the lock: refuses every arrival left; the Error line to write outside it.
    std::string refuseLocked();
    static void detach(const std::vector<Arrival>& arrivals);

    const Bind bind_;
    const Forward forward_;
    std::mutex mutex_;
    bool expecting_ = false;
    bool refused_ = false;
    std::uint32_t gone_ = 0;
    std::vector<Arrival> arrivals_;
    // The arrival the current try reaches, and whether the try has been decided.
    Device reached_;
    bool decided_ = false;
};

}  // namespace Dravin::Dfu
