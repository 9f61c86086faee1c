#include "app/OutcomeText.h"

#include "app/ImageSet.h"

#include <gtest/gtest.h>

namespace marbek {
namespace {

DialogueResult Completed() {
    DialogueResult result;
    result.completed = true;
    return result;
}

DialogueResult Cancelled() {
    DialogueResult result;
    result.cancelled = true;
    return result;
}

// The status line after "Send ORBA", the same in the window and the page.
TEST(SendOutcomeText, SummaryForAnImageSwitchedForAHalfCancelledWhenStopped) {
    sMemory record;
    record.ByteCount = 4096;
    record.Crc16 = 0x1234;
    EXPECT_EQ(SendOutcomeText(Completed(), ENTRY_IMAGE2, record, 420),
              "Sent 4096 bytes in 420 ms, CRC16 0x1234");
    EXPECT_EQ(SendOutcomeText(Completed(), ENTRY_SWITCH1, record, 20), "Memory half switched");
    EXPECT_EQ(SendOutcomeText(Cancelled(), ENTRY_IMAGE1, record, 20), "Send cancelled");
    DialogueResult closeFailed = Completed();
    closeFailed.close = STATUS_CLOSE_FAILED;
    EXPECT_EQ(SendOutcomeText(closeFailed, ENTRY_IMAGE1, record, 20), FailureText(closeFailed));
}

TEST(DeviceOutcomeText, TestAndResetSayTheirOwnWordsWhenTheySucceed) {
    EXPECT_EQ(TestOutcomeText(Completed()), "Connection test ok");
    EXPECT_EQ(ResetOutcomeText(Completed()), "Box reset");
    EXPECT_EQ(TestOutcomeText(Cancelled()), "Connection test cancelled");
    EXPECT_EQ(ResetOutcomeText(Cancelled()), "Reset cancelled");
}

} // namespace
} // namespace marbek
