/*
 * Checks the host's binding to the firmware library from three sides: result codes against the
 * library's names and numbers, the linked function table against the library's symbols, and the
 * product ids against the constants of the product header. The tests share no state, so they can
 * run in any order.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Dfu/ProductLine.h"
#include "Core/Dfu/QB_ErrorCode.h"
#include "Core/Dfu/QuorbelLibrary.h"
#include "quorbel_product.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Dravin::Dfu::ProductLine;
using Dravin::Dfu::QB_ErrorCode;

TEST(QuorbelBinding, ResultCodesAreNamedByTheLibrarysNamesAndOtherNumbersByValue) {
    struct Case {
        std::int32_t code;
        std::string text;
    };
    // The last three rows have no name: 12 and 87 are positive, and -28 lies one below -27, the
    // lowest named code listed here.
    const std::vector<Case> cases{
        {0, "QB_ERROR_SUCCESS"},
        {-1, "QB_ERROR_FAILED"},
        {-3, "QB_ERROR_KEY_MISMATCH"},
        {-5, "QB_ERROR_OPEN_DEVICE"},
        {-17, "QB_ERROR_FINISH"},
        {-18, "QB_ERROR_NO_FIRMWARE"},
        {-27, "QB_ERROR_FIRMWARE_MISMATCHED"},
        {12, "12"},
        {-28, "-28"},
        {87, "87"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToString(static_cast<QB_ErrorCode>(c.code)), c.text) << c.code;
    // The mirror keeps the library's values.
    EXPECT_EQ(static_cast<int>(QB_ErrorCode::QB_ERROR_INIT_COMMNICATION), ::QB_ERROR_INIT_COMMNICATION);
    EXPECT_EQ(static_cast<int>(QB_ErrorCode::QB_ERROR_FIRMWARE_MISMATCHED), ::QB_ERROR_FIRMWARE_MISMATCHED);
}

TEST(QuorbelBinding, TheLinkedTableIsTheLibrarysOwnExports) {
    const auto& linked = Dravin::Dfu::QuorbelLibrary::Linked();
    // Comparing addresses catches what the compiler can't: QB_closeDevice and QB_resetDevice both
    // take just a handle, so swapping them in the table would still build.
    EXPECT_EQ(linked.QB_registerGipOperations, &::QB_registerGipOperations);
    EXPECT_EQ(linked.QB_handleGipData, &::QB_handleGipData);
    EXPECT_EQ(linked.QB_setSdkAndToolId, &::QB_setSdkAndToolId);
    EXPECT_EQ(linked.QB_setDualUbootEnabled, &::QB_setDualUbootEnabled);
    EXPECT_EQ(linked.QB_loadFirmwareData, &::QB_loadFirmwareData);
    EXPECT_EQ(linked.QB_getFirmwarePidVid, &::QB_getFirmwarePidVid);
    EXPECT_EQ(linked.QB_getFirmwareDataCRC, &::QB_getFirmwareDataCRC);
    EXPECT_EQ(linked.QB_openDevice, &::QB_openDevice);
    EXPECT_EQ(linked.QB_closeDevice, &::QB_closeDevice);
    EXPECT_EQ(linked.QB_resetDevice, &::QB_resetDevice);
    EXPECT_EQ(linked.QB_upgradeDeviceByHandle, &::QB_upgradeDeviceByHandle);
}

TEST(QuorbelBinding, TheProductIdsAreReadFromTheirHexadecimalTexts) {
    EXPECT_EQ(ProductLine::SdkId(), Quorbel::Product::SdkId);
    EXPECT_EQ(ProductLine::ToolId(), Quorbel::Product::ToolId);

    // Lower and upper case may mix, and eight digits fill all 32 bits, which a signed int could
    // not hold.
    EXPECT_EQ(ProductLine::ParseHex("5a3C", 4, "tool id"), 0x5A3Cu);
    EXPECT_EQ(ProductLine::ParseHex("FFFFFFFF", 8, "SDK id"), 0xFFFFFFFFu);
    // The last four texts are each four characters long, so a length check alone would let them
    // through, and the standard number parsers accept a sign, a prefix or a leading space.
    for (const char* bad : {"", "5A3C0", "5A3G", "+5A3", "-5A3", "0x5A", " 5A3"}) {
        try {
            ProductLine::ParseHex(bad, 4, "tool id");
            // ADD_FAILURE records the accepted text and goes on, so the remaining ones are still
            // tried.
            ADD_FAILURE() << bad;
        } catch (const Dravin::Architecture::Basic::FormatException& e) {
            // The message names the id but never shows it.
            EXPECT_EQ(std::string(e.what()), "The tool id is not 4 hexadecimal digits") << bad;
        }
    }
}

}  // namespace
