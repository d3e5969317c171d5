/*
 * Drives CollectLogin with keys queued on a fake keyboard and checks the record and the screen.
 * The whole dialogue, up to the confirming Y, is queued before the call, which does not return
 * without it.
 */
#include "run/login_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/run_record_fill.h"
#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using testing::FakePc;
using testing::QueuedKeyboard;
namespace scan = platform::scan;

struct LoginFixture : ::testing::Test {
    LoginFixture() {
        fake.files.AddDirectory("C:\\Y2K");
        fake.files.SetCurrent('C', "\\Y2K");
        // The menu opened by F1 looks for the transient report in the work location, so these
        // places are set even though the form itself does not use them.
        run.locations.homeDrive = run.locations.workDrive = "C:";
        run.locations.homeDir = run.locations.workDir = "\\Y2K";
        run.locations.homeSep = run.locations.workSep = "\\";
        SetRunRecordLabels(run.record);
    }
    FakePc fake;
    horvil::Run run{fake.pc()};
    QueuedKeyboard& keys = fake.keyboard;
};

TEST_F(LoginFixture, FourValuesConfirmedWithYGoIntoTheRecord) {
    keys.FeedText("Springfield, East\r").FeedText("Ada \"the\" Byron\r").FeedText("555-0142\r");
    keys.FeedText("Front desk PC\r").FeedText("y");
    std::vector<std::string> rows;
    keys.onKeyFed = [&]() {
        // The form is read while it is still waiting for its last key.
        if (keys.left() == 1) {  // the Enter after "y", handed over just now
            for (int row = 7; row <= 13; ++row) {
                rows.push_back(fake.screen.RowBytes(row).substr(15, 62));
            }
        }
    };
    keys.FeedEnter();
    CollectLogin(run);
    EXPECT_EQ(run.record.Value(field::installationName), "Springfield, East");
    // The double quote is not taken.
    EXPECT_EQ(run.record.Value(field::contactName), "Ada the Byron");
    EXPECT_EQ(run.record.Value(field::phoneNumber), "555-0142");
    EXPECT_EQ(run.record.Value(field::machineIdentifier), "Front desk PC");
    EXPECT_EQ(run.login.operatorName, "Ada the Byron");
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_NE(rows[0].find("Login information for testing"), std::string::npos);
    // rows[2] is screen row 9, as the copy starts at row 7. The prompt has 22 characters and the
    // value 17, together 39.
    EXPECT_EQ(rows[2].substr(1, 39), "Name of Installation: Springfield, East");
    EXPECT_EQ(rows[3].substr(1, 31), "Name of operator: Ada the Byron");
    EXPECT_EQ(rows[6].substr(1, 27), "Is this correct? (Y or N) y");
}

TEST_F(LoginFixture, AnswerNRepeatsTheFormWithTheValuesKept) {
    keys.FeedText("Inst\rOp\r1\rPC\rn\r");
    // The second time: the values stand already; Enter keeps each.
    keys.FeedText("\r\r\r\rY\r");
    CollectLogin(run);
    EXPECT_EQ(run.record.Value(field::installationName), "Inst");
    EXPECT_EQ(run.record.Value(field::machineIdentifier), "PC");
    // No key left over shows that the form ran exactly twice.
    EXPECT_EQ(keys.left(), 0u);
}

TEST_F(LoginFixture, F1InAFieldOpensTheMenuAndTheFormComesBack) {
    // The "O" typed before F1 is kept. After the menu the form starts at its first field: Enter
    // keeps "Inst", and "p" completes "Op".
    keys.FeedText("Inst\rO").FeedExtended(scan::f1);
    keys.FeedEscape();  // leaves the menu
    keys.FeedText("\rp\rphone\rPC\rY\r");
    CollectLogin(run);
    EXPECT_EQ(run.record.Value(field::installationName), "Inst");
    EXPECT_EQ(run.record.Value(field::contactName), "Op");
    EXPECT_EQ(run.record.Value(field::phoneNumber), "phone");
    EXPECT_EQ(keys.left(), 0u);
}

}  // namespace
}  // namespace horvil
