/*
 * Plays the device end of the upgrade link. Host frames pass through receiveFrame to process,
 * where the link endpoint turns them into a block that execute decodes and hands to one handler
 * per command. Handlers run under the single mutex and gather outgoing frames; these and the
 * restart notice go out after it is released, so the host may call back in. A connect sets the
 * session seed that the other commands must be scrambled with. Going away clears the seed and
 * raises the epoch, which voids delayed frames queued before.
 */
#include "Simulator/BootCode/BootCode.h"

#include "Checksums/Crc.h"
#include "Checksums/Keystream.h"

#include <algorithm>
#include <utility>

namespace Dravin::Simulator::BootCode {

namespace {

using BootBlock::Block;

constexpr std::uint32_t ConnectReplyType = 1;
constexpr std::uint32_t DeviceInfoReplyType = 2;
constexpr std::uint32_t StatusReplyType = 3;
constexpr std::uint32_t ResultReplyType = 4;
constexpr std::uint32_t KeyRefused = 0xFFFFFFFD;  // -3
constexpr std::uint32_t OutOfRange = 1;

// Payload lengths count from offset 16, not from the start of the block: the connect reply's 28
// bytes end at 44, right behind the device random at 28 to 43, and the device information's 268
// end behind the address mode at 283.
constexpr std::uint16_t ConnectReplyPayload = 28;
constexpr std::uint16_t DeviceInfoReplyPayload = 268;
constexpr std::uint16_t StatusReplyPayload = 24;
constexpr std::size_t DeviceInfoOffset = 24;
constexpr std::size_t DirectoryModeOffset = 282;
constexpr std::size_t AddressModeOffset = 283;
constexpr std::size_t RandomSize = 16;
constexpr std::size_t WriteDataOffset = 32;
constexpr std::size_t MaxWrite = 256;
constexpr std::size_t ResultTextOffset = 28;
constexpr std::size_t MaxResultText = BootBlock::Size - ResultTextOffset;

constexpr std::array<std::uint8_t, 4> Magic{'W', 'B', 'U', 'D'};

// Answers 0 for an unknown code; erase must test for that before it divides by the unit.
std::uint32_t eraseUnitBytes(std::uint8_t code) {
    switch (code) {
    case 1:
        return 256;
    case 2:
        return 4096;
    case 3:
        return 65536;
    default:
        return 0;
    }
}

}  // namespace

// The parameter is moved from once config_ is set, so the later initializers read config_. The
// link calls classify while mutex_ is already held, so classify must not lock it.
BootCode::BootCode(BootCodeConfig config, Scheduler& scheduler, HostSink toHost)
    : config_(std::move(config)),
      scheduler_(scheduler),
      toHost_(std::move(toHost)),
      link_(faults_, [this](std::span<const std::uint8_t> firstPayload) { return classify(firstPayload); }),
      flash_(config_.flashSize),
      random_(config_.randomSeed),
      acceptedKeys_(config_.acceptedKeys) {}

int BootCode::receiveFrame(std::span<const std::uint8_t> frame) {
    {
        std::lock_guard lock(mutex_);
        if (!online_) {
            return OfflineWriteResult;
        }
        if (frame.size() == LinkEndpoint::FrameSize && frame[0] == LinkEndpoint::DataKind) {
            std::uint8_t sequence = frame[2];
            // Only a block's first frame holds the command code, so it is kept for the frames that
            // follow, and rules for one command match those too.
            if (sequence == 1) {
                writingCommand_ = classify(frame.subspan(LinkEndpoint::HeaderSize, LinkEndpoint::PayloadCapacity));
            }
            // A refused frame never reaches the link. Actions other than Drop have no effect at
            // this point, though their matches are counted.
            for (const FaultRule& rule : faults_.strike(FaultPoint::HostWrite, writingCommand_, sequence)) {
                if (rule.action == FaultAction::Drop) {
                    return OfflineWriteResult;
                }
            }
        }
    }
    if (frame.size() != LinkEndpoint::FrameSize) {
        return 0;
    }
    LinkEndpoint::Frame copy;
    std::copy(frame.begin(), frame.end(), copy.begin());
    // The job owns a copy, as the caller's span may be gone when it runs. Without the scheduler,
    // undelayed answers reach toHost_ before this call returns.
    if (config_.threadedDelivery) {
        scheduler_.post(std::chrono::milliseconds{0}, [this, copy] { process(copy); });
    } else {
        process(copy);
    }
    return 0;
}

int BootCode::receiveGipMessage(std::span<const std::uint8_t> message) {
    constexpr std::size_t MessageSize = 4 + LinkEndpoint::FrameSize;
    // Comes before the format check, so while the controller is away even a message that would be
    // ignored reports failure.
    if (!online()) {
        return OfflineWriteResult;
    }
    if (message.size() != MessageSize || message[0] != 0xF0) {
        return 0;
    }
    return receiveFrame(message.subspan(4));
}

void BootCode::process(const LinkEndpoint::Frame& frame) {
    Emissions out;
    std::uint64_t epoch = 0;
    std::optional<bool> restarted;
    RestartNotice notice;
    {
        std::lock_guard lock(mutex_);
        if (!online_) {
            return;
        }
        // Taken before the command runs: a reset raises epoch_ inside execute, so delayed frames
        // gathered in this call carry the older value and are dropped, while undelayed ones still
        // go out.
        epoch = epoch_;
        if (auto block = link_.receive(frame, out)) {
            execute(*block, out);
        }
        // Reading also clears the value under the lock, so one reset gives at most one notice.
        restarted = std::exchange(restarted_, std::nullopt);
        notice = restartNotice_;
    }
    emit(std::move(out), epoch);
    if (restarted && notice) {
        notice(*restarted);
    }
}

// Call without holding mutex_. Undelayed frames go out at once, in order. A delayed one checks the
// epoch as well as online_, because after a reset and a return online_ is true again although the
// frame belongs to the earlier run.
void BootCode::emit(Emissions out, std::uint64_t epoch) {
    for (const LinkEndpoint::Emission& emission : out) {
        if (emission.delay.count() == 0) {
            toHost_(emission.frame);
            continue;
        }
        scheduler_.post(emission.delay, [this, frame = emission.frame, epoch] {
            {
                std::lock_guard lock(mutex_);
                if (epoch != epoch_ || !online_) {
                    return;
                }
            }
            toHost_(frame);
        });
    }
}

// Answers the command code, or 0 when none can be read. With just the start of a block at hand it
// tests the magic alone and leaves the CRCs to decode. The tool id counts for a connect only.
std::uint8_t BootCode::classify(std::span<const std::uint8_t> firstPayload) const {
    auto commandUnder = [&](std::uint16_t seed) -> std::optional<std::uint8_t> {
        std::vector<std::uint8_t> copy(firstPayload.begin(), firstPayload.end());
        Quorbel::Checksums::scrambleWithSeed(seed, copy);
        if (copy.size() <= BootBlock::CommandOffset || !std::equal(Magic.begin(), Magic.end(), copy.begin())) {
            return std::nullopt;
        }
        return copy[BootBlock::CommandOffset];
    };
    if (session_) {
        if (auto command = commandUnder(*session_)) {
            return *command;
        }
    }
    if (auto command = commandUnder(config_.toolId); command && *command == BootBlock::Connect) {
        return *command;
    }
    return 0;
}

// Tries the session seed first, then the tool id, and takes the one that gives a well-formed
// block. A false flag means a session exists; the handlers rely on this when they dereference
// session_.
std::optional<std::pair<Block, bool>> BootCode::decode(const Block& received) const {
    auto plainUnder = [&](std::uint16_t seed) -> std::optional<Block> {
        Block plain = received;
        Quorbel::Checksums::scrambleWithSeed(seed, plain);
        return BootBlock::isWellFormed(plain) ? std::optional<Block>(plain) : std::nullopt;
    };
    if (session_) {
        if (auto plain = plainUnder(*session_)) {
            return std::pair{*plain, false};
        }
    }
    // A connect is scrambled with the tool id, also in the middle of a session.
    if (auto plain = plainUnder(config_.toolId); plain && (*plain)[BootBlock::CommandOffset] == BootBlock::Connect) {
        return std::pair{*plain, true};
    }
    return std::nullopt;
}

// Needs mutex_ held. A block that does not decode or names an unknown command is passed over
// without reply or log entry, but an unknown code still counts against Command faults.
void BootCode::execute(const Block& received, Emissions& out) {
    using Handler = void (BootCode::*)(const Request&, Emissions&);
    static constexpr std::array<std::pair<std::uint8_t, Handler>, 8> Handlers{{
        {BootBlock::Connect, &BootCode::connect},
        {BootBlock::DeviceInfo, &BootCode::deviceInfo},
        {BootBlock::ReadCrc, &BootCode::readCrc},
        {BootBlock::Erase, &BootCode::erase},
        {BootBlock::Write, &BootCode::write},
        {BootBlock::FlashWindow, &BootCode::flashWindow},
        {BootBlock::UpgradeResult, &BootCode::upgradeResult},
        {BootBlock::Reset, &BootCode::reset},
    }};

    auto decoded = decode(received);
    if (!decoded) {
        return;
    }
    const auto& [plain, underToolId] = *decoded;
    std::uint8_t command = plain[BootBlock::CommandOffset];
    for (const FaultRule& rule : faults_.strike(FaultPoint::Command, command, 0)) {
        if (rule.action == FaultAction::Drop) {
            return;
        }
    }
    auto handler =
        std::find_if(Handlers.begin(), Handlers.end(), [command](const auto& entry) { return entry.first == command; });
    if (handler == Handlers.end()) {
        return;
    }
    Request request{plain,
                    underToolId,
                    command,
                    BootBlock::readU32(plain, BootBlock::StampOffset),
                    BootBlock::readU32(plain, BootBlock::FirstArgumentOffset),
                    BootBlock::readU32(plain, BootBlock::SecondArgumentOffset)};
    (this->*handler->second)(request, out);
}

void BootCode::connect(const Request& request, Emissions& out) {
    // Decode also lets a connect through under the session seed; that one is ignored here.
    if (!request.underToolId) {
        return;
    }
    log_.push_back({request.command, request.first, 0});
    std::array<std::uint8_t, RandomSize> deviceRandom;
    for (auto& byte : deviceRandom) {
        byte = static_cast<std::uint8_t>(random_());
    }
    auto hostRandom = std::span<const std::uint8_t>(request.plain).subspan(BootBlock::SecondArgumentOffset, RandomSize);
    Block answer{};
    BootBlock::writeU32(answer, BootBlock::ReplyTypeOffset, ConnectReplyType);
    BootBlock::writeU32(answer, BootBlock::SecondArgumentOffset, config_.sdkId);
    std::copy(deviceRandom.begin(), deviceRandom.end(), answer.begin() + 28);
    // Scrambled with the tool id, since the host cannot work out the new seed before it has these
    // random bytes. The seed below is set even if a fault drops this reply, and replaces an
    // earlier session's.
    reply(request.command, answer, ConnectReplyPayload, request.stamp, config_.toolId, out);
    session_ =
        static_cast<std::uint16_t>(Quorbel::Checksums::crc16(hostRandom) ^ Quorbel::Checksums::crc16(deviceRandom));
}

void BootCode::deviceInfo(const Request& request, Emissions& out) {
    // Only the low 16 bits count: 0x00051234 is compared and logged as 0x1234.
    auto key = static_cast<std::uint16_t>(request.first);
    log_.push_back({request.command, key, 0});
    bool accepted =
        acceptedKeys_.empty() || std::find(acceptedKeys_.begin(), acceptedKeys_.end(), key) != acceptedKeys_.end();
    Block answer{};
    BootBlock::writeU32(answer, BootBlock::ReplyTypeOffset, DeviceInfoReplyType);
    BootBlock::writeU32(answer, BootBlock::FirstArgumentOffset, accepted ? 0 : KeyRefused);
    auto info = config_.layout.storedInfo(config_.headerSeed);
    std::copy(info.begin(), info.end(), answer.begin() + DeviceInfoOffset);
    answer[DirectoryModeOffset] = config_.layout.directoryMode;
    answer[AddressModeOffset] = config_.layout.addressMode;
    reply(request.command, answer, DeviceInfoReplyPayload, request.stamp, *session_, out);
}

void BootCode::readCrc(const Request& request, Emissions& out) {
    log_.push_back({request.command, request.first, request.second});
    // A range outside the flash is still logged and answered, with status 1 and CRC 0.
    bool inside = flash_.contains(request.first, request.second);
    Block answer{};
    BootBlock::writeU32(answer, BootBlock::ReplyTypeOffset, StatusReplyType);
    BootBlock::writeU32(answer, BootBlock::FirstArgumentOffset, inside ? 0 : OutOfRange);
    BootBlock::writeU16(answer, BootBlock::SecondArgumentOffset,
                        inside ? flash_.crc(request.first, request.second) : 0);
    reply(request.command, answer, StatusReplyPayload, request.stamp, *session_, out);
}

void BootCode::erase(const Request& request, Emissions& out) {
    std::uint32_t unit = eraseUnitBytes(request.plain[BootBlock::SecondArgumentOffset]);
    if (unit == 0) {
        return;
    }
    // Logs the address as sent: 0x21234 with a 4096-byte unit stays so in the log, while the erase
    // starts at 0x21000.
    log_.push_back({request.command, request.first, unit});
    // Flash erases whole sectors: an address inside one erases all of it.
    flash_.erase(request.first - request.first % unit, unit);
    acknowledgeSilent(request, out);
}

void BootCode::write(const Request& request, Emissions& out) {
    // The length is bounded before 24 is added, so the sum cannot wrap. A full write of 256 bytes
    // must state a payload length of 280.
    std::uint32_t length = BootBlock::readU32(request.plain, 28);
    if (length > MaxWrite || BootBlock::readU16(request.plain, BootBlock::PayloadLengthOffset) != 24 + length) {
        return;
    }
    auto data = std::span<const std::uint8_t>(request.plain).subspan(WriteDataOffset, length);
    if (Quorbel::Checksums::crc16(data) != BootBlock::readU16(request.plain, 26)) {
        return;
    }
    log_.push_back({request.command, request.first, length});
    flash_.program(request.first, data);
    acknowledgeSilent(request, out);
}

void BootCode::flashWindow(const Request& request, Emissions& out) {
    // The window is only recorded; erase and write do not consult it.
    log_.push_back({request.command, request.first, request.second});
    acknowledgeSilent(request, out);
}

void BootCode::upgradeResult(const Request& request, Emissions& out) {
    log_.push_back({request.command, 0, 0});
    resultQueried_ = true;
    // Text beyond 512 - 28 = 484 bytes is cut, and the CRC and length below describe the cut text.
    std::size_t length = std::min(config_.resultText.size(), MaxResultText);
    auto text = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(config_.resultText.data()), length);
    Block answer{};
    BootBlock::writeU32(answer, BootBlock::ReplyTypeOffset, ResultReplyType);
    BootBlock::writeU32(answer, BootBlock::FirstArgumentOffset, config_.resultStatus);
    BootBlock::writeU16(answer, 24, Quorbel::Checksums::crc16(text));
    BootBlock::writeU16(answer, 26, static_cast<std::uint16_t>(length));
    std::copy(text.begin(), text.end(), answer.begin() + ResultTextOffset);
    // The 12 bytes are type, status, CRC and length at 16 to 27, so a 16-byte text gives a payload
    // of 28.
    reply(request.command, answer, static_cast<std::uint16_t>(12 + length), request.stamp, *session_, out);
}

