#pragma once

#include <cstdint>
#include <string>

class ToolBankWriter;

// The sample resource banks of the data tree (fs/test/<name>.bnk): flat
// coloured quads with keyed curves in the 2D scene entries, a flat white
// texture as image, the sound banks' cue sheets, and empty banks (one entry
// of no kind) where the readers of a bank's data come later.

// Bank 162 "commonspr": the JVS error scene (entry 9; animations 0 to 8),
// its texture list (16) and image (22); the wipe scenes (13, 14; animations
// 0 to 2), their list (17) and image (23). Without textures the images are
// plain data entries (for tests without a graphics system).
bool ToolSampleBank162(ToolBankWriter* bank, bool textures);
// Bank 90 "advertise": the warning screen scene (entry 9), list (18) and
// image (22).
bool ToolSampleBank90(ToolBankWriter* bank, bool textures);
// Banks 466 "stage_common" and 320 "player_common": ABDA (entry 0) and
// ABRS (entry 1) blocks of two effects (320: twenty-six, the line effects 0
// to 6 being quads like effect 0, 7 the particle flare, 8 to 25 the
// fighters' effects with the three-part 22, 23 and 25, and effect 0 also
// the muzzle flash's nodes 100 and 200; 466: twenty-one, 4 to 20 quads like
// effect 0 for the gimmicks' hit effects 8 to 17 and the boss's explosions
// 19 and 20); 466 also a
// model (5) and its texture (11), which its category-50 virtual items name.
bool ToolSampleEffectBank(int32_t id, ToolBankWriter* bank, bool textures);
// Bank 474 "stage_ship": ABDA (entry 0) and ABRS (1) of twelve quad effects,
// with textures fifty box-figure model templates (entries 2 to 51), and box
// collision meshes at entries 237 to 242 (the stage models' shot colliders).
bool ToolSampleStageShipBank(ToolBankWriter* bank, bool textures);
// Bank <id> as the sample tree holds it.
bool ToolSampleBank(int32_t id, ToolBankWriter* bank, bool textures);

// Writes the power-on banks, banks 90, 313 and 474 under every file name they may load
// from (region and screen variants) into fsDir/test; the sound banks take
// their cue sheets from fsDir/snd/<name>.hsnd when present. Existing files
// are kept.
bool ToolMakeSampleBanks(const std::string& fsDir);
