/*
 * Answers one keyboard poll from the queue: it counts the poll, hands over a fed key if the queue
 * is empty, runs the hook, then takes the front key or reports none, and throws when too many
 * polls have found the queue empty.
 */
#include "testing/fakes/queued_keyboard.h"

namespace horvil::testing {

std::optional<platform::KeyPress> QueuedKeyboard::DoPoll(platform::KeyRead read) {
    ++polls_;
    if (read == platform::KeyRead::awaited) {
        ++awaitedPolls_;
    }
    lastRead_ = read;
    if (queue_.empty() && !fed_.empty()) {
        Push(fed_.front(), 1);
        fed_.pop_front();
        if (onKeyFed) {
            onKeyFed();
        }
    }
    if (onPoll) {
        onPoll(polls_);
    }
    if (queue_.empty()) {
        // With a limit of 100000 the 100001st empty poll of that kind throws. A poll of the other
        // kind does not reset the count; a queued key resets both.
        const bool exhausted = read == platform::KeyRead::awaited
                                   ? ++emptyPolls_ > emptyPollLimit
                                   : ++emptyPolled_ > emptyPolledLimit;
        if (exhausted) {
            throw KeyboardExhausted();
        }
        return std::nullopt;
    }
    emptyPolls_ = 0;
    emptyPolled_ = 0;
    // Keys arrive in the order they came: a later key never overtakes one due after it.
    if (queue_.front().availableAtPoll >= polls_) {
        return std::nullopt;
    }
    const platform::KeyPress key = queue_.front().key;
    queue_.pop_front();
    return key;
}

}  // namespace horvil::testing
