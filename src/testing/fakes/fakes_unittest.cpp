/*
 * Each test sets up a new PC through its fakes, makes calls through the service interfaces that
 * programs use, then checks both the answers and what the fakes recorded. Settings and stored
 * values go in on the fake side, calls go through pc(), and the records are read back on the fake
 * side again. Because the services share one gate and one clock, a call to one device can deliver
 * ticks that time spent in another has made due. The expected numbers rest on the clock the fakes
 * start with, 23:59:55 at the end of 1999.
 */
#include <gtest/gtest.h>

#include <vector>

#include "testing/fakes/fake_pc.h"

namespace horvil::testing {
namespace {

using platform::Registers;

TEST(FakePorts, IndexThenDataWithAnUpdateForTheFirstReadsOfStatusA) {
    FakePc fake;
    fake.ports.SetRegister(0x0A, 0x26);
    fake.ports.SetRegister(0x32, 0x19);
    // Two reads of register 0x0A get the update bit on top of the stored value, 0x26 | 0x80 =
    // 0xA6, and the third gives the plain 0x26. Reads of other registers do not use up the count.
    fake.ports.SetUpdateInProgressReads(2);
    auto& ports = fake.pc().ports;
    ports.Out(0x70, 0x32);
    EXPECT_EQ(ports.In(0x71), 0x19) << "other registers are not delayed";
    ports.Out(0x70, 0x0A);
    EXPECT_EQ(ports.In(0x71), 0xA6);
    EXPECT_EQ(ports.In(0x71), 0xA6);
    EXPECT_EQ(ports.In(0x71), 0x26);
    ports.Out(0x70, 0x80 | 0x32);  // the NMI bit does not change the register
    EXPECT_EQ(ports.In(0x71), 0x19);
    // One entry for each data read, not for each index write: register 0x0A was selected once and
    // read three times. The last entry is 0x32, not 0xB2, as the NMI bit is masked off.
    EXPECT_EQ(fake.ports.RegistersRead(),
              (std::vector<std::uint8_t>{0x32, 0x0A, 0x0A, 0x0A, 0x32}));
    // The first access is the program's own Out, so the SetRegister calls above left nothing in
    // the record.
    EXPECT_EQ(fake.ports.accesses().front(), (PortAccess{true, 0x70, 0x32}));
}

TEST(FakePc, SetCmosClockStoresBcd) {
    FakePc fake;
    // The arguments are plain decimal numbers, century first; 59 minutes must be stored as 0x59,
    // which is 89 in binary.
    fake.SetCmosClock(19, 99, 12, 31, 23, 59, 58);
    EXPECT_EQ(fake.ports.Register(0x32), 0x19);
    EXPECT_EQ(fake.ports.Register(0x09), 0x99);
    EXPECT_EQ(fake.ports.Register(0x08), 0x12);
    EXPECT_EQ(fake.ports.Register(0x07), 0x31);
    EXPECT_EQ(fake.ports.Register(0x04), 0x23);
    EXPECT_EQ(fake.ports.Register(0x02), 0x59);
    EXPECT_EQ(fake.ports.Register(0x00), 0x58);
}

// What the clock model shares with the machine is held to it by the
// interrupts contract; these are the fake's own settings.
TEST(RecordingInterrupts, EveryCallIsRecordedWithItsRegistersInAndOut) {
    FakePc fake;
    auto& ints = fake.pc().interrupts;
    fake.interrupts.bios.daylight = 1;
    const Registers time = ints.Call(0x1A, MakeRegisters(0x0200));
    // CX holds hours and minutes in BCD. In DX the high byte is the seconds, 0x55, and the low
    // byte the daylight flag set above.
    EXPECT_EQ(time.cx, 0x2359);
    EXPECT_EQ(time.dx, 0x5501);
    // The registers carry BCD, century and year in CX, but the model keeps plain numbers: 0x20 is
    // stored as 20 and 0x29 as 29.
    ints.Call(0x1A, MakeRegisters(0x0500, 0x2000, 0x0229));
    EXPECT_EQ(fake.interrupts.bios.century, 20);
    EXPECT_EQ(fake.interrupts.bios.day, 29);
    // DOS takes the year as a binary number in CX, unlike the BIOS call before it, with the month
    // and day in the two bytes of DX.
    ints.Call(0x21, MakeRegisters(0x2B00, 2000, 0x0101));
    // An ASSERT, since the indexing below needs the three entries to be there.
    ASSERT_EQ(fake.interrupts.calls().size(), 3u);
    EXPECT_EQ(fake.interrupts.calls()[0].vector, 0x1A);
    EXPECT_EQ(fake.interrupts.calls()[0].out, time);
    EXPECT_EQ(fake.interrupts.calls()[1].in, MakeRegisters(0x0500, 0x2000, 0x0229));
    // CallsOf matches on vector and AH together, so the same AH under vector 0x1A finds nothing.
    EXPECT_EQ(fake.interrupts.CallsOf(0x21, 0x2B),
              (std::vector<Registers>{MakeRegisters(0x2B00, 2000, 0x0101)}));
    EXPECT_TRUE(fake.interrupts.CallsOf(0x1A, 0x2B).empty());
    fake.interrupts.ClearCalls();
    EXPECT_TRUE(fake.interrupts.calls().empty());
}

TEST(RecordingInterrupts, BiosWhoseClockFailsSetsTheCarryAndKeepsItsClock) {
    FakePc fake;
    fake.interrupts.bios.fails = true;
    // Reading and setting the time, then reading and setting the date. Whole register sets are
    // compared, so a failing call may change nothing but the flags.
    for (const Registers& in : {MakeRegisters(0x0200), MakeRegisters(0x0300, 0x0102, 0x0300),
                                MakeRegisters(0x0400), MakeRegisters(0x0500, 0x2000, 0x0101)}) {
        Registers expected = in;
        expected.flags = platform::kCarryFlag;
        EXPECT_EQ(fake.pc().interrupts.Call(0x1A, in), expected);
    }
    // DOS still takes its own set; the BIOS keeps what it had.
    const Registers set = fake.pc().interrupts.Call(0x21, MakeRegisters(0x2B00, 2000, 0x0101));
    EXPECT_EQ(platform::LowByte(set.ax), 0x00);
    EXPECT_EQ(fake.interrupts.dos.year, 2000);
    // The BIOS model keeps a two-digit year beside its century, DOS the full year. Year 99 and
    // hour 23 show that neither failed set, to 01:02 or to 2000, got through.
    EXPECT_EQ(fake.interrupts.bios.year, 99);
    EXPECT_EQ(fake.interrupts.bios.hours, 23);
}

TEST(RecordingInterrupts, DosThatRefusesYearsAfter1999) {
    FakePc fake;
    fake.interrupts.dos.refusesYearsAfter1999 = true;
    auto& ints = fake.pc().interrupts;
    // AL is 0xFF for a refused date and 0 for one that was taken.
    EXPECT_EQ(platform::LowByte(ints.Call(0x21, MakeRegisters(0x2B00, 2000, 0x0101)).ax), 0xFF);
    EXPECT_EQ(fake.interrupts.dos.year, 1999);
    EXPECT_EQ(platform::LowByte(ints.Call(0x21, MakeRegisters(0x2B00, 1999, 0x0101)).ax), 0x00);
    EXPECT_EQ(fake.interrupts.dos.month, 1);
}

TEST(RecordingInterrupts, CurrentDriveIsTheFilesCurrentDrive) {
    FakePc fake;
    fake.files.SetCurrent('A', "\\");
    // Function 0x19 counts drives from 0 for A, so D gives 3. The answer comes from the files
    // fake, not from a setting of the interrupts.
    EXPECT_EQ(platform::LowByte(fake.pc().interrupts.Call(0x21, MakeRegisters(0x1900)).ax), 0);
    fake.files.SetCurrent('D', "\\");
    EXPECT_EQ(platform::LowByte(fake.pc().interrupts.Call(0x21, MakeRegisters(0x1900)).ax), 3);
}

TEST(RecordingInterrupts, HandlerAnswersItsVectorAndAhOnly) {
    FakePc fake;
    fake.interrupts.SetHandler(0x1A, 0x04, [](const Registers& in) {
        Registers out = in;
        out.cx = 0x1900;
        out.flags = platform::kCarryFlag;
        return out;
    });
    const Registers out = fake.pc().interrupts.Call(0x1A, MakeRegisters(0x0400));
    EXPECT_EQ(out.cx, 0x1900);
    EXPECT_EQ(out.flags, platform::kCarryFlag);
    EXPECT_EQ(fake.interrupts.calls().back().out, out);
    // Function 0x02 of the same vector has no handler, so it still reaches the clock model and
    // gives 23:59.
    EXPECT_EQ(fake.pc().interrupts.Call(0x1A, MakeRegisters(0x0200)).cx, 0x2359);
}

TEST(QueuedKeyboard, KeysArriveInOrderAfterTheirPolls) {
    FakePc fake;
    auto& keyboard = fake.pc().keyboard;
    fake.keyboard.PushCharacter('a');
    fake.keyboard.PushExtended(platform::scan::f1, 2);
    EXPECT_EQ(keyboard.Poll(), (platform::KeyPress{'a', 0}));
    EXPECT_FALSE(keyboard.Poll());  // poll 2: the F1 is due after polls 1 and 2
    EXPECT_EQ(keyboard.Poll(), (platform::KeyPress{0, platform::scan::f1}));
    EXPECT_FALSE(keyboard.Poll());
    // Polls that find no key count as well.
    EXPECT_EQ(fake.keyboard.polls(), 4);
}

TEST(QueuedKeyboard, FedKeysComeOneAtATimeOnlyWhenTheBufferIsEmpty) {
    FakePc fake;
    auto& keyboard = fake.pc().keyboard;
    std::vector<std::size_t> leftWhenFed;
    // The hook runs while the key it announces is still counted, hence 3, 2, 1 below and not 2, 1,
    // 0.
    fake.keyboard.onKeyFed = [&] { leftWhenFed.push_back(fake.keyboard.left()); };
    fake.keyboard.FeedCharacter('y').FeedExtended(platform::scan::f2).FeedEnter();
    // A reader that empties the buffer before it waits: no key is lost.
    std::vector<platform::KeyPress> taken;
    for (int read = 0; read < 3; ++read) {
        // This loop must end at its first poll: a fed key may not show up until the reader has
        // found the buffer empty.
        while (keyboard.Poll()) {
            ADD_FAILURE() << "a fed key was in the buffer before the reader waited";
        }
        for (;;) {
            if (auto key = keyboard.Poll()) {
                taken.push_back(*key);
                break;
            }
        }
    }
    EXPECT_EQ(taken, (std::vector<platform::KeyPress>{
                         {'y', 0}, {0, platform::scan::f2}, {platform::ascii::enter, 0}}));
    EXPECT_EQ(leftWhenFed, (std::vector<std::size_t>{3, 2, 1}));
    EXPECT_EQ(fake.keyboard.left(), 0u);
}

TEST(QueuedKeyboard, EndlessWaitForAKeyEndsTheTest) {
    FakePc fake;
    // No key is queued, so the exception is the only way out of the loop below.
    fake.keyboard.emptyPollLimit = 10;
    EXPECT_THROW(
        {
            while (!fake.pc().keyboard.Poll()) {
            }
        },
        KeyboardExhausted);
}

TEST(FakePc, ServicesShareOneGateThatDeliversTicks) {
    using namespace std::chrono_literals;
    FakePc fake;
    // 999 polls make 999 ms and the port read adds 1 us, so no second is full yet. The next poll
    // brings the clock to 1000.001 ms and the first tick falls due.
    fake.time.SetCost(platform::CallKind::keyboardPoll, 1ms);
    fake.time.SetCost(platform::CallKind::portAccess, 1us);
    int ticks = 0;
    fake.pc().StartTicks([&] { ++ticks; });
    for (int i = 0; i < 999; ++i) {
        fake.pc().keyboard.Poll();
    }
    EXPECT_EQ(ticks, 0);
    fake.pc().ports.In(0x71);
    EXPECT_EQ(ticks, 0);
    fake.pc().keyboard.Poll();
    EXPECT_EQ(ticks, 1);
    // Two more seconds have passed by the screen call, and both ticks are delivered, not merged
    // into one.
    fake.time.Advance(2s);
    fake.pc().screen.Print("x", false);
    EXPECT_EQ(ticks, 3);
}

TEST(FakeDevices, CommandsSpeakerPrinterEnvironmentMemory) {
    FakePc fake;
    auto& pc = fake.pc();
    fake.commands.result = 1;
    EXPECT_EQ(pc.commands.Run("Copy A B"), 1);
    // A handler takes over from the fixed result, which is still 1 here.
    fake.commands.handler = [](std::string_view) { return 0; };
    EXPECT_EQ(pc.commands.Run("Date"), 0);
    EXPECT_EQ(fake.commands.lines(), (std::vector<std::string>{"Copy A B", "Date"}));

    pc.speaker.Play(600, 1);
    EXPECT_EQ(fake.speaker.notes(), (std::vector<Note>{{600, 1}}));

    // A line sent before Open is refused and must leave no trace in lines() or output().
    EXPECT_FALSE(pc.printer.SendLine("closed"));
    EXPECT_TRUE(pc.printer.Open());
    EXPECT_TRUE(pc.printer.SendLine("line"));
    EXPECT_TRUE(pc.printer.Send("\f"));
    EXPECT_TRUE(pc.printer.Close());
    fake.printer.failing = true;
    EXPECT_FALSE(pc.printer.Open());
    EXPECT_EQ(fake.printer.lines(), (std::vector<std::string>{"line"}));
    // SendLine adds CR LF and Send adds nothing, so the form feed stands alone and is missing from
    // lines().
    EXPECT_EQ(fake.printer.output(), "line\r\n\f");

    fake.environment.Set("windir", "C:\\WINDOWS");
    fake.environment.SetTail(" /AQ");
    EXPECT_EQ(pc.environment.Get("windir"), "C:\\WINDOWS");
    EXPECT_FALSE(pc.environment.Get("WINDIR")) << "names are case-sensitive";
    EXPECT_EQ(pc.environment.CommandTail(), " /AQ");

    fake.memory.Set(platform::kModelByteAddress, 0xFC);
    // Segment 0xFFFF times 16 plus 0x000E is 0xFFFFE. Memory is keyed by that sum, so any segment
    // and offset pair that gives it reaches the same byte.
    EXPECT_EQ(pc.memory.ReadByte({0xFFFF, 0x000E}), 0xFC) << "the same linear address";
    pc.memory.WriteByte(platform::kWarmStartFlagAddress, 0x34);
    EXPECT_EQ(fake.memory.Get({0x0000, 0x0472}), 0x34);
    // Only the program's WriteByte is recorded; the test's own Set is not.
    EXPECT_EQ(fake.memory.writes().size(), 1u);
}

}  // namespace
}  // namespace horvil::testing
