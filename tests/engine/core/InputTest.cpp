/*
 * Checks the input state that one frame sees: pointer down, held and up flags, pointer position
 * and key presses. The fixture's Press, Release and Key leave their event readable straight away,
 * while events given to Platform() need a Step before Input shows them. Down and up flags last for
 * a single frame; held lasts until the release.
 */
#include "tests/support/EngineFixture.h"

#include "engine/core/Input.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

using InputTest = tesk::test::EngineFixture;

// The pointer flags as a frame sees them: down, held, up.
std::string Pointer()
{
    // One fixed character per flag, so "DH-" reads as pressed in this frame and held.
    std::string flags;
    flags += Input::GetPointerDown() ? 'D' : '-';
    flags += Input::GetPointer() ? 'H' : '-';
    flags += Input::GetPointerUp() ? 'U' : '-';
    return flags;
}

TEST_F(InputTest, PointerFlagsHoldForTheirFrameOnly)
{
    Step();
    EXPECT_EQ(Pointer(), "---");
    Press(100, 200);
    EXPECT_EQ(Pointer(), "DH-");
    EXPECT_EQ(Input::PointerPosition(), glm::vec2(100, 200));
    EXPECT_FALSE(Input::GetPointerDown(1)) << "only the primary pointer exists";
    EXPECT_FALSE(Input::GetPointer(1));
    Step();
    EXPECT_EQ(Pointer(), "-H-");
    MoveTo(150, 250);
    EXPECT_EQ(Pointer(), "-H-");
    EXPECT_EQ(Input::PointerPosition(), glm::vec2(150, 250));
    Release();
    EXPECT_EQ(Pointer(), "--U");
    EXPECT_EQ(Input::PointerPosition(), glm::vec2(150, 250));
    Step();
    EXPECT_EQ(Pointer(), "---");

    // A release with nothing held is no release; a tap within one frame is both.
    Release();
    EXPECT_EQ(Pointer(), "---");
    // Both events go in before a single Step, so the frame gets down and up together but not held,
    // as the pointer is already released when it is read.
    Platform().Press({5, 6});
    Platform().Release();
    Step();
    EXPECT_EQ(Pointer(), "D-U");
    EXPECT_EQ(Input::PointerPosition(), glm::vec2(5, 6));
}

TEST_F(InputTest, KeyDownOnlyInItsFrame)
{
    Key(engine::Key::Escape);
    EXPECT_TRUE(Input::GetKeyDown(engine::Key::Escape));
    EXPECT_FALSE(Input::GetKeyDown(engine::Key::Space));
    Step();
    EXPECT_FALSE(Input::GetKeyDown(engine::Key::Escape));

    // Two keys in one frame are both reported; neither replaces the other.
    Platform().KeyDown(engine::Key::Space);
    Platform().KeyDown(engine::Key::Return);
    Step();
    EXPECT_TRUE(Input::GetKeyDown(engine::Key::Space));
    EXPECT_TRUE(Input::GetKeyDown(engine::Key::Return));
    EXPECT_FALSE(Input::GetKeyDown(engine::Key::Escape));
}

} // namespace
} // namespace engine
