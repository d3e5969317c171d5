/*
 * Pins down how Result and Status tell success from failure, hand out what they hold and change
 * state on assignment. Result keeps either a value or an error in a variant, while Status keeps
 * only an optional error, so an empty one means success.
 */
#include "platform/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/files.h"

namespace horvil::platform {
namespace {

TEST(Result, HoldsTheValueOrTheErrorAndSaysWhich) {
    const Result<int, FileError> value = 7;
    EXPECT_TRUE(value.ok());
    EXPECT_TRUE(static_cast<bool>(value));
    EXPECT_EQ(value.value(), 7);
    // Asking for the side that is not held throws from std::get instead of returning a default.
    EXPECT_THROW((void)value.error(), std::bad_variant_access);

    const Result<int, FileError> error = FileError::diskFull;
    EXPECT_FALSE(error.ok());
    EXPECT_FALSE(static_cast<bool>(error));
    EXPECT_EQ(error.error(), FileError::diskFull);
    EXPECT_THROW((void)error.value(), std::bad_variant_access);
}

TEST(Result, AValueAndAnErrorTextOfTheSameTextAreToldApart) {
    // ErrorText wraps its string in a type of its own; two plain strings would be refused by
    // Result's static_assert.
    const Result<std::string, ErrorText> value = std::string("C:\\Y2K");
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(value.value(), "C:\\Y2K");

    const Result<std::string, ErrorText> error = ErrorText("no such machine");
    ASSERT_FALSE(error.ok());
    EXPECT_EQ(error.error().text(), "no such machine");
}

TEST(Result, AValueThatCanOnlyMoveIsMovedInAndOut) {
    Result<std::unique_ptr<int>, ErrorText> made = std::make_unique<int>(42);
    ASSERT_TRUE(made.ok());
    *made.value() += 1;  // the value is reached in place
    // std::move picks the rvalue overload of value(), which lets the unique_ptr be moved out; the
    // const overload would offer only a pointer that cannot be copied.
    const std::unique_ptr<int> taken = std::move(made).value();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 43);
}

TEST(Result, ChangesFromValueToErrorWhenAssigned) {
    FileResult<std::string> line = std::string("head");
    ASSERT_TRUE(line.ok());
    // The bare error converts to a temporary Result, whose assignment destroys the string and
    // switches the variant to its error side.
    line = FileError::ioError;
    ASSERT_FALSE(line.ok());
    EXPECT_EQ(line.error(), FileError::ioError);
    line = std::string("tail");
    ASSERT_TRUE(line.ok());
    EXPECT_EQ(line.value(), "tail");
}

TEST(Status, IsSuccessUnlessMadeFromAnError) {
    const Status<ErrorText> success;
    EXPECT_TRUE(success.ok());
    EXPECT_TRUE(static_cast<bool>(success));

    const Status<ErrorText> failure = ErrorText("cannot write machine.toml");
    EXPECT_FALSE(failure.ok());
    EXPECT_FALSE(static_cast<bool>(failure));
    EXPECT_EQ(failure.error().text(), "cannot write machine.toml");

    FileStatus status;
    ASSERT_TRUE(status.ok());
    status = FileError::accessDenied;
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), FileError::accessDenied);
}

}  // namespace
}  // namespace horvil::platform
