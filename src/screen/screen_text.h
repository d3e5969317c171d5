// The characters and colour schemes every screen of the system shares.
#pragma once

#include <cstdint>

#include "platform/screen.h"

namespace horvil {

// The one frame style of every box (code page 437): single lines top and
// left, double lines right and bottom.
namespace frame {
inline constexpr char topLeft = static_cast<char>(218);
inline constexpr char top = static_cast<char>(196);
inline constexpr char topRight = static_cast<char>(183);
inline constexpr char left = static_cast<char>(179);
inline constexpr char right = static_cast<char>(186);
inline constexpr char bottomLeft = static_cast<char>(212);
inline constexpr char bottom = static_cast<char>(205);
inline constexpr char bottomRight = static_cast<char>(188);
}  // namespace frame

// A foreground and background colour pair.
struct ColourScheme {
    int foreground = platform::colour::lightGrey;
    int background = platform::colour::black;
};

namespace scheme {
inline constexpr ColourScheme plain{platform::colour::lightGrey, platform::colour::black};
// Title banners and the status box.
inline constexpr ColourScheme status{platform::colour::black, platform::colour::green};
// The prompt box, the closing box, the results grid and the clock values.
inline constexpr ColourScheme prompt{platform::colour::yellow, platform::colour::blue};
// Warnings, and the viewer's printing box.
inline constexpr ColourScheme warning{platform::colour::brightWhite, platform::colour::red};
}  // namespace scheme

inline void UseColours(platform::Screen& screen, ColourScheme colours) {
    screen.SetColour(colours.foreground, colours.background);
}

}  // namespace horvil
