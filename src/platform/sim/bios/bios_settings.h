// What a machine's BIOS does with the century: where its read service takes
// it from, what its set service does with it, the power-on self test's
// century rule, and whether its clock services work at all. A machine
// profile says which; the BIOS and its POST follow.
#pragma once

#include <cstdint>

namespace horvil::sim {

// Where BIOS 04h takes the century (CH) from.
enum class BiosReadCentury : std::uint8_t {
    registerValue,     // "register": CMOS register 32h
    correctedBelow80,  // a year register below 80h reads as century 20, 32h not written
    cachedCopy,        // the copy in BIOS memory that the POST set
};

// What BIOS 05h does with the century (CH) it is given.
enum class BiosSetCentury : std::uint8_t {
    writeRegister,  // writes register 32h (and the copy)
    copyOnly,       // sets the copy in BIOS memory only; 32h is never written
};

// What the power-on self test does to the century.
enum class PostCenturyRule : std::uint8_t {
    none,
    repair19Below80,   // century 19 with a year below 80 becomes 20, written to 32h
    clampYearBelow94,  // a year register below 94h becomes 94h, the century kept
    computeCopy,       // the copy in BIOS memory: 19 for a year above 80h, else 20
};

struct BiosSettings {
    BiosReadCentury readCentury = BiosReadCentury::registerValue;
    BiosSetCentury setCentury = BiosSetCentury::writeRegister;
    PostCenturyRule postCenturyRule = PostCenturyRule::repair19Below80;
    // False: the clock services fail (carry set), as on a machine whose clock
    // cannot be read.
    bool clockWorks = true;
};

}  // namespace horvil::sim
