// The entry every harness of this folder defines: one input, as bytes, fed to
// one of the program's readers. The fuzzing engine calls it with inputs of its
// own making; the replay driver (replay_main.cpp) with the files of a corpus.
// It returns 0; a fault it finds ends the process (a sanitizer report, an
// abort).
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
