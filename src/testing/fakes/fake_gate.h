// The call gate for a test that uses a few services on their own (a fake,
// or a part of the simulated PC): a stepped time that stands still until the
// test moves it, and the tick delivery. A FakePc has one of its own.
#pragma once

#include "platform/call_gate.h"
#include "testing/fakes/stepped_time.h"

namespace horvil::testing {

struct FakeGate {
    SteppedTime time;
    platform::TickDelivery ticks;
    platform::CallGate gate{time, ticks};
};

}  // namespace horvil::testing
