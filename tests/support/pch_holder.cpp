// Holds the test programs' precompiled header (tests/CMakeLists.txt); it
// has no tests of its own.
