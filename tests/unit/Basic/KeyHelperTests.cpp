/*
 * Exercises RSA encryption of texts longer than one block and the conversion between text and
 * bytes in named encodings. The RSA tests generate fresh key pairs, so they compare sizes and
 * round trips, not fixed cipher texts. Failures are checked for both their outer message and the
 * cause nested inside. The encoding tests run tables in both directions, including characters an
 * encoding cannot hold, bytes it cannot read and names it does not know.
 */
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
    // The two Chinese characters take three bytes each in UTF-8, so 294 + 6 = 300; the check
    // guards against a source file compiled in another encoding.
    ASSERT_EQ(text.size(), 300u);
    const auto cipher = RSAHelper::Encrypt(text, pair.PublicKey);
    // Two blocks of 256 bytes, joined before the Base64 step: the whole cipher text is one Base64
    // text, not one per block.
    EXPECT_EQ(Base64::Decode(cipher).size(), 512u);
    EXPECT_EQ(RSAHelper::Decrypt(cipher, pair.PrivateKey), text);
    EXPECT_EQ(Base64::Decode(RSAHelper::Encrypt(std::string(245, 'b'), pair.PublicKey)).size(), 256u);
}

TEST(RSAHelper, FailuresCarryTheirCauseUnderTheFixedTexts) {
    const auto pair = RSAHelper::GenerateKeyPair(1024);
    // A second pair of the same size, so that deciphering with it fails because of the key itself
    // and not because of a block length that does not match.
    const auto other = RSAHelper::GenerateKeyPair(1024);
    const auto cipher = RSAHelper::Encrypt("secret", pair.PublicKey);
    struct Case {
        const char* name;
        // The lambdas capture the keys and the cipher text by reference, so they may run only
        // while this test's locals live. The casts to void discard results that do not matter
        // here.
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
                // Does nothing when the exception carries no nested one, which leaves the flag
                // false; otherwise it throws the cause, caught just below.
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

// Each encoding under each of its names, in any letter case: a character it cannot hold
// becomes '?', one beyond U+FFFF a surrogate pair in UTF-16, and no byte-order mark.
TEST(HexHelper, KnowsThePlatformsNamesOfEachEncodingItWritesAndReads) {
    // One character for each UTF-8 length from one to four bytes. The last lies beyond U+FFFF and
    // needs two units in UTF-16.
    const std::string text = "A\u00E9\u20AC\U0001F600";
    struct Case {
        std::vector<const char*> names;
        std::vector<std::uint8_t> bytes;
        // Equals the original text only where the encoding can hold it; for ASCII and Latin-1 the
        // question marks are already in the bytes and stay.
        std::string back;
    };
    // The surrogate pair for U+1F600: less 0x10000 it is 0xF600, whose upper ten bits are 0x3D and
    // lower ten 0x200, giving D83D and DE00. Little-endian writes them as 3D D8 00 DE, big-endian
    // as D8 3D DE 00.
    const std::vector<Case> cases{
        {{"us-ascii", "ascii", "US-ASCII", "Ascii", "us"}, {'A', '?', '?', '?'}, "A???"},
        {{"iso-8859-1", "latin1", "ISO-8859-1", "Latin1", "l1"}, {'A', 0xE9, '?', '?'}, "A\u00E9??"},
        {{"utf-8", "utf8", "UTF-8", "Utf8"}, {'A', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}, text},
        {{"utf-16", "unicode", "utf-16le", "UTF-16LE", "Unicode", "ucs-2"},
         {'A', 0, 0xE9, 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE},
         text},
        {{"utf-16be", "unicodeFFFE", "UTF-16BE", "unicodefffe"},
         {0, 'A', 0, 0xE9, 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00},
         text},
    };
    for (const Case& c : cases) {
        for (const char* name : c.names) {
            SCOPED_TRACE(name);
            const auto bytes = HexHelper::StrToByte(text, name);
            EXPECT_EQ(bytes, c.bytes);
            EXPECT_EQ(HexHelper::ByteToStr(bytes, name), c.back);
        }
    }
}

TEST(HexHelper, BytesAnEncodingCannotReadBecomeReplacements) {
    struct Case {
        const char* encoding;
        std::vector<std::uint8_t> bytes;
        std::string text;
    };
    // ASCII answers an unreadable byte with '?', the Unicode encodings with U+FFFD, and Latin-1
    // maps the bytes tried here to the code points of the same value. In UTF-16 a high or low
    // surrogate without its partner is replaced and the following 'A' survives; so is a single
    // byte left over at the end.
    const std::vector<Case> cases{
        {"ascii", {'A', 0xE9, 0x80}, "A??"},
        {"latin1", {0xE9, 0xFF, 0x80}, "\u00E9\u00FF\u0080"},
        {"utf-8", {'A', 0xFF}, "A\uFFFD"},
        {"utf-16", {0x3D, 0xD8, 'A', 0}, "\uFFFDA"},
        {"utf-16", {0x00, 0xDE, 'A', 0}, "\uFFFDA"},
        {"utf-16", {'A', 0, 'B'}, "A\uFFFD"},
        {"utf-16be", {0xD8, 0x3D}, "\uFFFD"},
        // A byte-order mark is a character like any other.
        {"utf-16", {0xFF, 0xFE, 'A', 0}, "\uFEFFA"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HexHelper::ByteToStr(c.bytes, c.encoding), c.text) << c.encoding;
    }
}

TEST(HexHelper, RefusesNamesThePlatformDoesNotKnowNamingThem) {
    for (const char* name : {"GB2312", "utf-32", "windows-1252", ""}) {
        SCOPED_TRACE(name);
        // Both directions must refuse the name, even with input that plain ASCII could carry.
        for (const auto& call : std::vector<std::function<void()>>{
                 [&] { (void)HexHelper::StrToByte("x", name); },
                 [&] { (void)HexHelper::ByteToStr(std::vector<std::uint8_t>{'x'}, name); }}) {
            try {
                call();
                ADD_FAILURE() << "taken";
            } catch (const ArgumentException& e) {
                EXPECT_EQ(e.ParamName(), "encoding");
                // The name is looked for inside quotation marks, so for the empty name the message
                // must hold two marks in a row.
                EXPECT_NE(std::string(e.what()).find("\"" + std::string(name) + "\""), std::string::npos) << e.what();
            }
        }
    }
}

}  // namespace
}  // namespace Dravin::Architecture::Basic
