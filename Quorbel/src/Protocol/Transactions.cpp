/*
 * Runs request and reply exchanges with the device, and flash operations that are only
 * acknowledged. The exchanges share one loop, which builds and sends a command, waits for a reply
 * with the same stamp and lets the transaction judge it. Erase, write and window commands are sent
 * as batches of blocks, with the link's send result as their only outcome. All blocks depend on
 * the seed held behind the block builder, so a connect has to succeed before commands can use a
 * session seed. Retries rebuild their blocks instead of sending the old bytes again.
 */
#include "Protocol/Transactions.h"

#include "Checksums/Crc.h"
#include "quorbel.h"

#include <algorithm>
#include <new>
#include <vector>

namespace Quorbel::Protocol {

namespace L = BlockLayout;

namespace {

// Gives null instead of throwing when memory is short, so callers can return an error code. The
// block starts zeroed.
std::unique_ptr<L::Block> allocateBlock() { return std::unique_ptr<L::Block>(new (std::nothrow) L::Block{}); }

constexpr std::uint32_t WritePiece = L::WriteCommand::MaxData;

}  // namespace

Transactions::Transactions(Link::GipLink& link, CommandBlocks& blocks, Platform::PlatformServices& platform)
    : link_(link), blocks_(blocks), platform_(platform) {}

// Makes up to 3 sends with up to 5 waits after each, so at most 15 replies are looked at. A final
// verdict ends the loop at once; otherwise the most recent failure is returned.
int Transactions::ask(const Link::DeviceRecord& record, const std::function<void(Block&)>& build,
                      const std::function<Verdict(const Block&)>& evaluate) {
    auto command = allocateBlock();
    auto reply = allocateBlock();
    if (!command || !reply) {
        return QB_ERROR_ALLOC_MEMORY;
    }
    int result = NoAcceptableReply;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        // A new build takes the current seed and a new clock reading, so a late reply to an
        // earlier try is ignored once the stamp has moved on.
        build(*command);
        if (int sent = link_.sendBlocks(record, *command, Link::SendMode::ResendUntilAcked); sent != 0) {
            result = sent;
            // A failed send uses up the try without waiting for a reply.
            continue;
        }
        for (int waits = 0; waits < WaitsPerTry; ++waits) {
            // The outcome of the wait is not looked at; the stamp check below decides whether the
            // buffer holds an answer.
            link_.waitForReply(*reply);
            // The command is checked again at every wait, as the seed may have moved on.
            if (!blocks_.answers(*command, *reply)) {
                result = NoAcceptableReply;
                continue;
            }
            Verdict verdict = evaluate(*reply);
            if (verdict.final) {
                return verdict.result;
            }
            // A verdict that is not final costs one wait and is remembered in case nothing better
            // arrives.
            result = verdict.result;
        }
    }
    return result;
}

int Transactions::connectDevice(const Link::DeviceRecord& record) {
    return ask(
        record, [this](Block& block) { blocks_.buildConnectCommand(block); },
        [this](const Block& reply) {
            // Always final: on success the seed has changed and the command would no longer
            // validate, and an SDK mismatch is reported without another try.
            return Verdict{true, blocks_.parseConnectReply(reply)};
        });
}

int Transactions::readFlashCrc(const Link::DeviceRecord& record, std::uint32_t address, std::uint32_t length,
                               std::uint16_t* crcOut) {
    return ask(
        record, [&](Block& block) { blocks_.buildReadCrcCommand(address, length, block); },
        [&](const Block& reply) {
            if (!blocks_.isValidPacket(reply)) {
                // Not final, so a reply that cannot be read leaves the remaining waits and tries
                // open.
                return Verdict{false, CommandBlocks::Unusable};
            }
            auto plain = blocks_.descrambleCopy(reply);
            if (!plain) {
                return Verdict{false, CommandBlocks::NoMemory};
            }
            if (L::CrcReply::Status::read(*plain) != 0) {
                // The device did answer, so its refusal ends the transaction; *crcOut is not
                // written.
                return Verdict{true, QB_ERROR_INVALID_DEVICE_INFO};
            }
            if (crcOut != nullptr) {
                *crcOut = L::CrcReply::Crc::read(*plain);
            }
            return Verdict{true, QB_ERROR_SUCCESS};
        });
}

