#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Seed inputs of the fuzz targets, made with the tools/ writers in the real
// formats. make_seeds writes them to a folder for libFuzzer; the replay tests
// of an ordinary build feed them straight to the target's input function.

struct FuzzSeed {
    std::string name;  // file name in the seed folder
    std::vector<uint8_t> bytes;
};

// The seeds of the target named like its source file ("chunk_archive_fuzz").
// False, with a message on standard error, for a target without seeds.
bool FuzzMakeSeeds(const std::string& target, std::vector<FuzzSeed>* seeds);
