/*
 * Covers the path of an enciphered text: UTF-8 text to AES-256-CBC bytes to Base64, and back. The
 * lower layers are tested first, Base64 with its strict reading and AES with a known vector, then
 * the class that joins them. That class works with a key and IV set beforehand through UseKey, so
 * its tests begin with that call. Refusals are told apart by the exception type and by a part of
 * its message.
 */
#include "Core/Architecture/Basic/AESHelper.h"
#include "Core/Architecture/Basic/Base64.h"
#include "Core/Architecture/Basic/Cryptography.h"
#include "Core/Architecture/Basic/Exceptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace Dravin::Architecture::Basic {
namespace {

using ::testing::HasSubstr;

// Reads two digits at a time; an odd digit at the end is dropped, and std::stoi throws where a
// pair does not start with a hex digit.
std::vector<std::uint8_t> hex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// Key 00..1f and IV 0f..00: the expected texts are what `openssl enc -aes-256-cbc -K … -iv …
// -base64` gives.
Cryptography::Key testKey() {
    Cryptography::Key key{};
    std::iota(key.begin(), key.end(), std::uint8_t{0});
    return key;
}
Cryptography::Iv testIv() {
    Cryptography::Iv iv{};
    for (std::size_t i = 0; i < iv.size(); ++i) iv[i] = static_cast<std::uint8_t>(15 - i);
    return iv;
}

TEST(Base64, EncodesAndDecodes) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    for (const auto& c : std::vector<Case>{{"", ""},
                                           {"f", "Zg=="},
                                           {"fo", "Zm8="},
                                           {"foo", "Zm9v"},
                                           {"foob", "Zm9vYg=="},
                                           {std::string("\xff\xfe\x00", 3), "//4A"}}) {
        EXPECT_EQ(Base64::Encode(c.bytes), c.text);
        const auto back = Base64::Decode(c.text);
        EXPECT_EQ(std::string(back.begin(), back.end()), c.bytes);
    }
    // The unused low bits of the last character must be zero. "f" is 01100110, which splits into
    // 25 (Z) and 100000 (g); "Zh==" would leave 0001 in the four spare bits, and "Zm9=" leaves 01
    // in its two. The other texts have missing or misplaced padding, or a character outside the
    // alphabet.
    for (const char* bad : {"Zg=", "Zg", "Z===", "====", "Zh==", "Zm9=", "Zm-v"}) {
        EXPECT_THROW(Base64::Decode(bad), FormatException) << bad;
    }
}

// A text copied through an editor or a chat comes wrapped, indented or with a line break
// at its end; the blanks the platform's reader skips are skipped anywhere, and nothing else.
TEST(Base64, SkipsSpacesTabsAndLineBreaksAnywhereAndNothingElse) {
    struct Case {
        std::string text;
        std::string bytes;
    };
    // Blanks may stand between any two characters, even between the two padding signs, and a text
    // of nothing but blanks decodes to no bytes.
    for (const auto& c : std::vector<Case>{{"Zm9vYg==\n", "foob"},
                                           {"Zm9vYg==\r\n", "foob"},
                                           {" Zm9vYg==", "foob"},
                                           {"\tZm9v\r\nYg==\n", "foob"},
                                           {"Zm9vYg= =", "foob"},
                                           {"Z m 9 v", "foo"},
                                           {"Zm8\n=", "fo"},
                                           {" \r\n\t", ""}}) {
        const auto bytes = Base64::Decode(c.text);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << c.text;
    }
    // Form feed, vertical tab and the no-break space are not among the skipped blanks. The
    // remaining texts show that skipping does not loosen the other rules: five characters are no
    // whole number of groups, nothing may follow the padding, and a line break does not stand in
    // for a missing '='.
    for (const char* bad : {"Zm9v\f", "\vZm9v", "Zm9v\xC2\xA0", "Zm9\nvY", "Zg==\nZg==", "Zg=\n"}) {
        EXPECT_THROW(Base64::Decode(bad), FormatException) << bad;
    }
    // A refusal counts the position in the text as it came.
    try {
        Base64::Decode("Zm\r\n-v");
        ADD_FAILURE() << "decoded";
    } catch (const FormatException& e) {
        // Counted from zero with the skipped blanks included: Z is 0, m is 1, the line break takes
        // 2 and 3, so '-' is at 4.
        EXPECT_THAT(e.what(), HasSubstr("at 4"));
    }
}

