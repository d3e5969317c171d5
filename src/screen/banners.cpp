/*
 * Draws the framed boxes at the top of the screen. A box is built in a fixed order: colours first,
 * then the frame, then the text over it, since what is drawn later covers what is there. The two
 * title banners share one helper and differ in the words after the product name.
 */
#include "screen/banners.h"

#include <string>
#include <string_view>

#include "options/product_name.h"
#include "screen/frames.h"
#include "screen/screen_text.h"

namespace horvil {

namespace {

constexpr int kBannerTop = 1;
constexpr int kBannerLeft = 1;
constexpr int kBannerRight = 80;
constexpr int kBannerBottom = 12;

constexpr int kWarningTop = 2;
constexpr int kWarningLeft = 10;
constexpr int kWarningRight = 70;
constexpr int kWarningBottom = 12;
constexpr int kWarningFirstRow = 4;

constexpr std::string_view kWarningLines[] = {
    "You have chosen to run this program from Windows.",
    "Proceed only if you are aware of the possible",
    "consequences.  Read the documentation by running",
    "the program with only a /H option.",
    "",
    "Press any key to continue or Escape to exit.",
};

// The green frame over rows 1 to 12 with `title` centred over its top edge.
void ShowBanner(platform::Pc& pc, std::string_view title) {
    UseColours(pc.screen, scheme::status);
    DrawFrame(pc, kBannerTop, kBannerLeft, kBannerRight, kBannerBottom);
    // The blanks at both ends keep the words clear of the top edge they are printed over; the
    // finished 38 characters start at column 22.
    std::string line = " ";
    line += kProductName;
    line += title;
    CentreText(pc, kBannerTop, line);
}

}  // namespace

void ShowTitleBanner(platform::Pc& pc) {
    ShowBanner(pc, "  -  Year-2000 testing utility ");
}

void ShowAboutBanner(platform::Pc& pc) {
    ShowBanner(pc, "  -  Year 2000 Testing Utility ");
}

void ShowWindowsWarning(platform::Pc& pc) {
    UseColours(pc.screen, scheme::warning);
    DrawFrame(pc, kWarningTop, kWarningLeft, kWarningRight, kWarningBottom);
    int row = kWarningFirstRow;
    // The empty line shows no text but still uses up row 8, so the key prompt lands on row 9.
    for (const std::string_view text : kWarningLines) {
        CentreText(pc, row, text);
        ++row;
    }
}

}  // namespace horvil
