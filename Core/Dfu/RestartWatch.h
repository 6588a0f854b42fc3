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

// While the controller under update is away for a reset, tells it apart from controllers of
// its model that arrive meanwhile, from what each one shows, never from timing. Each arrival
// is asked for its key status at once, before any link frame can reach it: a controller that
// runs its application answers that (or sends anything else of its own) ahead of any answer
// to a link frame sent later, and is left alone; the controller back from the reset runs its
// boot code, which answers only the link. Link frames go to the one arrival nothing has ruled
// out, and the first link answer from it binds the link to it. When several arrivals are left
// that nothing rules out, it does not guess: the update goes on with none of them.
//
// Safe from any thread: arrivals come on the accessory's event thread, frames on the
// upgrade's thread, answers on each controller's message thread.
class RestartWatch {
public:
    using Device = std::shared_ptr<Platform::Accessory::D4XDevice>;
    // Binds the link to the arrival with its first link answer, on its message thread; until
    // it returns, frames still go to that arrival and no other is taken in.
    using Bind = std::function<void(const Device& device, const std::vector<std::uint8_t>& firstAnswer)>;

    // Where the next link frame goes.
    struct Target {
        enum class Kind {
            // The controller the link is bound to: nothing is expected, or nothing has arrived
            // that could be the one expected.
            Linked,
            // The one arrival nothing has ruled out.
            Arrival,
            // Several arrivals could be the controller: no frame goes to any of them.
            Refused,
        };
        Kind kind = Kind::Linked;
        Device device;
    };

    explicit RestartWatch(Bind bind);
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

    // The target of the link frame about to be written. A device given here has been sent a
    // frame from then on, so its first link answer can bind the link.
    Target NextTarget();

private:
    struct Arrival {
        Device device;
        Architecture::Event::EventToken handler = 0;
        // The key-status question has gone out to it.
        bool questioned = false;
        // A link frame was written to it.
        bool asked = false;
    };

    void heard(std::uint32_t instanceId, const std::vector<std::uint8_t>& message);
    // Under the lock: the arrivals are let go; their handlers, to remove outside it.
    std::vector<Arrival> releaseLocked();
    // Under the lock: refuses every arrival left; the Error line to write outside it.
    std::string refuseLocked();
    static void detach(const std::vector<Arrival>& arrivals);

    const Bind bind_;
    std::mutex mutex_;
    bool expecting_ = false;
    bool refused_ = false;
    // The link is being bound to the one arrival left.
    bool binding_ = false;
    std::uint32_t gone_ = 0;
    std::vector<Arrival> arrivals_;
};

}  // namespace Dravin::Dfu