// Hands out the reply as received. It has to be decoded before another connect changes the seed.
int Transactions::queryDeviceInfo(const Link::DeviceRecord& record, std::uint16_t firmwareKey,
                                  std::unique_ptr<Block>& replyOut) {
    return ask(
        record, [&](Block& block) { blocks_.buildDeviceInfoCommand(block, firmwareKey); },
        [&](const Block& reply) {
            std::uint32_t status = 0;
            // The texts are parsed only to reach the status and are dropped afterwards.
            std::array<char, L::DeviceInfoReply::Pid::size> pid{};
            std::array<char, L::DeviceInfoReply::Vid::size> vid{};
            if (int parsed = blocks_.parseDeviceInfoReply(reply, status, pid, vid); parsed != 0) {
                return Verdict{false, parsed};
            }
            if (status != 0) {
                // The device's status becomes the return value, and replyOut keeps what it held.
                return Verdict{true, static_cast<int>(status)};
            }
            auto copy = allocateBlock();
            if (!copy) {
                return Verdict{true, QB_ERROR_ALLOC_MEMORY};
            }
            *copy = reply;
            // Replaced only once the copy is complete, so no failure path disturbs the caller's
            // pointer.
            replyOut = std::move(copy);
            return Verdict{true, QB_ERROR_SUCCESS};
        });
}

int Transactions::queryUpgradeResult(const Link::DeviceRecord& record, std::uint32_t& status,
                                     std::span<std::uint8_t> text, std::uint32_t& textLength) {
    return ask(
        record, [this](Block& block) { blocks_.buildResultCommand(block); },
        [&](const Block& reply) {
            if (!blocks_.isValidPacket(reply)) {
                // Final here, unlike in readFlashCrc: an unreadable result is reported without
                // asking again.
                return Verdict{true, CommandBlocks::Unusable};
            }
            auto plain = blocks_.descrambleCopy(reply);
            if (!plain) {
                return Verdict{true, CommandBlocks::NoMemory};
            }
            status = L::ResultReply::Status::read(*plain);
            std::size_t length = L::ResultReply::TextLength::read(*plain);
            // Stays 0 when the length is out of range or the text CRC differs. The status is still
            // delivered and the call succeeds.
            textLength = 0;
            // Checked before the span is formed, so a bad length never reaches past the reply.
            if (length <= L::ResultReply::MaxText) {
                std::span<const std::uint8_t> received(plain->data() + L::ResultReply::TextOffset, length);
                if (Checksums::crc16(received) == L::ResultReply::TextCrc::read(*plain)) {
                    textLength = static_cast<std::uint32_t>(length);
                    // A buffer that is too small gets nothing, but textLength still tells the
                    // size: a 40-byte text with a 32-byte buffer gives 40 and leaves the buffer
                    // alone. Callers must compare the two before reading.
                    if (!text.empty() && length > 0 && length <= text.size()) {
                        std::copy(received.begin(), received.end(), text.begin());
                    }
                }
            }
            return Verdict{true, QB_ERROR_SUCCESS};
        });
}

int Transactions::sendReset(const Link::DeviceRecord& record) {
    auto command = allocateBlock();
    if (!command) {
        return QB_ERROR_ALLOC_MEMORY;
    }
    blocks_.buildResetCommand(*command);
    // The controller may restart before it acknowledges; a failed write changes nothing here.
    link_.sendBlocks(record, *command, Link::SendMode::SendOnce);
    // The pause follows a failed send too.
    platform_.sleep(ResetPause);
    return QB_ERROR_SUCCESS;
}

// The batch is one or more whole scrambled blocks, and a single Block converts to the span as
// well. Returns the link's result, 0 for success.
int Transactions::sendBatch(const Link::DeviceRecord& record, std::span<const std::uint8_t> batch) {
    return link_.sendBlocks(record, batch, Link::SendMode::ResendUntilAcked);
}

