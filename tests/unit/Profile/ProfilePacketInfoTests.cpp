/*
 * Builds packet objects from raw bytes and from separate fields, then compares their public fields
 * and raw bytes with hand-worked values. Incoming messages go through the one-argument
 * constructor, which needs exactly 60 bytes and picks the start of the data by command. Outgoing
 * ones take a command, profile, offset, length and data and lay them out behind a five-byte
 * header. Both directions share the header order of command, profile, offset high, offset low,
 * length. The cases are tables walked by a loop, and the label streamed into the checks tells
 * which row failed.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/CommandType.h"
#include "Core/Profile/ProfileNumber.h"
#include "Core/Profile/ProfilePacketInfo.h"
#include "Platform/Accessory/D4XDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

using namespace Dravin::Profile::Templates::Spruce;
using Dravin::Architecture::Basic::ArgumentException;
using Dravin::Platform::Accessory::D4XDevice;
using Bytes = std::vector<std::uint8_t>;

namespace {

// 60 bytes counting up from 100, so every carried byte tells where it came from.
Bytes message(std::uint8_t command, std::uint8_t length4, std::uint8_t length5 = 105) {
    // The first six positions are overwritten after the fill, so position 6 holds 106 and the last
    // one 159. The default for length5 is 105, the value the fill would leave there, so messages
    // with a one-byte length keep the unbroken pattern from position 5 on.
    Bytes bytes(D4XDevice::MessageLength);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{100});
    bytes[0] = command;
    bytes[1] = 2;
    bytes[2] = 0x01;
    bytes[3] = 0x02;
    bytes[4] = length4;
    bytes[5] = length5;
    return bytes;
}

// A count of 0 gives an empty vector whatever the start is. Otherwise from + count must stay
// within the vector, as the iterators are not checked.
Bytes span(const Bytes& bytes, std::size_t from, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

}  // namespace

TEST(ProfilePacketInfo, DecodesEachKindOfReceivedMessage) {
    struct Case {
        const char* what;
        Bytes bytes;
        CommandType command;
        std::int32_t length;
        std::size_t dataFrom;
        std::size_t dataCount;
    };
    // Data starts at 5 after a one-byte length and at 6 in the change notification, so at most 60
    // - 5 = 55 or 60 - 6 = 54 bytes fit. Length bytes 1 and 0 make 1 * 256 + 0 = 256, which is
    // kept as the length while the data stops at 54.
    const std::vector<Case> cases{
        {"read ack carrying 55", message(5, 55), CommandType::ReadProfileAck, 55, 5, 55},
        {"read ack carrying 10", message(5, 10), CommandType::ReadProfileAck, 10, 5, 10},
        {"length zero carries nothing", message(5, 0), CommandType::ReadProfileAck, 0, 0, 0},
        {"length above what fits keeps the declared length", message(5, 200), CommandType::ReadProfileAck, 200, 5, 55},
        {"change notification has a 16-bit length", message(15, 1, 0), CommandType::ProfileChangeNotification, 256, 6,
         54},
        {"change notification carrying 3", message(15, 0, 3), CommandType::ProfileChangeNotification, 3, 6, 3},
        {"change notification of length zero", message(15, 0, 0), CommandType::ProfileChangeNotification, 0, 0, 0},
        {"heartbeat", message(242, 0), CommandType::Heartbeat, 0, 0, 0},
        {"a byte naming no member keeps its number", message(200, 4), static_cast<CommandType>(200), 4, 5, 4},
        {"22 names no member either", message(22, 1), static_cast<CommandType>(22), 1, 5, 1},
    };
    for (const auto& c : cases) {
        const ProfilePacketInfo packet(c.bytes);
        EXPECT_EQ(packet.CommandId, c.command) << c.what;
        EXPECT_EQ(packet.ProfileIndex, 2) << c.what;
        EXPECT_EQ(packet.OffsetH, 1) << c.what;
        EXPECT_EQ(packet.OffsetL, 2) << c.what;
        EXPECT_EQ(packet.Offset(), 258) << c.what;
        EXPECT_EQ(packet.PacketLength, c.length) << c.what;
        EXPECT_EQ(packet.ExtraData, span(c.bytes, c.dataFrom, c.dataCount)) << c.what;
        EXPECT_EQ(packet.GetRawPacket(), c.bytes) << c.what;
    }
}

TEST(ProfilePacketInfo, RefusesMessagesThatAreNotSixtyBytes) {
    for (const std::size_t size : {0u, 5u, 59u, 61u, 64u}) {
        try {
            ProfilePacketInfo packet{Bytes(size, 5)};
            // FAIL returns from the test, so sizes after the first accepted one are not tried.
            FAIL() << size << " bytes were accepted";
        } catch (const ArgumentException& error) {
            EXPECT_STREQ(error.what(), "byte array length must be 60") << size;
        }
    }
}

TEST(ProfilePacketInfo, BuildsOutgoingPackets) {
    struct Case {
        const char* what;
        CommandType command;
        ProfileNumber profile;
        std::int32_t offset;
        std::int32_t length;
        Bytes data;
        Bytes raw;
        std::int32_t offsetH;
        std::int32_t offsetL;
    };
    // 3755 splits into 14 * 256 + 171. The length 300 is 256 + 44, so 44 goes into the raw packet
    // while PacketLength keeps 300. An offset of -1 splits by division towards zero into 0 and -1,
    // and the -1 becomes 0xFF; a shift would give a high byte of 0xFF instead.
    const std::vector<Case> cases{
        {"read request without data",
         CommandType::ReadProfile,
         ProfileNumber::Profile1,
         110,
         55,
         {},
         {4, 1, 0, 110, 55},
         0,
         110},
        {"offset split big-endian",
         CommandType::ReadProfile,
         ProfileNumber::ProfileLight,
         3755,
         21,
         {},
         {4, 32, 14, 171, 21},
         14,
         171},
        {"data follows the header",
         CommandType::WriteProfile,
         ProfileNumber::ProfileShift,
         0,
         3,
         {7, 8, 9},
         {3, 5, 0, 0, 3, 7, 8, 9},
         0,
         0},
        {"values wider than a byte keep their low 8 bits",
         CommandType::Unknow,
         ProfileNumber::SelectedProfile,
         65535,
         300,
         {},
         {0xFF, 48, 0xFF, 0xFF, 44},
         255,
         255},
        {"negative length and offset",
         CommandType::ReadProfile,
         ProfileNumber::Profile2,
         -1,
         -1,
         {},
         {4, 2, 0, 0xFF, 0xFF},
         0,
         -1},
    };
    for (const auto& c : cases) {
        const ProfilePacketInfo packet(c.command, c.profile, c.offset, c.length, c.data);
        EXPECT_EQ(packet.GetRawPacket(), c.raw) << c.what;
        EXPECT_EQ(ProfilePacketInfo::GetBytes(c.command, c.profile, c.offset, c.length, c.data), c.raw) << c.what;
        EXPECT_EQ(packet.CommandId, c.command) << c.what;
        EXPECT_EQ(packet.OffsetH, c.offsetH) << c.what;
        EXPECT_EQ(packet.OffsetL, c.offsetL) << c.what;
        EXPECT_EQ(packet.PacketLength, c.length) << c.what;
        // An outgoing packet leaves ProfileIndex at 0; the profile number is found in the second
        // raw byte.
        EXPECT_EQ(packet.ProfileIndex, 0) << c.what;
        EXPECT_EQ(packet.ExtraData, c.data) << c.what;
    }
}

TEST(ProfilePacketInfo, OffsetAndLastByteIndex) {
    const ProfilePacketInfo packet(CommandType::ReadProfile, ProfileNumber::ProfileLight, 3755, 21, {});
    EXPECT_EQ(packet.Offset(), 3755);
    // Offset plus length, 3755 + 21, so the result is one past the last offset the packet covers.
    EXPECT_EQ(packet.LastByteIndexOfProfile(), 3776);
}

TEST(ProfilePacketInfo, CommandTexts) {
    EXPECT_EQ(ToString(CommandType::WriteProfile), "WriteProfile");
    EXPECT_EQ(ToString(CommandType::Unknow), "Unknow");
    EXPECT_EQ(ToString(ProfilePacketInfo::GetCommandType(242)), "Heartbeat");
    // A value without a named member is turned into its decimal text.
    EXPECT_EQ(ToString(ProfilePacketInfo::GetCommandType(200)), "200");
    EXPECT_EQ(ToString(ProfileNumber::ProfileLight), "ProfileLight");
    EXPECT_EQ(ToString(static_cast<ProfileNumber>(7)), "7");
}
