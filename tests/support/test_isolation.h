#pragma once

// Test programs may run all their tests in one process. Settings that tests
// change and that outlive a test are put back after every test, so that each
// test starts as it would in a process of its own.
namespace testkit {

// Registers the listener with GoogleTest; called by the test runners after
// InitGoogleTest.
void RestoreSharedSettingsAfterEachTest();

}  // namespace testkit