TEST(AESHelper, MatchesThePublishedVectorAndPadsAWholeBlock) {
    // The first block of the published AES-256-CBC example; PKCS#7 then adds a whole block.
    const auto key = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const auto iv = hex("000102030405060708090a0b0c0d0e0f");
    const auto cipher = AESHelper::EncryptBytes(hex("6bc1bee22e409f96e93d7e117393172a"), key, iv);
    ASSERT_EQ(cipher.size(), 32u);
    // Only the first block can be compared with the vector, as the second holds nothing but
    // padding.
    EXPECT_EQ(std::vector<std::uint8_t>(cipher.begin(), cipher.begin() + 16), hex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"));
    EXPECT_EQ(AESHelper::DecryptBytes(cipher, key, iv), hex("6bc1bee22e409f96e93d7e117393172a"));

    // Even an empty input yields one block, since the padding always adds between 1 and 16 bytes.
    EXPECT_EQ(AESHelper::EncryptBytes({}, key, iv).size(), 16u);
    EXPECT_THROW(AESHelper::EncryptBytes({}, hex("00"), iv), ArgumentException);
    EXPECT_THROW(AESHelper::EncryptBytes({}, key, hex("00")), ArgumentException);
}

TEST(Cryptography, EnciphersAsTheCommandLineToolDoesAndReadsItBack) {
    // The key and IV are shared by later static calls, so the test sets its own and does not
    // depend on which test ran before.
    Cryptography::UseKey(testKey(), testIv());
    struct Case {
        std::string text;
        std::string cipher;
    };
    // The lengths follow from the padding: up to 15 bytes give one block, 24 Base64 characters; 16
    // bytes give two blocks, 44 characters. The last text has 20 bytes, as its four Chinese
    // characters take three each.
    const std::vector<Case> cases{
        {"", "2vAVsV0lVEqVELhPttlO/Q=="},
        {"abc", "PONHbKbqSAaRjv5TGOItfw=="},
        {"0123456789abcdef", "eGKgcdoZ8yhtzUynypxuPu/BDT+j1kbmhytpvac1Chk="},
        {"手柄配置 profile", "1pSwM62AyFXMHZkM/1KyzfNK3jTpCieeqNClAw7JOOg="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cryptography::Encrypt(c.text), c.cipher) << c.text;
        EXPECT_EQ(Cryptography::Decrypt(c.cipher), c.text);
    }
    const std::string long_(1000, 'x');
    EXPECT_EQ(Cryptography::Decrypt(Cryptography::Encrypt(long_)), long_);
}

TEST(Cryptography, ReadsACipherTextThatAnEditorWrappedOrIndented) {
    Cryptography::UseKey(testKey(), testIv());
    const std::string text = "手柄配置 profile";
    const std::string cipher = Cryptography::Encrypt(text);
    // The cipher text has 44 characters, so the cuts are within range. The cut at 20 falls between
    // two groups of four, the one at 10 inside a group.
    for (const std::string& pasted :
         {cipher + "\r\n", "  " + cipher, cipher.substr(0, 20) + "\n" + cipher.substr(20),
          "\t" + cipher.substr(0, 10) + "\r\n" + cipher.substr(10, 10) + " " + cipher.substr(20) + "\n"}) {
        EXPECT_EQ(Cryptography::Decrypt(pasted), text) << pasted;
    }
}

TEST(Cryptography, RefusesWhatItDidNotEncipher) {
    Cryptography::UseKey(testKey(), testIv());
    struct Case {
        const char* name;
        std::string text;
        const char* failure;
    };
    Cryptography::Key other = testKey();
    // One changed byte makes a different key. Text, keys and IV are fixed, so the outcome of
    // deciphering with the wrong key is the same on each run and does not depend on chance.
    other[0] ^= 0xFF;
    const std::string underOtherKey = AESHelper::Encrypt("a settings text", other, testIv());
    // The cases fail at successive stages: reading the Base64, checking the length of the bytes,
    // and deciphering them.
    const std::vector<Case> cases{
        {"not Base64", "not base64!", "not Base64"},
        {"length not a multiple of 16", Base64::Encode(std::string(15, 'a')), "blocks of 16"},
        {"another key", underOtherKey, "do not decipher"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)Cryptography::Decrypt(c.text);
            ADD_FAILURE() << "deciphered";
        } catch (const FormatException& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.failure));
        }
    }
}

TEST(Cryptography, DecipheredBytesThatAreNotUtf8BecomeReplacementCharacters) {
    Cryptography::UseKey(testKey(), testIv());
    const auto key = testKey();
    const auto iv = testIv();
    const std::vector<std::uint8_t> bytes{'a', 0xFF, 'b'};
    // Enciphered one layer below, because these raw bytes have to reach the cipher unchanged,
    // without being taken as text first.
    const std::string cipher = Base64::Encode(AESHelper::EncryptBytes(bytes, key, iv));
    // The literal is split because a 'b' right after \xBD would be read as a further hex digit of
    // the escape.
    EXPECT_EQ(Cryptography::Decrypt(cipher), "a\xEF\xBF\xBD"
                                             "b");
}

}  // namespace
}  // namespace Dravin::Architecture::Basic
