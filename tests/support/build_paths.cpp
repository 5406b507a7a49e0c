/*
 * Returns the paths that the build passes in as compile-time macros; when one of the four is
 * undefined, compilation stops at the error directive.
 */
#include "tests/support/build_paths.h"

#if !defined(GAME_TEST_TMP_ROOT) || !defined(GAME_EXECUTABLE) || !defined(GAME_SOURCE_DIR) || !defined(LINK_DRIVER)
#error "the build must name the test folder, the game, the source root and the link driver"
#endif

namespace testkit {

const char* TestTmpRoot() { return GAME_TEST_TMP_ROOT; }
const char* GameExecutable() { return GAME_EXECUTABLE; }
const char* SourceDir() { return GAME_SOURCE_DIR; }
const char* LinkDriver() { return LINK_DRIVER; }

}  // namespace testkit
