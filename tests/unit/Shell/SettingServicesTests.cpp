/*
 * Checks how SettingServices converts between typed settings and the values kept in an
 * ApplicationDataContainer. Both share one container, so a test can plant a value of a chosen type
 * with Insert and read it through Get, or write with Set and look at what was stored with Lookup.
 * Get gives the caller's default when the key is missing or its value does not convert.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Services/SettingServices.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <limits>

namespace Dravin::Services {
namespace {

using Platform::Storage::ApplicationDataContainer;
using Platform::Storage::PropertyValue;

class SettingServicesTest : public ::testing::Test {
protected:
    // Each member needs the one before it, so the order matters; on destruction the folder goes
    // last, after the container that has its file there.
    Testing::TempFolder folder_;
    std::shared_ptr<ApplicationDataContainer> container_ =
        std::make_shared<ApplicationDataContainer>(folder_.Path() / "LocalSettings.json");
    SettingServices settings_{container_};
};

TEST_F(SettingServicesTest, TextReadsGiveTheStoredValueOrTheDefault) {
    EXPECT_EQ(settings_.Get<std::string>("Theme", "dark"), "dark");
    // The literal must be stored as text; a pointer taken as a bool would read back as "True".
    settings_.Set("Theme", "light");
    EXPECT_EQ(settings_.Get<std::string>("Theme", "dark"), "light");

    struct Case {
        PropertyValue stored;
        std::string text;
    };
    for (const Case& c : {
             Case{std::int64_t{42}, "42"},
             Case{std::int64_t{-7}, "-7"},
             Case{1.5, "1.5"},
             Case{true, "True"},
             Case{std::string(""), ""},
         }) {
        SCOPED_TRACE(c.text);
        container_->Insert("Config", c.stored);
        // The default "{}" differs from every expected text, so the stored empty string is shown
        // to count as a value and not as missing.
        EXPECT_EQ(settings_.Get<std::string>("Config", "{}"), c.text);
    }
}

TEST_F(SettingServicesTest, OtherTypesTakeTheDefaultWhenTheValueDoesNotConvert) {
    container_->Insert("Text", std::string(" 12 "));
    container_->Insert("Word", std::string("twelve"));
    container_->Insert("Flag", std::string("TRUE"));
    container_->Insert("Big", std::int64_t{1} << 40);
    container_->Insert("Half", 2.5);
    // Spaces around a number are ignored.
    EXPECT_EQ(settings_.Get<std::int32_t>("Text", -1), 12);
    EXPECT_EQ(settings_.Get<std::int32_t>("Word", -1), -1);
    // 2^40 is beyond the 32-bit range, so the default is given; cutting it to its low 32 bits
    // would have given 0.
    EXPECT_EQ(settings_.Get<std::int32_t>("Big", -1), -1);
    EXPECT_EQ(settings_.Get<std::int64_t>("Big", -1), std::int64_t{1} << 40);
    EXPECT_EQ(settings_.Get<std::int32_t>("Half", -1), 2) << "half to even";
    // Text is read as a bool whatever its case.
    EXPECT_TRUE(settings_.Get<bool>("Flag", false));
    EXPECT_FALSE(settings_.Get<bool>("Word", false));
    EXPECT_DOUBLE_EQ(settings_.Get<double>("Text", 0.0), 12.0);
    EXPECT_EQ(settings_.Get<std::int32_t>("Missing", 9), 9);
}

TEST_F(SettingServicesTest, ARefusedSetFailsAndKeepsTheOldValue) {
    settings_.Set("Config", "{}");
    // One byte over the limit. The exception alone isn't enough: the earlier value must still be
    // readable afterwards.
    EXPECT_THROW(settings_.Set("Config", std::string(ApplicationDataContainer::MaxValueBytes + 1, 'x')),
                 Architecture::Basic::ArgumentException);
    EXPECT_EQ(settings_.Get<std::string>("Config", "none"), "{}");
    settings_.Set("Count", 3);
    settings_.Set("Ratio", 0.25F);
    settings_.Set("On", false);
    // An int is stored as a 64-bit integer and a float as a double. 0.25 is exact in both floating
    // types, so plain equality works for the ratio.
    EXPECT_EQ(container_->Lookup("Count"), PropertyValue(std::int64_t{3}));
    EXPECT_EQ(container_->Lookup("Ratio"), PropertyValue(0.25));
    EXPECT_EQ(container_->Lookup("On"), PropertyValue(false));
}

}  // namespace
}  // namespace Dravin::Services