// Covers the range with the largest steps that alignment and remaining length allow. Any failed
// send repeats the whole range, not just the part that failed.
int Transactions::eraseFlash(const Link::DeviceRecord& record, std::uint32_t address, std::uint32_t length,
                             std::uint32_t unitBytes) {
    // With a zero unit the offset could stop advancing and the loop below would not end.
    if (unitBytes == 0) {
        return QB_ERROR_INVALID_PARAMS;
    }
    std::vector<std::uint8_t> batch;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        try {
            batch.clear();
            Block block;
            // The offset has 64 bits because the last step may carry it past the 32-bit range,
            // where a narrower one would wrap and start over.
            for (std::uint64_t offset = 0; offset < length;) {
                auto at = static_cast<std::uint32_t>(address + offset);
                std::uint64_t remaining = length - offset;
                std::uint32_t step = unitBytes;
                // From 0xF000 with length 0x12000 and unit 256, the steps are 4096 at 0xF000,
                // 65536 at 0x10000 and 4096 at 0x20000. The unit serves where neither larger step
                // fits, and the last one may pass the end: 300 bytes from address 0x100 take two
                // steps of 256.
                if (at % 65536 == 0 && remaining >= 65536) {
                    step = 65536;
                } else if (at % 4096 == 0 && remaining >= 4096) {
                    step = 4096;
                }
                blocks_.buildEraseCommand(at, block, step);
                batch.insert(batch.end(), block.begin(), block.end());
                offset += step;
            }
        } catch (const std::bad_alloc&) {
            // A shortage of memory ends the call at once; only failed sends are tried again.
            return QB_ERROR_ALLOC_MEMORY;
        }
        if (sendBatch(record, batch) == 0) {
            return QB_ERROR_SUCCESS;
        }
    }
    return QB_ERROR_ERASE;
}

// For 600 bytes the batch holds 256 bytes at offset 256 and 88 at offset 512, and the first 256
// bytes follow in a send of their own. Data of up to 256 bytes skips the batch, and empty data
// still sends one write command without data bytes.
int Transactions::writeFlash(const Link::DeviceRecord& record, std::uint32_t address,
                             std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> batch;
    Block block;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        if (data.size() > WritePiece) {
            try {
                batch.clear();
                // Starts at the second piece, leaving the first out of the batch.
                for (std::size_t offset = WritePiece; offset < data.size(); offset += WritePiece) {
                    auto piece = data.subspan(offset, std::min<std::size_t>(WritePiece, data.size() - offset));
                    if (blocks_.buildWriteCommand(static_cast<std::uint32_t>(address + offset), piece, block) != 0) {
                        return QB_ERROR_INVALID_PARAMS;
                    }
                    batch.insert(batch.end(), block.begin(), block.end());
                }
            } catch (const std::bad_alloc&) {
                return QB_ERROR_ALLOC_MEMORY;
            }
            if (sendBatch(record, batch) != 0) {
                // Skips the first piece, so it is not sent in a try whose other pieces failed.
                continue;
            }
        }
        // The first piece goes last, so a region becomes valid only when all of it is written.
        if (blocks_.buildWriteCommand(address, data.first(std::min<std::size_t>(WritePiece, data.size())), block) !=
            0) {
            return QB_ERROR_INVALID_PARAMS;
        }
        // If only this send fails, the next try writes the later pieces again as well.
        if (sendBatch(record, block) == 0) {
            return QB_ERROR_SUCCESS;
        }
    }
    return QB_ERROR_WRITE;
}

// Returns the link's last failure as it is, whereas erasing and writing replace theirs with a code
// of their own.
int Transactions::setFlashWindow(const Link::DeviceRecord& record, std::uint32_t start, std::uint32_t end) {
    auto command = allocateBlock();
    if (!command) {
        return QB_ERROR_ALLOC_MEMORY;
    }
    int result = QB_ERROR_SUCCESS;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        blocks_.buildWindowCommand(start, end, *command);
        result = sendBatch(record, *command);
        if (result == 0) {
            return QB_ERROR_SUCCESS;
        }
    }
    return result;
}

}  // namespace Quorbel::Protocol
