/*
 * Checks which variables a child process is given: this process's own, less those withheld from
 * every child or left out for one, with the child's settings on top. The test changes the real
 * process environment and therefore unsets its variables at the end. The withheld name is
 * registered through a static call and stays registered.
 */
#include "Platform/ChildEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Platform {
namespace {

using ::testing::Contains;
using ::testing::Not;
using ::testing::StartsWith;

TEST(ChildEnvironment, IsThisProcesssLessTheWithheldVariablesWithItsOwnSetOnTop) {
    ::setenv("DRAVIN_TEST_CHILD_SECRET", "secret", 1);
    ::setenv("DRAVIN_TEST_CHILD_SECRET_NOT", "kept", 1);
    ::setenv("DRAVIN_TEST_CHILD_REPLACED", "old", 1);
    // This name is also the start of DRAVIN_TEST_CHILD_SECRET_NOT, which must survive: names are
    // matched whole, not by prefix.
    ChildEnvironment::Withhold("DRAVIN_TEST_CHILD_SECRET");

    ::setenv("DRAVIN_TEST_CHILD_LEFT_OUT", "for others", 1);
    constexpr std::string_view leftOut[] = {"DRAVIN_TEST_CHILD_LEFT_OUT"};

    const ChildEnvironment environment({{"DRAVIN_TEST_CHILD_REPLACED", "new"}, {"DRAVIN_TEST_CHILD_ADDED", "a=b"}},
                                       leftOut);
    const auto& entries = environment.Entries();
    // The "=" belongs to the prefix; without it the kept variable would match too.
    EXPECT_THAT(entries, Not(Contains(StartsWith("DRAVIN_TEST_CHILD_SECRET="))));
    EXPECT_THAT(entries, Contains("DRAVIN_TEST_CHILD_SECRET_NOT=kept"));
    // Checked along with the new value, because an entry for each would leave the choice between
    // them to the child.
    EXPECT_THAT(entries, Not(Contains("DRAVIN_TEST_CHILD_REPLACED=old")));
    EXPECT_THAT(entries, Contains("DRAVIN_TEST_CHILD_REPLACED=new"));
    // A value may hold "=" itself; the name ends at the first one.
    EXPECT_THAT(entries, Contains("DRAVIN_TEST_CHILD_ADDED=a=b"));
    EXPECT_THAT(entries, Contains(StartsWith("PATH=")));
    EXPECT_THAT(entries, Not(Contains(StartsWith("DRAVIN_TEST_CHILD_LEFT_OUT="))));
    EXPECT_THAT(ChildEnvironment().Entries(), Contains("DRAVIN_TEST_CHILD_LEFT_OUT=for others"))
        << "for that child only";

    // What posix_spawn is given: the same texts, null-ended.
    std::vector<std::string> pointed;
    // Walks to the null pointer as posix_spawn would, so the comparison covers the terminator's
    // place, the count and the order.
    for (char* const* entry = environment.Pointers(); *entry != nullptr; ++entry) pointed.emplace_back(*entry);
    EXPECT_EQ(pointed, entries);

    for (const char* name : {"DRAVIN_TEST_CHILD_SECRET", "DRAVIN_TEST_CHILD_SECRET_NOT", "DRAVIN_TEST_CHILD_REPLACED",
                             "DRAVIN_TEST_CHILD_LEFT_OUT"}) {
        ::unsetenv(name);
    }
}

}  // namespace
}  // namespace Dravin::Platform