void BootCode::reset(const Request& request, Emissions&) {
    log_.push_back({request.command, 0, 0});
    restart();
}

void BootCode::acknowledgeSilent(const Request& request, Emissions& out) {
    if (!config_.replyToSilentCommands) {
        return;
    }
    Block answer{};
    BootBlock::writeU32(answer, BootBlock::ReplyTypeOffset, StatusReplyType);
    reply(request.command, answer, StatusReplyPayload, request.stamp, *session_, out);
}

// Takes the block by value so that faults can alter it. Field and stamp faults must come before
// seal, so that the CRCs still match; corruption must come after it, or seal would overwrite the
// damage.
void BootCode::reply(std::uint8_t command, Block block, std::uint16_t payloadLength, std::uint32_t stamp,
                     std::uint16_t seed, Emissions& out) {
    std::chrono::milliseconds delay{0};
    bool corrupt = false;
    // Several rules may strike one reply: delays add up, each ForeignStamp raises the stamp by
    // one, and a Drop discards the reply whatever the others ask.
    for (const FaultRule& rule : faults_.strike(FaultPoint::Reply, command, 0)) {
        switch (rule.action) {
        case FaultAction::Drop:
            return;
        case FaultAction::Delay:
            delay += rule.delay;
            break;
        case FaultAction::Corrupt:
            corrupt = true;
            break;
        case FaultAction::ForeignStamp:
            ++stamp;
            break;
        case FaultAction::SetField:
            if (rule.width <= 4 && rule.offset + rule.width <= BootBlock::Size) {
                for (std::size_t i = 0; i < rule.width; ++i) {
                    block[rule.offset + i] = static_cast<std::uint8_t>(rule.value >> (8 * i));
                }
            }
            break;
        }
    }
    BootBlock::seal(block, payloadLength, stamp);
    Quorbel::Checksums::scrambleWithSeed(seed, block);
    if (corrupt) {
        // Scrambling is an XOR, so flipping these bits flips the same bits of the descrambled
        // header CRC, and the header check fails.
        block[BootBlock::HeaderCrcOffset + 1] ^= 0xFF;
    }
    link_.sendBlock(block, command, delay, out);
}

