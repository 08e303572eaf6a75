/*
 * Checks that Format replaces numbered placeholders with its arguments, turns doubled braces into
 * single ones, and copies everything it cannot resolve unchanged.
 */
#include "engine/core/Format.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace engine {
namespace {

struct FormatCase {
    const char* pattern;
    const char* expected;
};

TEST(FormatTest, PlaceholdersTakeTheirArgumentsAndOddTextStaysAsWritten)
{
    // Every pattern gets the same two arguments, 7 and "x", so indexes 2 and 10 have nothing to
    // refer to and stay in the text.
    const FormatCase cases[] = {
        {"Level {0}", "Level 7"},
        {"{1}/{0}", "x/7"},
        {"{0}{0}", "77"},
        {"{{0}} is {0}", "{0} is 7"},
        {"}} {{", "} {"},
        {"{2} has no argument", "{2} has no argument"},
        {"{10}", "{10}"},
        {"{} {a} {0", "{} {a} {0"},
        {"trailing {", "trailing {"},
        {"", ""},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Format(c.pattern, 7, std::string_view("x")), c.expected);
    }
    EXPECT_EQ(Format("{0} {1} {2}", 1.5f, std::string("s"), 'c'), "1.5 s c");
    EXPECT_EQ(Format("{0} stays"), "{0} stays");
}

} // namespace
} // namespace engine
