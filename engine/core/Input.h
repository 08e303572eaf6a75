#pragma once

#include <glm/glm.hpp>

#include <array>

namespace engine {

// Keys the engine reports. The back key is Escape (the phone's back button maps to it).
enum class Key {
    Unknown,
    Escape,
    Space,
    Return,
    Backspace,
    Tab,
    Left,
    Right,
    Up,
    Down,
};

// What the platform saw this frame. Positions are pixels from the lower-left corner of the screen.
struct InputState {
    bool pointerDown = false; // went down this frame
    bool pointerHeld = false;
    bool pointerUp = false; // went up this frame
    glm::vec2 pointerPosition{0.0f};
    static constexpr int kMaxKeys = 16;
    std::array<Key, kMaxKeys> keysDown{};
    int keyCount = 0;

    void BeginFrame()
    {
        pointerDown = false;
        pointerUp = false;
        keyCount = 0;
    }
    void AddKeyDown(Key key)
    {
        if (keyCount < kMaxKeys) {
            keysDown[static_cast<size_t>(keyCount++)] = key;
        }
    }
};

// The primary pointer (mouse button 0 or the first touch) and the keys, as of this frame.
class Input {
public:
    // Button 0 is the primary pointer; other buttons read false.
    static bool GetPointerDown(int button = 0);
    static bool GetPointer(int button = 0);
    static bool GetPointerUp(int button = 0);
    static glm::vec2 PointerPosition();
    static bool GetKeyDown(Key key);
};

} // namespace engine