void BootCode::restart() {
    // Giving restarted_ a value, true or false, is what makes process send the notice.
    restarted_ = std::exchange(resultQueried_, false);
    session_.reset();
    link_.restart();
    online_ = false;
    ++epoch_;
    if (config_.resetDowntime) {
        // The job captures the raised epoch, so a vanish before it runs cancels this return. It
        // locks mutex_, which is held here, so the scheduler must not run it inside post.
        scheduler_.post(*config_.resetDowntime, [this, epoch = epoch_] {
            std::lock_guard lock(mutex_);
            if (epoch == epoch_) {
                online_ = true;
            }
        });
    }
}

void BootCode::setRestartNotice(RestartNotice notice) {
    std::lock_guard lock(mutex_);
    restartNotice_ = std::move(notice);
}

void BootCode::setAcceptedKeys(std::vector<std::uint16_t> keys) {
    std::lock_guard lock(mutex_);
    acceptedKeys_ = std::move(keys);
}

void BootCode::addFault(FaultRule rule) {
    std::lock_guard lock(mutex_);
    faults_.add(rule);
}

// Unlike restart, leaves restarted_ alone, so no notice goes out, and schedules no return. Raising
// the epoch also cancels a return that a reset had scheduled.
void BootCode::vanish() {
    std::lock_guard lock(mutex_);
    resultQueried_ = false;
    session_.reset();
    link_.restart();
    online_ = false;
    ++epoch_;
}

void BootCode::reappear() {
    std::lock_guard lock(mutex_);
    online_ = true;
}

bool BootCode::online() const {
    std::lock_guard lock(mutex_);
    return online_;
}

std::vector<CommandRecord> BootCode::commandLog() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::array<std::size_t, 256> BootCode::commandsCarriedOut() const {
    std::array<std::size_t, 256> counts{};
    std::lock_guard lock(mutex_);
    for (const CommandRecord& entry : log_) ++counts[entry.command];
    return counts;
}

LinkStats BootCode::linkStats() const {
    std::lock_guard lock(mutex_);
    return link_.stats();
}

std::optional<std::uint16_t> BootCode::sessionSeed() const {
    std::lock_guard lock(mutex_);
    return session_;
}

std::vector<std::uint8_t> BootCode::readFlash(std::uint32_t address, std::uint32_t length) const {
    std::lock_guard lock(mutex_);
    return flash_.read(address, length);
}

// Runs edit with mutex_ held, so no command sees a half-made change, but edit must not call this
// object's members, which lock it too.
void BootCode::editFlash(const std::function<void(FlashMemory&)>& edit) {
    std::lock_guard lock(mutex_);
    edit(flash_);
}

}  // namespace Dravin::Simulator::BootCode
