#pragma once

// Paths of this build tree that tests and benchmarks need. They come from
// one source file of the test kit, so that no other compile command names
// the checkout's folder and every clone shares the compiler cache.
namespace testkit {

// The build tree's folder for temporary test folders and files.
const char* TestTmpRoot();
// The game program of this build.
const char* GameExecutable();
// The root of the source checkout.
const char* SourceDir();
// The link driver program (one cabinet's link on the frame-stepping harness).
const char* LinkDriver();

}  // namespace testkit
