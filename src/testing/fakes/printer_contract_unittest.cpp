// The printer fake held to the simulated PC's LPT1: the same cases against
// FakePrinter and the machine's printer writing its file (and, switched to
// fail, against the machine's printer set to none).
#include <gtest/gtest.h>

#include <string>

#include "platform/printer.h"
#include "platform/sim/machine/lpt1_printer.h"
#include "testing/fakes/fake_gate.h"
#include "testing/fakes/fake_printer.h"
#include "testing/programs/host_folders.h"

namespace horvil::testing {
namespace {

class FakeSubject {
public:
    platform::Printer& printer() { return printer_; }
    // The fake keeps its output in memory; the machine's subject reads back the file its printer
    // wrote, so both are compared as one string.
    std::string Printed() const { return printer_.output(); }

private:
    FakeGate gate_;
    FakePrinter printer_{gate_.gate};
};

class MachineSubject {
public:
    platform::Printer& printer() { return printer_; }
    std::string Printed() const { return test_support::ReadWholeFile(File()); }

private:
    std::filesystem::path File() const { return folder_.path() / "lpt1.txt"; }

    // Declared before printer_, whose initializer calls File() and so needs the folder's path.
    // Members are destroyed in reverse order, so the printer is gone before its folder.
    test_support::TemporaryFolder folder_{"horvil-printer"};
    FakeGate gate_;
    sim::Lpt1Printer printer_{gate_.gate, sim::PrinterSetting{}, File()};
};

class FailingFakeSubject {
public:
    // Set before a case can make its first call, so that Open already fails.
    FailingFakeSubject() { printer_.failing = true; }
    platform::Printer& printer() { return printer_; }

private:
    FakeGate gate_;
    FakePrinter printer_{gate_.gate};
};

class NoMachinePrinterSubject {
public:
    platform::Printer& printer() { return printer_; }

private:
    FakeGate gate_;
    // The setting none stands for a machine without a printer; the path is given because the
    // constructor takes one.
    sim::Lpt1Printer printer_{gate_.gate, sim::PrinterSetting{sim::PrinterSetting::Kind::none, ""},
                              "unused"};
};

template <typename Subject>
class PrinterContract : public ::testing::Test {
protected:
    Subject subject;
};

using Printers = ::testing::Types<FakeSubject, MachineSubject>;
TYPED_TEST_SUITE(PrinterContract, Printers);

TYPED_TEST(PrinterContract, PrintsOnlyBetweenOpenAndCloseLinesEndingInCrLf) {
    auto& printer = this->subject.printer();
    EXPECT_FALSE(printer.SendLine("before")) << "nothing is printed before Open";
    EXPECT_FALSE(printer.Close()) << "a printer not open does not close";
    // ASSERT, because the sends below mean nothing on a printer that did not open.
    ASSERT_TRUE(printer.Open());
    EXPECT_TRUE(printer.SendLine("Line 1"));
    EXPECT_TRUE(printer.SendLine(""));
    EXPECT_TRUE(printer.Send("\f"));
    EXPECT_TRUE(printer.Close());
    EXPECT_FALSE(printer.Send("after")) << "nor after Close";
    // SendLine adds CR LF, so the empty line is a bare CR LF, while Send passes the form feed on
    // as it is. Neither "before" nor "after" may appear: a refused send leaves no text behind.
    EXPECT_EQ(this->subject.Printed(), "Line 1\r\n\r\n\f");
}

template <typename Subject>
class FailingPrinterContract : public ::testing::Test {
protected:
    Subject subject;
};

using FailingPrinters = ::testing::Types<FailingFakeSubject, NoMachinePrinterSubject>;
// A suite of its own, since these subjects offer no Printed() and a failure is their expected
// result.
TYPED_TEST_SUITE(FailingPrinterContract, FailingPrinters);

TYPED_TEST(FailingPrinterContract, EveryOperationFails) {
    auto& printer = this->subject.printer();
    // EXPECT and not ASSERT throughout, so the sends and Close are also tried after the failed
    // Open and have to report failure themselves.
    EXPECT_FALSE(printer.Open());
    EXPECT_FALSE(printer.SendLine("Line 1"));
    EXPECT_FALSE(printer.Send("\f"));
    EXPECT_FALSE(printer.Close());
}

}  // namespace
}  // namespace horvil::testing
