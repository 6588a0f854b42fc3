#include "Core/Architecture/Basic/Base64.h"
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/HexHelper.h"
#include "Core/Architecture/Basic/RSAHelper.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Dravin::Architecture::Basic {
namespace {

TEST(RSAHelper, CutsTheTextIntoBlocksAndReadsItBack) {
    const auto pair = RSAHelper::GenerateKeyPair(2048);
    // 245 bytes fit one block of a 2048-bit key: 300 take two (245 and 55), each 256 bytes
    // enciphered.
    const std::string text = std::string(294, 'a') + "手柄";
    ASSERT_EQ(text.size(), 300u);
    const auto cipher = RSAHelper::Encrypt(text, pair.PublicKey);
    EXPECT_EQ(Base64::Decode(cipher).size(), 512u);
    EXPECT_EQ(RSAHelper::Decrypt(cipher, pair.PrivateKey), text);
    EXPECT_EQ(Base64::Decode(RSAHelper::Encrypt(std::string(245, 'b'), pair.PublicKey)).size(), 256u);
}

TEST(RSAHelper, FailuresCarryTheirCauseUnderTheFixedTexts) {
    const auto pair = RSAHelper::GenerateKeyPair(1024);
    const auto other = RSAHelper::GenerateKeyPair(1024);
    const auto cipher = RSAHelper::Encrypt("secret", pair.PublicKey);
    struct Case {
        const char* name;
        std::function<void()> call;
        std::string text;
    };
    const std::vector<Case> cases{
        {"public key not Base64", [&] { (void)RSAHelper::Encrypt("x", "not a key"); }, "RSA加密失败"},
        {"private key given as public", [&] { (void)RSAHelper::Encrypt("x", pair.PrivateKey); }, "RSA加密失败"},
        {"another private key", [&] { (void)RSAHelper::Decrypt(cipher, other.PrivateKey); }, "RSA解密失败"},
        {"cipher not Base64", [&] { (void)RSAHelper::Decrypt("%%", pair.PrivateKey); }, "RSA解密失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.text);
            bool nested = false;
            try {
                std::rethrow_if_nested(e);
            } catch (const std::exception&) {
                nested = true;
            }
            EXPECT_TRUE(nested) << "the cause is kept";
        }
    }
}

TEST(HexHelper, ConvertsInUtf8AndRefusesOtherEncodings) {
    const auto bytes = HexHelper::StrToByte("é1", "UTF-8");
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xC3, 0xA9, '1'}));
    EXPECT_EQ(HexHelper::ByteToStr(bytes, "utf-8"), "é1");
    EXPECT_THROW(HexHelper::StrToByte("x", "GB2312"), ArgumentException);
}

}  // namespace
}  // namespace Dravin::Architecture::Basic
