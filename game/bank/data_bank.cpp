/*
 * Loads numbered data banks from chunk archives and hands out the objects made from their chunks.
 * Request and Release count a bank's users and queue a job when the count leaves or reaches zero;
 * Step then runs one job at a time on the shared g_Bank state, a load being spread over many
 * calls. A load goes through steps 0 to 4 (open, wait, parse, create entries, finish), and the
 * entry and model getters answer only once the last has accepted the bank. Create must run before
 * any request, while the name and variant tables build themselves on first use.
 */
#include "game/bank/data_bank.h"

#include <cstdio>
#include <cstring>

#include "framework/ko_chunk.h"
#include "framework/ko_file.h"
#include "framework/ko_file_device.h"
#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "game/machine/backup_mgr.h"
#include "game/bank/job_que.h"
#include "game/render/shader_flag_tbl.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_chunk.h"
#include "graphics/xg_light.h"
#include "graphics/xg_model.h"
#include "graphics/xg_morph.h"
#include "graphics/xg_object.h"
#include "graphics/xg_std_shader.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_texture_system.h"
#include "media/snd_manager.h"

namespace {

// Bank names in row order (the rows of the development test banks carry
// names of their own form).
const char* const kBankNames[DATA_BANK_COUNT] = {
    "DDM_boss",
    "DDM_ch2_zp04",
    "DDM_mission_zp01_0",
    "DDM_mission_zp01_7",
    "DDM_mission_zp01_9",
    "DDM_mission_zp02_0",
    "DDM_mission_zp02_6",
    "DDM_mission_zp02_7",
    "DDM_mission_zp02_9",
    "DDM_mission_zp03_0",
    "DDM_mission_zp03_5",
    "DDM_mission_zp03_7",
    "DDM_mission_zp03_9",
    "DDM_mission_zp04_0",
    "DDM_mission_zp04_6",
    "DDM_mission_zp04_7",
    "DDM_mission_zp04_9",
    "DDM_mission_zp05_0",
    "DDM_mission_zp05_7",
    "DDM_mission_zp05_9",
    "DDM_mission_zp06_0",
    "DDM_mission_zp06_5",
    "DDM_mission_zp06_6",
    "DDM_mission_zp06_7",
    "DDM_mission_zp06_9",
    "DDM_player_common",
    "DDM_stage_boss",
    "DDM_stage_common",
    "DDM_stage_desert",
    "DDM_stage_factory",
    "DDM_stage_hongkong",
    "DDM_stage_japan",
    "DDM_stage_ship",
    "DDM_stage_souko",
    "DDM_stage_subway",
    "ENG_mission_zp01_0",
    "ENG_mission_zp01_1",
    "ENG_mission_zp01_2",
    "ENG_mission_zp01_3",
    "ENG_mission_zp01_5",
    "ENG_mission_zp01_6",
    "ENG_mission_zp01_7",
    "ENG_mission_zp01_8",
    "ENG_mission_zp01_9",
    "ENG_mission_zp02_0",
    "ENG_mission_zp02_1",
    "ENG_mission_zp02_2",
    "ENG_mission_zp02_3",
    "ENG_mission_zp02_5",
    "ENG_mission_zp02_6",
    "ENG_mission_zp02_7",
    "ENG_mission_zp02_8",
    "ENG_mission_zp02_9",
    "ENG_mission_zp03_0",
    "ENG_mission_zp03_1",
    "ENG_mission_zp03_2",
    "ENG_mission_zp03_3",
    "ENG_mission_zp03_5",
    "ENG_mission_zp03_6",
    "ENG_mission_zp03_7",
    "ENG_mission_zp03_8",
    "ENG_mission_zp03_9",
    "ENG_mission_zp04_0",
    "ENG_mission_zp04_1",
    "ENG_mission_zp04_2",
    "ENG_mission_zp04_3",
    "ENG_mission_zp04_5",
    "ENG_mission_zp04_6",
    "ENG_mission_zp04_7",
    "ENG_mission_zp04_8",
    "ENG_mission_zp04_9",
    "ENG_mission_zp05_0",
    "ENG_mission_zp05_1",
    "ENG_mission_zp05_2",
    "ENG_mission_zp05_3",
    "ENG_mission_zp05_5",
    "ENG_mission_zp05_6",
    "ENG_mission_zp05_7",
    "ENG_mission_zp05_8",
    "ENG_mission_zp05_9",
    "ENG_mission_zp06_0",
    "ENG_mission_zp06_1",
    "ENG_mission_zp06_2",
    "ENG_mission_zp06_3",
    "ENG_mission_zp06_5",
    "ENG_mission_zp06_6",
    "ENG_mission_zp06_7",
    "ENG_mission_zp06_8",
    "ENG_mission_zp06_9",
    "test_dev_089",
    "advertise",
    "advertise_VGA",
    "advertisedemo",
    "advertisedemo_ENG",
    "advertisedemo_VGA",
    "advtutorial_spr",
    "alphabet_spr",
    "alphabet_spr_VGA",
    "battle_commonspr",
    "battle_commonspr_ENG",
    "battle_commonspr_VGA",
    "boss_a",
    "boss_b",
    "boss_c",
    "boss_com",
    "boss_effect",
    "ch2_zp01",
    "ch2_zp01a",
    "ch2_zp01a_morph",
    "ch2_zp01b",
    "ch2_zp01b_morph",
    "ch2_zp02",
    "ch2_zp02a",
    "ch2_zp02a_morph",
    "ch2_zp02b",
    "ch2_zp02b_morph",
    "ch2_zp03",
    "ch2_zp03_effect",
    "ch2_zp03a",
    "ch2_zp03a_morph",
    "ch2_zp03b",
    "ch2_zp03b_morph",
    "ch2_zp04",
    "ch2_zp04_effect",
    "ch2_zp04a",
    "ch2_zp04a_morph",
    "ch2_zp04b",
    "ch2_zp04b_morph",
    "ch2_zp05",
    "ch2_zp05a",
    "ch2_zp05a_morph",
    "ch2_zp05b",
    "ch2_zp05b_morph",
    "ch2_zp06",
    "ch2_zp06_effect",
    "ch2_zp06a",
    "ch2_zp06a_morph",
    "ch2_zp06b",
    "ch2_zp06b_morph",
    "ch2_zp07",
    "ch2_zp07a",
    "ch2_zp07a_morph",
    "ch2_zp07b",
    "ch2_zp08",
    "ch2_zp08a",
    "ch2_zp08a_morph",
    "ch2_zp08b",
    "ch2_zp08b_morph",
    "ch2_zp09",
    "ch2_zp09_effect",
    "ch2_zp09a",
    "ch2_zp09a_morph",
    "ch2_zp09b",
    "ch2_zp09b_morph",
    "ch2_zp12",
    "ch2_zp12_effect",
    "ch2_zp12a",
    "ch2_zp12a_morph",
    "ch2_zp12b",
    "ch2_zp12b_morph",
    "ch2_zpall",
    "common",
    "commonspr",
    "commonspr_ENG",
    "commonspr_VGA",
    "continue",
    "continue_VGA",
    "credit",
    "credit_VGA",
    "debug",
    "epilogue_zp01",
    "epilogue_zp01_ENG",
    "epilogue_zp01_VGA",
    "epilogue_zp02",
    "epilogue_zp02_ENG",
    "epilogue_zp02_VGA",
    "epilogue_zp03",
    "epilogue_zp03_ENG",
    "epilogue_zp03_VGA",
    "epilogue_zp04",
    "epilogue_zp04_ENG",
    "epilogue_zp04_VGA",
    "epilogue_zp05",
    "epilogue_zp05_ENG",
    "epilogue_zp05_VGA",
    "epilogue_zp06",
    "epilogue_zp06_ENG",
    "epilogue_zp06_VGA",
    "event00",
    "gameexplanation",
    "gameexplanation_ENG",
    "gameexplanation_VGA",
    "gameexplanation_morph",
    "gametutorial1",
    "gametutorial1_spr",
    "gametutorial1_spr_ENG",
    "gametutorial1_spr_VGA",
    "gametutorial2",
    "gametutorial2_spr",
    "gametutorial2_spr_ENG",
    "gametutorial2_spr_VGA",
    "ichidai_spr",
    "ichidai_spr_ENG",
    "ichidai_spr_VGA",
    "inline2",
    "mission00",
    "mission00_spr",
    "mission00_spr_ENG",
    "mission00_spr_VGA",
    "mission00_zp01",
    "mission00_zp02",
    "mission_commonspr",
    "mission_commonspr_VGA",
    "mission_desert_spr",
    "mission_desert_spr_ENG",
    "mission_desert_spr_VGA",
    "mission_hongkong_spr",
    "mission_hongkong_spr_ENG",
    "mission_hongkong_spr_VGA",
    "mission_japan_spr",
    "mission_japan_spr_ENG",
    "mission_japan_spr_VGA",
    "mission_mansion_spr",
    "mission_mansion_spr_ENG",
    "mission_mansion_spr_VGA",
    "mission_meat_spr",
    "mission_meat_spr_ENG",
    "mission_meat_spr_VGA",
    "mission_practice",
    "mission_ship_spr",
    "mission_ship_spr_ENG",
    "mission_ship_spr_VGA",
    "mission_storage_spr",
    "mission_storage_spr_ENG",
    "mission_storage_spr_VGA",
    "mission_subway_spr",
    "mission_subway_spr_ENG",
    "mission_subway_spr_VGA",
    "mission_zp01_0",
    "mission_zp01_1",
    "mission_zp01_2",
    "mission_zp01_3",
    "mission_zp01_5",
    "mission_zp01_6",
    "mission_zp01_7",
    "mission_zp01_8",
    "mission_zp01_9",
    "mission_zp02_0",
    "mission_zp02_1",
    "mission_zp02_2",
    "mission_zp02_3",
    "mission_zp02_4",
    "mission_zp02_5",
    "mission_zp02_6",
    "mission_zp02_7",
    "mission_zp02_8",
    "mission_zp02_9",
    "mission_zp03_0",
    "mission_zp03_1",
    "mission_zp03_2",
    "mission_zp03_3",
    "mission_zp03_5",
    "mission_zp03_6",
    "mission_zp03_7",
    "mission_zp03_8",
    "mission_zp03_9",
    "mission_zp04_0",
    "mission_zp04_1",
    "mission_zp04_2",
    "mission_zp04_3",
    "mission_zp04_5",
    "mission_zp04_6",
    "mission_zp04_7",
    "mission_zp04_8",
    "mission_zp04_9",
    "mission_zp05_0",
    "mission_zp05_1",
    "mission_zp05_2",
    "mission_zp05_3",
    "mission_zp05_5",
    "mission_zp05_6",
    "mission_zp05_7",
    "mission_zp05_8",
    "mission_zp05_9",
    "mission_zp06_0",
    "mission_zp06_1",
    "mission_zp06_2",
    "mission_zp06_3",
    "mission_zp06_5",
    "mission_zp06_6",
    "mission_zp06_7",
    "mission_zp06_8",
    "mission_zp06_9",
    "mission_zp07_1",
    "mission_zp07_3",
    "mission_zp07_5",
    "mission_zp07_8",
    "mission_zp07_9",
    "mission_zp08_1",
    "mission_zp08_3",
    "mission_zp08_5",
    "mission_zp08_8",
    "mission_zp08_9",
    "mission_zp09_1",
    "mission_zp09_3",
    "mission_zp09_5",
    "mission_zp09_8",
    "mission_zp09_9",
    "modeselect",
    "modeselect_ENG",
    "modeselect_VGA",
    "nameentry",
    "nameentry_VGA",
    "neterror",
    "neterror_ENG",
    "neterror_VGA",
    "obj_car",
    "outline",
    "outline_ENG",
    "outline_VGA",
    "player_common",
    "playerselect",
    "playerselect_ENG",
    "playerselect_VGA",
    "practice_spr",
    "practice_spr_ENG",
    "practice_spr_VGA",
    "practiceselect",
    "practiceselect_ENG",
    "practiceselect_VGA",
    "prologue_common",
    "prologue_common_ENG",
    "prologue_common_VGA",
    "prologue_zp01",
    "prologue_zp01_ENG",
    "prologue_zp01_VGA",
    "prologue_zp02",
    "prologue_zp02_ENG",
    "prologue_zp02_VGA",
    "prologue_zp03",
    "prologue_zp03_ENG",
    "prologue_zp03_VGA",
    "prologue_zp04",
    "prologue_zp04_ENG",
    "prologue_zp04_VGA",
    "prologue_zp05",
    "prologue_zp05_ENG",
    "prologue_zp05_VGA",
    "prologue_zp06",
    "prologue_zp06_ENG",
    "prologue_zp06_VGA",
    "ra_common",
    "ra_common_ENG",
    "ra_common_VGA",
    "ra_static",
    "ra_static_VGA",
    "ra_zp01l1",
    "ra_zp01l1_VGA",
    "ra_zp01l2",
    "ra_zp01l2_VGA",
    "ra_zp01r1",
    "ra_zp01r1_VGA",
    "ra_zp01r2",
    "ra_zp01r2_VGA",
    "ra_zp02l1",
    "ra_zp02l1_VGA",
    "ra_zp02l2",
    "ra_zp02l2_VGA",
    "ra_zp02r1",
    "ra_zp02r1_VGA",
    "ra_zp02r2",
    "ra_zp02r2_VGA",
    "ra_zp03l1",
    "ra_zp03l1_VGA",
    "ra_zp03l2",
    "ra_zp03l2_VGA",
    "ra_zp03r1",
    "ra_zp03r1_VGA",
    "ra_zp03r2",
    "ra_zp03r2_VGA",
    "ra_zp04l1",
    "ra_zp04l1_VGA",
    "ra_zp04l2",
    "ra_zp04l2_VGA",
    "ra_zp04r1",
    "ra_zp04r1_VGA",
    "ra_zp04r2",
    "ra_zp04r2_VGA",
    "ra_zp05l1",
    "ra_zp05l1_VGA",
    "ra_zp05l2",
    "ra_zp05l2_VGA",
    "ra_zp05r1",
    "ra_zp05r1_VGA",
    "ra_zp05r2",
    "ra_zp05r2_VGA",
    "ra_zp06l1",
    "ra_zp06l1_VGA",
    "ra_zp06l2",
    "ra_zp06l2_VGA",
    "ra_zp06r1",
    "ra_zp06r1_VGA",
    "ra_zp06r2",
    "ra_zp06r2_VGA",
    "ra_zp07l1",
    "ra_zp07l1_VGA",
    "ra_zp07l2",
    "ra_zp07l2_VGA",
    "ra_zp07r1",
    "ra_zp07r1_VGA",
    "ra_zp07r2",
    "ra_zp07r2_VGA",
    "ra_zp09l1",
    "ra_zp09l1_VGA",
    "ra_zp09l2",
    "ra_zp09l2_VGA",
    "ra_zp09r1",
    "ra_zp09r1_VGA",
    "ra_zp09r2",
    "ra_zp09r2_VGA",
    "ra_zp12l1",
    "ra_zp12l1_VGA",
    "ra_zp12l2",
    "ra_zp12l2_VGA",
    "ra_zp12r1",
    "ra_zp12r1_VGA",
    "ra_zp12r2",
    "ra_zp12r2_VGA",
    "ranking",
    "ranking_VGA",
    "result",
    "result_ENG",
    "result_VGA",
    "result_spr",
    "result_spr_VGA",
    "result_vs",
    "result_vs_VGA",
    "se2_common",
    "se2_desert",
    "se2_factory",
    "se2_goutei",
    "se2_hongkong",
    "se2_japan",
    "se2_select",
    "se2_select_ENG",
    "se2_ship",
    "se2_souko",
    "se2_subway",
    "se2_zp01",
    "se2_zp02",
    "se2_zp02_ENG",
    "se2_zp03",
    "se2_zp04",
    "se2_zp05",
    "se2_zp06",
    "se2_zp07",
    "se2_zp08",
    "se2_zp09",
    "se2_zp10",
    "serif3D",
    "staff",
    "staff_ENG",
    "staff_VGA",
    "stage03",
    "stage_boss",
    "stage_boss_effect",
    "stage_common",
    "stage_desert",
    "stage_desert_effect",
    "stage_factory",
    "stage_hongkong",
    "stage_hongkong_effect",
    "stage_japan",
    "stage_japan_effect",
    "stage_ship",
    "stage_souko",
    "stage_souko_morph",
    "stage_subway",
    "stage_subway_effect",
    "stage_subway_morph",
    "state_mission",
    "state_mission_ENG",
    "state_mission_VGA",
    "test_dev_483",
    "test_dev_484",
    "test_dev_485",
    "test_dev_486",
    "test_spr",
    "test_spr_ENG",
    "test_spr_VGA",
    "test_stage3",
    "test_dev_491",
};

// Rows of the name variant table, by name: {bank, English variant, VGA
// variant}, null where there is none.
struct VariantByName {
    // The name looked up in kBankNames; GetVariantId compares its row number with the id that was
    // asked for.
    const char* bank;
    const char* english;
    const char* vga;
};

// A bank may have two rows that complete each other: "practice_spr" has its English variant in one
// and its VGA variant in another. GetVariantId goes through all the rows and skips missing
// variants, so both count. A name that is not in kBankNames becomes -1 in BuildTables and acts as
// no variant.
const VariantByName kVariantRows[] = {
    {"mission_zp01_0", "ENG_mission_zp01_0", nullptr},
    {"mission_zp01_1", "ENG_mission_zp01_1", nullptr},
    {"mission_zp01_2", "ENG_mission_zp01_2", nullptr},
    {"mission_zp01_3", "ENG_mission_zp01_3", nullptr},
    {"mission_zp01_5", "ENG_mission_zp01_5", nullptr},
    {"mission_zp01_6", "ENG_mission_zp01_6", nullptr},
    {"mission_zp01_7", "ENG_mission_zp01_7", nullptr},
    {"mission_zp01_8", "ENG_mission_zp01_8", nullptr},
    {"mission_zp01_9", "ENG_mission_zp01_9", nullptr},
    {"mission_zp02_0", "ENG_mission_zp02_0", nullptr},
    {"mission_zp02_1", "ENG_mission_zp02_1", nullptr},
    {"mission_zp02_2", "ENG_mission_zp02_2", nullptr},
    {"mission_zp02_3", "ENG_mission_zp02_3", nullptr},
    {"mission_zp02_5", "ENG_mission_zp02_5", nullptr},
    {"mission_zp02_6", "ENG_mission_zp02_6", nullptr},
    {"mission_zp02_7", "ENG_mission_zp02_7", nullptr},
    {"mission_zp02_8", "ENG_mission_zp02_8", nullptr},
    {"mission_zp02_9", "ENG_mission_zp02_9", nullptr},
    {"mission_zp03_0", "ENG_mission_zp03_0", nullptr},
    {"mission_zp03_1", "ENG_mission_zp03_1", nullptr},
    {"mission_zp03_2", "ENG_mission_zp03_2", nullptr},
    {"mission_zp03_3", "ENG_mission_zp03_3", nullptr},
    {"mission_zp03_5", "ENG_mission_zp03_5", nullptr},
    {"mission_zp03_6", "ENG_mission_zp03_6", nullptr},
    {"mission_zp03_7", "ENG_mission_zp03_7", nullptr},
    {"mission_zp03_8", "ENG_mission_zp03_8", nullptr},
    {"mission_zp03_9", "ENG_mission_zp03_9", nullptr},
    {"mission_zp04_0", "ENG_mission_zp04_0", nullptr},
    {"mission_zp04_1", "ENG_mission_zp04_1", nullptr},
    {"mission_zp04_2", "ENG_mission_zp04_2", nullptr},
    {"mission_zp04_3", "ENG_mission_zp04_3", nullptr},
    {"mission_zp04_5", "ENG_mission_zp04_5", nullptr},
    {"mission_zp04_6", "ENG_mission_zp04_6", nullptr},
    {"mission_zp04_7", "ENG_mission_zp04_7", nullptr},
    {"mission_zp04_8", "ENG_mission_zp04_8", nullptr},
    {"mission_zp04_9", "ENG_mission_zp04_9", nullptr},
    {"mission_zp05_0", "ENG_mission_zp05_0", nullptr},
    {"mission_zp05_1", "ENG_mission_zp05_1", nullptr},
    {"mission_zp05_2", "ENG_mission_zp05_2", nullptr},
    {"mission_zp05_3", "ENG_mission_zp05_3", nullptr},
    {"mission_zp05_5", "ENG_mission_zp05_5", nullptr},
    {"mission_zp05_6", "ENG_mission_zp05_6", nullptr},
    {"mission_zp05_7", "ENG_mission_zp05_7", nullptr},
    {"mission_zp05_8", "ENG_mission_zp05_8", nullptr},
    {"mission_zp05_9", "ENG_mission_zp05_9", nullptr},
    {"mission_zp06_0", "ENG_mission_zp06_0", nullptr},
    {"mission_zp06_1", "ENG_mission_zp06_1", nullptr},
    {"mission_zp06_2", "ENG_mission_zp06_2", nullptr},
    {"mission_zp06_3", "ENG_mission_zp06_3", nullptr},
    {"mission_zp06_5", "ENG_mission_zp06_5", nullptr},
    {"mission_zp06_6", "ENG_mission_zp06_6", nullptr},
    {"mission_zp06_7", "ENG_mission_zp06_7", nullptr},
    {"mission_zp06_8", "ENG_mission_zp06_8", nullptr},
    {"mission_zp06_9", "ENG_mission_zp06_9", nullptr},
    {"practice_spr", "practice_spr_ENG", nullptr},
    {"mission00_spr", "mission00_spr_ENG", nullptr},
    {"gameexplanation", "gameexplanation_ENG", "gameexplanation_VGA"},
    {"outline", "outline_ENG", "outline_VGA"},
    {"practiceselect", "practiceselect_ENG", "practiceselect_VGA"},
    {"playerselect", "playerselect_ENG", "playerselect_VGA"},
    {"modeselect_ENG", "modeselect_ENG", "modeselect_VGA"},
    {"continue", "continue", "continue_VGA"},
    {"mission_storage_spr", "mission_storage_spr_ENG", "mission_storage_spr_VGA"},
    {"mission_japan_spr", "mission_japan_spr_ENG", "mission_japan_spr_VGA"},
    {"mission_hongkong_spr", "mission_hongkong_spr_ENG", "mission_hongkong_spr_VGA"},
    {"mission_desert_spr", "mission_desert_spr_ENG", "mission_desert_spr_VGA"},
    {"mission_subway_spr", "mission_subway_spr_ENG", "mission_subway_spr_VGA"},
    {"mission_ship_spr", "mission_ship_spr_ENG", "mission_ship_spr_VGA"},
    {"mission_meat_spr", "mission_meat_spr_ENG", "mission_meat_spr_VGA"},
    {"mission_mansion_spr", "mission_mansion_spr_ENG", "mission_mansion_spr_VGA"},
    {"gametutorial1_spr", "gametutorial1_spr_ENG", "gametutorial1_spr_VGA"},
    {"gametutorial2_spr", "gametutorial2_spr_ENG", "gametutorial2_spr_VGA"},
    {"neterror", "neterror_ENG", "neterror_VGA"},
    {"ichidai_spr", "ichidai_spr_ENG", "ichidai_spr_VGA"},
    {"alphabet_spr", "alphabet_spr", "alphabet_spr_VGA"},
    {"prologue_common", "prologue_common_ENG", nullptr},
    {"prologue_zp01", "prologue_zp01_ENG", nullptr},
    {"prologue_zp02", "prologue_zp02_ENG", nullptr},
    {"prologue_zp03", "prologue_zp03_ENG", nullptr},
    {"prologue_zp04", "prologue_zp04_ENG", nullptr},
    {"prologue_zp05", "prologue_zp05_ENG", nullptr},
    {"prologue_zp06", "prologue_zp06_ENG", nullptr},
    {"epilogue_zp01", "epilogue_zp01_ENG", nullptr},
    {"epilogue_zp02", "epilogue_zp02_ENG", nullptr},
    {"epilogue_zp03", "epilogue_zp03_ENG", nullptr},
    {"epilogue_zp04", "epilogue_zp04_ENG", nullptr},
    {"epilogue_zp05", "epilogue_zp05_ENG", nullptr},
    {"epilogue_zp06", "epilogue_zp06_ENG", nullptr},
    {"result", "result_ENG", "result_VGA"},
    {"result_vs", nullptr, "result_vs_VGA"},
    {"state_mission", "state_mission_ENG", "state_mission_VGA"},
    {"battle_commonspr", "battle_commonspr_ENG", "battle_commonspr_VGA"},
    {"staff", "staff_ENG", "staff_VGA"},
    {"ra_static", nullptr, "ra_static_VGA"},
    {"ra_common", "ra_common_ENG", "ra_common_VGA"},
    {"ra_zp01l1", nullptr, "ra_zp01l1_VGA"},
    {"ra_zp01l2", nullptr, "ra_zp01l2_VGA"},
    {"ra_zp01r1", nullptr, "ra_zp01r1_VGA"},
    {"ra_zp01r2", nullptr, "ra_zp01r2_VGA"},
    {"ra_zp02l1", nullptr, "ra_zp02l1_VGA"},
    {"ra_zp02l2", nullptr, "ra_zp02l2_VGA"},
    {"ra_zp02r1", nullptr, "ra_zp02r1_VGA"},
    {"ra_zp02r2", nullptr, "ra_zp02r2_VGA"},
    {"ra_zp03l1", nullptr, "ra_zp03l1_VGA"},
    {"ra_zp03l2", nullptr, "ra_zp03l2_VGA"},
    {"ra_zp03r1", nullptr, "ra_zp03r1_VGA"},
    {"ra_zp03r2", nullptr, "ra_zp03r2_VGA"},
    {"ra_zp04l1", nullptr, "ra_zp04l1_VGA"},
    {"ra_zp04l2", nullptr, "ra_zp04l2_VGA"},
    {"ra_zp04r1", nullptr, "ra_zp04r1_VGA"},
    {"ra_zp04r2", nullptr, "ra_zp04r2_VGA"},
    {"ra_zp05l1", nullptr, "ra_zp05l1_VGA"},
    {"ra_zp05l2", nullptr, "ra_zp05l2_VGA"},
    {"ra_zp05r1", nullptr, "ra_zp05r1_VGA"},
    {"ra_zp05r2", nullptr, "ra_zp05r2_VGA"},
    {"ra_zp06l1", nullptr, "ra_zp06l1_VGA"},
    {"ra_zp06l2", nullptr, "ra_zp06l2_VGA"},
    {"ra_zp06r1", nullptr, "ra_zp06r1_VGA"},
    {"ra_zp06r2", nullptr, "ra_zp06r2_VGA"},
    {"ra_zp07l1", nullptr, "ra_zp07l1_VGA"},
    {"ra_zp07l2", nullptr, "ra_zp07l2_VGA"},
    {"ra_zp07r1", nullptr, "ra_zp07r1_VGA"},
    {"ra_zp07r2", nullptr, "ra_zp07r2_VGA"},
    {"ra_zp09l1", nullptr, "ra_zp09l1_VGA"},
    {"ra_zp09l2", nullptr, "ra_zp09l2_VGA"},
    {"ra_zp09r1", nullptr, "ra_zp09r1_VGA"},
    {"ra_zp09r2", nullptr, "ra_zp09r2_VGA"},
    {"advertise", nullptr, "advertise_VGA"},
    {"advertisedemo", "advertisedemo_ENG", "advertisedemo_VGA"},
    {"se2_zp02", "se2_zp02_ENG", nullptr},
    {"se2_select", "se2_select_ENG", nullptr},
    {"commonspr", "commonspr_ENG", "commonspr_VGA"},
    {"test_spr", "test_spr_ENG", "test_spr_VGA"},
    {"credit", nullptr, "credit_VGA"},
    {"mission00_spr", nullptr, "mission00_spr_VGA"},
    {"practice_spr", nullptr, "practice_spr_VGA"},
    {"mission_commonspr", nullptr, "mission_commonspr_VGA"},
    {"battle_commonspr", nullptr, "battle_commonspr_VGA"},
};
constexpr int32_t kVariantRowCount = static_cast<int32_t>(sizeof kVariantRows / sizeof kVariantRows[0]);

// The index is the entry type (DBE_*), so the order must stay in step with those constants. Place
// 0 is null because type 0 means an unknown tag; loops over the tags start at 1.
constexpr const char* kEntryTags[DATA_BANK_ENTRY_TYPES + 1] = {
    nullptr, "HMDL", "HMOT", "HMAT", "HTEX", "HTSF", "HCCL", "HBCL", "HCAM", "HLIT", "ABDA", "ABRS", "HCSA",
    "HCSC",  "HNFN", "HMMT", "HMRT", "HTTB", "HSND", "HDDM", "CCDB", "MCDB", "LSCB", "CSDB", "SKDB",
};

// One bank's contents and its users. The contents belong to the load and free jobs, while refCount
// is moved by Request and Release, so the two can disagree for a while: a bank can be loaded with
// no users left, or wanted and not loaded yet.
struct BankRecord {
    // The length of entries, counted over all the chunk lists of the archive. DestroyContents
    // walks by it, so it must be 0 whenever the array could not be allocated.
    int32_t entryCount;
    SDataBankEntry* entries;
    // Counted up while step 3 makes the entries, before step 4 allocates models; in between it can
    // be above zero with models still null.
    int32_t modelCount;
    SDataBankModel* models;
    // Goes from free to loading to loaded, then through freeing back to free. A load that fails
    // goes from loading straight back to free.
    int32_t state;
    // The users asking for the bank. Loading and freeing leave it alone, so a bank that was
    // refused or freed by force can still have users counted.
    int32_t refCount;
    // Set once by Create from the bank's row in g_Info; null means that models are built with
    // whatever table is current.
    const XgShaderFlagPair* flagTbl;
    bool refused;  // the last load of the bank was refused (its file unreadable or malformed)
    // The refusal last told: the file's size and fingerprint (ReadPrint).
    bool told;
    // Compared together with toldPrint; -1 stands for a file that could not be read, so a file
    // missing twice in a row is also told once.
    int64_t toldSize;
    uint32_t toldPrint;
};

// The current bank job and its loading context.
struct Manager {
    BankRecord banks[DATA_BANK_COUNT] = {};
    // The job in progress, taken over by Step when it starts; op and argument stay fixed until
    // step is -1 again.
    int32_t op = 0;
    int32_t argument = 0;
    // -1 means idle, and only then does Step accept a new job. A path that ends a job must set it
    // back, or every later job would be ignored in favour of the old one.
    int32_t step = -1;
    // Owned here from step 0 until the load ends. Its buffer holds the archive, so it must outlive
    // the creation of the entries.
    KoFile* file = nullptr;
    int32_t row = 0;
    int32_t modelFlag = 0;
    // Points into the buffer of file or into image; not owned, and cleared when the file goes.
    void* archive = nullptr;
    // The place reached in step 3, kept between calls: the list, the chunk inside that list, and
    // entryIndex, which runs on across all lists.
    uint32_t listCount = 0;
    uint32_t chunksInList = 0;
    uint32_t list = 0;
    uint32_t chunkIndex = 0;
    int32_t entryIndex = 0;
    // The texture that the current list's tables refer to, null while none has been met, and the
    // entry index of the list's first chunk.
    XgTexture* listTexture = nullptr;
    int32_t listFirst = 0;
    bool freeingAll = false;
    bool entryRefused = false;  // an entry's data was refused before a handle was made
    char refusal[160] = {};     // why, when more is known than "could not be made"
    // A private copy made by LoadFromMemory, set only while that call runs. TellRefusal also takes
    // it as the sign that the load does not come from a file.
    void* image = nullptr;      // a bank image loaded from memory (no file)
    size_t imageSize = 0;
    int64_t readSize = -1;  // the file as read: its size (-1 unreadable) and fingerprint
    uint32_t readPrint = 0;
};

Manager* g_Bank = nullptr;
SDataBankInfo g_Info[DATA_BANK_COUNT];
// The rows of kVariantRows as bank numbers: bank, English variant, VGA variant, with -1 for none.
int16_t g_Variants[kVariantRowCount][3];
bool g_TablesBuilt = false;
bool g_BadIdReported = false;

bool InRange(int32_t id) { return id >= 0 && id < DATA_BANK_COUNT; }

// The length test comes first because n - m would wrap round for a text shorter than the suffix.
bool EndsWith(const char* text, const char* suffix) {
    const size_t n = std::strlen(text);
    const size_t m = std::strlen(suffix);
    return n >= m && std::strcmp(text + n - m, suffix) == 0;
}

// Fills g_Info and g_Variants once. Getters that need only these tables call it themselves, so
// names, groups and variants can be asked for before Create and after Destroy. FindByName reads
// kBankNames directly and must not call back here, since g_TablesBuilt is set only at the end.
void BuildTables() {
    if (g_TablesBuilt) return;
    // Row numbers of kBankNames, for example 193 "gametutorial1" and 467 "stage_desert". They are
    // positions and not names, so a name inserted or removed above them would give the flag table
    // to other banks.
    static const int16_t kFlagTable1[] = {193, 197, 463, 464, 467, 469, 470, 472, 475, 477};
    for (int32_t i = 0; i < DATA_BANK_COUNT; ++i) {
        SDataBankInfo& info = g_Info[i];
        info.name = kBankNames[i];
        // Also by row: 167 is "credit", 161 and 162 are "common" and "commonspr". ResetRefCounts
        // can spare group 0, and BANK_JOB_FREE_GROUP frees by this number.
        info.group = i == 167 ? 0 : (i == 161 || i == 162) ? 1 : 2;
        info.shaderFlagTblId = 0;
        for (int16_t row : kFlagTable1) {
            if (row == i) info.shaderFlagTblId = 1;
        }
        // Banks whose name ends in "_morph" get 0, the others 1; Request packs it into the load
        // job, and it reaches the XgModel constructor from there. "stage_souko_morph" gives 0 and
        // "stage_souko" gives 1.
        info.modelFlag = EndsWith(info.name, "_morph") ? 0 : 1;
    }
    for (int32_t r = 0; r < kVariantRowCount; ++r) {
        const VariantByName& row = kVariantRows[r];
        g_Variants[r][0] = static_cast<int16_t>(CDataBank::FindByName(row.bank));
        g_Variants[r][1] = static_cast<int16_t>(row.english ? CDataBank::FindByName(row.english) : -1);
        g_Variants[r][2] = static_cast<int16_t>(row.vga ? CDataBank::FindByName(row.vga) : -1);
    }
    g_TablesBuilt = true;
}

// True means that the caller must stop. Only the first bad id of the process is printed, so a
// caller that repeats its mistake every frame does not flood the output; the later ones are
// refused in silence.
bool RefuseId(int32_t id, const char* what) {
    if (InRange(id)) return false;
    if (!g_BadIdReported) {
        g_BadIdReported = true;
        KoPrintError("[CDataBank] %s of bank %d refused: ids are 0 to %d\n", what, id, DATA_BANK_COUNT - 1);
    }
    return true;
}

// Handles the object manager lists are released to it (it deletes them at a
// later frame end); one that never reached a manager is deleted here.
void DestroyHandle(XgHandle* handle) {
    // A handle in any other list state is left alone: it is already on its way out through the
    // manager, and deleting it here as well would free it twice.
    if (!handle) return;
    if (handle->GetListState() == XgHandle::kActive)
        handle->Release();
    else if (handle->GetListState() == XgHandle::kNotListed)
        delete handle;
}

// Empties a bank in any state of completion, whether fully loaded, stopped halfway or never
// filled. Afterwards both arrays are null and both counts 0, so a second call does nothing.
void DestroyContents(BankRecord& bank) {
    // Model objects go before the entries because they were built from the bank's model and
    // texture table entries. The test of bank.models covers a load that stops after step 3 has
    // counted models but before step 4 has made the array.
    for (int32_t i = bank.modelCount - 1; i >= 0 && bank.models; --i) {
        DestroyHandle(bank.models[i].object);
        bank.models[i] = SDataBankModel{nullptr, -1, -1};
    }
    if (bank.models) KoHeapFree(bank.models, 0);
    bank.models = nullptr;
    for (int32_t i = bank.entryCount - 1; i >= 0 && bank.entries; --i) {
        SDataBankEntry& entry = bank.entries[i];
        // Type 0 marks a chunk with an unknown tag, for which no object was made.
        if (entry.type >= 1 && entry.type <= DATA_BANK_ENTRY_TYPES) DestroyHandle(entry.object);
        entry.object = nullptr;
        entry.type = 0;
    }
    if (bank.entries) KoHeapFree(bank.entries, 0);
    bank.entries = nullptr;
    bank.entryCount = 0;
    bank.modelCount = 0;
}

// Frees a loaded bank whatever its refCount is, and leaves that count as it stands; the callers
// decide whether users matter. A bank that is free or still loading is skipped.
void FreeBank(int32_t id) {
    BankRecord& bank = g_Bank->banks[id];
    if (bank.state != DATA_BANK_LOADED) return;
    KoPrintDebug("free : (%d)%s", bank.refCount, g_Info[id].name);
    // Set before the contents go, so that IsReady is already false while handles are being
    // destroyed.
    bank.state = DATA_BANK_FREEING;
    DestroyContents(bank);
    bank.state = DATA_BANK_FREE;
}

// FNV-1a over the size and the first and last 64 KiB of a file as read,
// before relocation writes into it: enough to tell one cut or corrupt file
// from another without reading a large bank twice.
uint32_t ReadPrint(const void* data, int64_t size) {
    constexpr int64_t kSpan = 0x10000;
    uint32_t hash = 2166136261u ^ static_cast<uint32_t>(size);
    const auto mix = [&hash](const uint8_t* p, int64_t n) {
        for (int64_t i = 0; i < n; ++i) hash = (hash ^ p[i]) * 16777619u;
    };
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Up to 128 KiB the two spans would meet or overlap, so the whole file is hashed once. A file
    // of 200000 bytes is hashed over bytes 0 to 65535 and 134464 to 199999; a change between them
    // goes unnoticed unless the size changes too.
    if (size <= 2 * kSpan) {
        mix(bytes, size);
    } else {
        mix(bytes, kSpan);
        mix(bytes + size - kSpan, kSpan);
    }
    return hash;
}

// A refused file is told once: a bank asked for again (the warning
// screen's bank by the attract, an attract scene's bank in every cycle)
// reads the same file, and the same message each time would bury the one
// that matters. Another file for the bank is told again, and so is an image
// from memory (a tool checks one image at a time). False: say nothing.
bool TellRefusal() {
    Manager& m = *g_Bank;
    if (m.image) return true;
    BankRecord& bank = m.banks[m.row];
    // All three must agree. Since told is cleared by a successful load, a file that goes bad again
    // later is reported again even if it is the same bad file as before.
    if (bank.told && bank.toldSize == m.readSize && bank.toldPrint == m.readPrint) {
        KoPrintDebug("bank %d: its file is refused again, as told before", m.row);
        return false;
    }
    bank.told = true;
    bank.toldSize = m.readSize;
    bank.toldPrint = m.readPrint;
    return true;
}

// Ends the current load with nothing kept: the bank goes back to state 0.
int32_t AbortLoad() {
    BankRecord& bank = g_Bank->banks[g_Bank->row];
    // Comes first, as it needs the record's counts. It works at any point of the load because
    // LoadParse sets the entries to null before anything is made.
    DestroyContents(bank);
    bank.state = DATA_BANK_FREE;
    // Lets IsRefused tell a waiting user that the bank will not come; step 0 of the next load
    // clears it.
    bank.refused = true;
    // The archive lies in this file's buffer, so both pointers are cleared together. For an image
    // from memory the file is null and the delete does nothing; LoadFromMemory frees the image
    // itself.
    delete g_Bank->file;
    g_Bank->file = nullptr;
    g_Bank->archive = nullptr;
    g_Bank->step = -1;
    // 1 ends the job like a finished load does; the difference shows in the bank's state and its
    // refused mark, not in the result.
    return 1;
}

// Makes the handle for one chunk, choosing the class by entry type. Null has two meanings: with
// entryRefused set the data was bad and the whole bank will be refused in LoadFinish; without it
// the type is simply made later. Types without a case of their own keep the raw chunk in a
// CBankData.
XgHandle* MakeObject(int32_t row, int32_t modelFlag, int32_t type, const void* chunk, size_t chunkSize) {
    const uint32_t header = KoChunkGetHeaderSize(chunk);
    const uint8_t* data = static_cast<const uint8_t*>(chunk) + header;
    const size_t dataSize = KoChunkGetDataSize(chunk);
    // Model and motion handles walk their copy of an NL file to its end
    // chunk; a file that does not end inside the chunk is refused here.
    const bool nlFile =
        type == DBE_HMDL || type == DBE_HMOT || type == DBE_HMAT || type == DBE_HMMT || type == DBE_HMRT;
    // The handle copies an "NLIF" block up to its end chunk, anything else
    // by its header's sizes; only the first is an NL file.
    if (nlFile && (dataSize < 4 || std::memcmp(data, "NLIF", 4) != 0 || xgFindNlChunkSize(data, dataSize) == 0)) {
        // Only noted here: the load goes on through the remaining chunks and LoadFinish refuses
        // the bank as a whole, so there is one place that cleans up and reports.
        g_Bank->entryRefused = true;
        return nullptr;
    }
    switch (type) {
        case DBE_HMDL: {
            // The bank's flag table decides which shader programs the model
            // prepares; the default one is current again afterwards.
            const XgShaderFlagPair* table = g_Bank->banks[row].flagTbl;
            // The table is global state read while the model is built, so it must be set just
            // before the constructor and put back just after; otherwise the next bank's models
            // would prepare this bank's shader programs.
            if (table) xgSetShaderFlagTable(table);
            XgModel* model = new XgModel(data, modelFlag, dataSize);
            if (table) xgSetShaderFlagTable(GetDefaultShaderFlagTbl());
            return model;
        }
        case DBE_HMOT:
        case DBE_HMAT:
            return new XgMotion(data, dataSize);
        case DBE_HMMT:
            return new XgMorphMotion(data, dataSize);
        case DBE_HMRT:
            return new XgMorphTarget(data, dataSize);
        case DBE_HTEX:
        case DBE_HTSF:
        case DBE_HDDM:
            return new XgTexture(data, dataSize);
        case DBE_HCAM:
            return new XgCameraMotion(data, dataSize);
        case DBE_HLIT:
            return new XgLightMotion(data, dataSize);
        case DBE_HTTB:
            return nullptr;  // made by the list's texture pass
        default:
            // Gets the whole chunk with its header, unlike the cases above, because
            // CBankData::GetData and GetDataSize read the header again to find the payload.
            return new CBankData(chunk, chunkSize);
    }
}

// Step 2: check the file, relocate it and size the entry array.
int32_t LoadParse() {
    Manager& m = *g_Bank;
    // The low 16 bits carry the row and the top two bits the model flag, as Request packs them.
    m.row = m.argument & 0xFFFF;
    m.modelFlag = (m.argument & 0xC0000000) != 0 ? 1 : 0;
    BankRecord& bank = m.banks[m.row];
    const char* fileName = CDataBank::GetFileName(m.row);
    // Without a file the load comes from LoadFromMemory, and the image takes the place of the
    // file's buffer.
    void* buffer = m.file ? m.file->GetBuffer() : m.image;
    const int64_t size = m.file ? m.file->GetSize() : static_cast<int64_t>(m.imageSize);
    // An empty file counts as unreadable, so the archive check below gets at least one byte.
    const bool readable = !(m.file && m.file->IsError()) && buffer && size > 0;
    m.readSize = readable ? size : -1;
    // Must be taken before KoChunkArchiveRelocate, which writes into the buffer: a fingerprint
    // taken later would describe the changed bytes and not the file.
    m.readPrint = readable ? ReadPrint(buffer, size) : 0;
    if (!readable) {
        if (TellRefusal())
            KoPrintError("[CDataBank] bank file \"%s.bnk\" of bank %d could not be read\n", fileName, m.row);
        return AbortLoad();
    }
    // The archive's complaint is part of the refusal: told with it, once.
    char why[256];
    // The check runs first, and the || keeps relocation away from an archive that failed it, since
    // relocation follows the offsets the archive holds.
    if (!KoChunkArchiveCheckWhy(buffer, static_cast<size_t>(size), why, sizeof why) ||
        !KoChunkArchiveRelocate(buffer, nullptr)) {
        if (TellRefusal()) {
            if (why[0] != '\0') KoPrintError("%s", why);
            KoPrintError("[CDataBank] bank file \"%s.bnk\" of bank %d is not a well-formed chunk archive; refused\n",
                         fileName, m.row);
        }
        return AbortLoad();
    }
    m.archive = buffer;
    m.listCount = KoChunkArchiveGetListCount(buffer);
    const uint64_t total = KoChunkArchiveGetTotalChunkCount(buffer);
    // 32767 chunks are accepted, with 32766 as the highest index; NewModelTemplate casts these
    // indices to int16_t, where -1 is kept for none.
    if (total > 0x7FFF) {
        // Model records keep entry indices in 16 bits.
        if (TellRefusal())
            KoPrintError("[CDataBank] bank file \"%s.bnk\" holds %llu chunks; refused\n", fileName,
                         static_cast<unsigned long long>(total));
        return AbortLoad();
    }
    bank.entryCount = static_cast<int32_t>(total);
    bank.modelCount = 0;
    bank.entries = nullptr;
    if (total > 0) {
        bank.entries = static_cast<SDataBankEntry*>(KoHeapAlloc(sizeof(SDataBankEntry) * total, 0));
        if (!bank.entries) {
            KoPrintError("[CDataBank] no memory for the %llu entries of bank %d\n",
                         static_cast<unsigned long long>(total), m.row);
            // DestroyContents in AbortLoad walks by this count, so it goes back to 0 along with
            // the null array.
            bank.entryCount = 0;
            return AbortLoad();
        }
        // Heap memory comes with unknown contents, and step 3 fills the array over several calls;
        // a load that ends early would otherwise destroy pointers that were never set.
        for (uint64_t i = 0; i < total; ++i) bank.entries[i] = SDataBankEntry{nullptr, 0};
    }
    m.list = 0;
    m.chunkIndex = 0;
    m.entryIndex = 0;
    m.entryRefused = false;
    m.refusal[0] = '\0';
    m.step = 3;
    // 2 asks for another call. Steps change by setting m.step and returning 2, so at most one step
    // runs in each call of Step.
    return 2;
}

// Fills one entry and returns its type. An unknown tag leaves type 0 without an object, and the
// bank still loads. A refused chunk keeps its type but has no object, so that numbering and model
// counting stay in line with the archive.
int32_t CreateEntry(int32_t row, int32_t index, const void* chunk, int32_t) {
    SDataBankEntry& entry = g_Bank->banks[row].entries[index];
    entry.object = nullptr;
    entry.type = 0;
    if (!chunk) return 0;
    entry.type = DataBankEntryTypeOf(KoChunkGetTag(chunk));
    if (entry.type != 0) {
        entry.object =
            MakeObject(row, g_Bank->modelFlag, entry.type, chunk, static_cast<size_t>(KoChunkGetSize(chunk)));
    }
    return entry.type;
}

// Second pass over a list, run once all its entries exist: a texture table refers to the list's
// texture, which may stand after the table in the archive. Entries of other types are left as
// CreateEntry made them.
int32_t CreateTextureTable(int32_t row, int32_t index, const void* chunk, XgTexture* current) {
    SDataBankEntry& entry = g_Bank->banks[row].entries[index];
    if (!chunk || KoChunkGetTag(chunk) != KoChunkTagValue("HTTB")) return entry.type;
    const size_t size = static_cast<size_t>(KoChunkGetSize(chunk));
    entry.type = DBE_HTTB;
    entry.object = nullptr;
    // An empty table in a list without a texture names nothing; a table
    // with entries there names textures outside its list, which the texture
    // list refuses (and with it the bank).
    const uint32_t start = KoChunkGetHeaderSize(chunk);
    // start + 4 > size catches a chunk too short to hold even the table's entry count; it is
    // treated like a count of 0.
    if (!current && (start + 4 > size || KoChunkLoad32(static_cast<const uint8_t*>(chunk) + start) == 0)) {
        return entry.type;
    }
    XgTexture* table = new XgTexture(chunk, current, nullptr, 0, size);
    // A table that was built properly but names no textures is dropped, so its models get a null
    // table. One whose construction failed is kept, because LoadFinish looks at the object to
    // refuse the bank.
    if (!table->IsConstructFailed() && table->count == 0) {
        DestroyHandle(table);
        table = nullptr;
    }
    entry.object = table;
    return entry.type;
}

// Step 3: the entries of one chunk list, in slices of about 1 MiB.
int32_t LoadCreateEntries() {
    Manager& m = *g_Bank;
    BankRecord& bank = m.banks[m.row];
    // Covers an archive with no lists at all, which loads as a bank without entries.
    if (m.list >= m.listCount) {
        m.step = 4;
        return 2;
    }
    // True only at the start of a list: the early return below comes after chunkIndex has gone up,
    // so a list that is resumed keeps its texture and its first entry index.
    if (m.chunkIndex == 0) {
        m.chunksInList = KoChunkArchiveGetChunkCount(m.archive, m.list);
        m.listTexture = nullptr;
        m.listFirst = m.entryIndex;
    }
    uint64_t sum = 0;
    while (m.chunkIndex < m.chunksInList) {
        void* chunk = KoChunkArchiveGetChunk(m.archive, m.list, m.chunkIndex);
        const int32_t index = m.entryIndex;
        const int32_t type = CreateEntry(m.row, index, chunk, m.modelFlag);
        XgHandle* object = bank.entries[index].object;
        // Counted by type even when the object is null, so LoadFinish makes one model record for
        // each model entry, with a null object for a refused one.
        if (type == DBE_HMDL) ++bank.modelCount;
        // With several such textures in a list the last one counts, since the tables are made only
        // after the whole list has been read.
        if (type == DBE_HTEX) m.listTexture = static_cast<XgTexture*>(object);
        // A sound bank's cue sheet goes to the sound manager only with its
        // bank accepted (LoadFinish); one that fails its checks refuses the
        // bank. Other banks' "HSND" entries are plain data.
        const char* reason = "";
        if (type == DBE_HSND && object && !object->IsConstructFailed() && SndGetSheetByBankType(m.row) >= 0 &&
            !SndCheckCueSheet(CBankData::GetData(object), CBankData::GetDataSize(object), &reason)) {
            // Keeps the first reason. If an entry was already refused without a text, refusal
            // stays empty and LoadFinish prints its general message.
            if (!m.entryRefused) {
                std::snprintf(m.refusal, sizeof m.refusal, "its cue sheet (entry %d) fails its checks: %s", index,
                              reason);
            }
            m.entryRefused = true;
        }
        ++m.chunkIndex;
        ++m.entryIndex;
        if (chunk) sum += KoChunkGetDataSize(chunk);
        // The sum is tested after each chunk, so a chunk bigger than the slice is still made in
        // one call and then ends it. When the list's last chunk has been made the call does not
        // stop here but goes on to the texture tables, which therefore run in the same call.
        if (m.chunkIndex < m.chunksInList && sum > DATA_BANK_SLICE_BYTES - 1) return 2;
    }
    m.chunkIndex = 0;
    // Entry i was made from chunk i - listFirst of this list: with listFirst 10, entry 12 comes
    // from chunk 2.
    for (int32_t i = m.listFirst; i < m.entryIndex; ++i) {
        CreateTextureTable(m.row, i, KoChunkArchiveGetChunk(m.archive, m.list, static_cast<uint32_t>(i - m.listFirst)),
                           m.listTexture);
    }
    ++m.list;
    if (m.list >= m.listCount) m.step = 4;
    return 2;
}

// Fills one model record with an object joining a model entry and a texture table. An index
// outside the entries stands for none: without a model the record stays null with -1 in both
// indices, and without a texture table the object is made with a null table.
void NewModelTemplate(int32_t row, int32_t model, int32_t modelEntry, int32_t textureEntry) {
    BankRecord& bank = g_Bank->banks[row];
    SDataBankModel& record = bank.models[model];
    // The array comes straight from the heap, so each record gets defined values before the early
    // return below.
    record = SDataBankModel{nullptr, -1, -1};
    if (modelEntry < 0 || modelEntry >= bank.entryCount || !bank.entries[modelEntry].object) return;
    // The index is kept even when the table entry has no object, as with an empty table;
    // textureIndex then tells which entry was paired, while the object itself got null.
    const bool hasTexture = textureEntry >= 0 && textureEntry < bank.entryCount;
    XgTexture* table = hasTexture ? static_cast<XgTexture*>(bank.entries[textureEntry].object) : nullptr;
    record.object = new XgObject(static_cast<XgModel*>(bank.entries[modelEntry].object), nullptr, table);
    record.modelIndex = static_cast<int16_t>(modelEntry);
    record.textureIndex = static_cast<int16_t>(hasTexture ? textureEntry : -1);
}

// Step 4: wait for the uploads, pair models with texture lists, check.
int32_t LoadFinish() {
    Manager& m = *g_Bank;
    // Returns 2 until the uploads are done, and so is called again with the step unchanged. The
    // wait applies only with load flags of 0, the value Create sets; with other flags the load
    // goes straight on.
    if (xgTextureSystemIsLoading() && xgTextureSystemGetLoadFlags() == 0) return 2;
    BankRecord& bank = m.banks[m.row];
    const char* fileName = CDataBank::GetFileName(m.row);
    if (bank.modelCount > 0) {
        bank.models = static_cast<SDataBankModel*>(KoHeapAlloc(sizeof(SDataBankModel) * bank.modelCount, 0));
        if (!bank.models) {
            KoPrintError("[CDataBank] no memory for the model records of bank %d\n", m.row);
            // There is no array to walk, so the count must not promise one; the entries are still
            // destroyed through AbortLoad.
            bank.modelCount = 0;
            return AbortLoad();
        }
        int32_t modelSearch = 0;
        int32_t textureSearch = 0;
        for (int32_t j = 0; j < bank.modelCount; ++j) {
            while (modelSearch < bank.entryCount && bank.entries[modelSearch].type != DBE_HMDL) ++modelSearch;
            while (textureSearch < bank.entryCount && bank.entries[textureSearch].type != DBE_HTTB) ++textureSearch;
            // The n-th model is paired with the n-th texture table, wherever they stand. For
            // entries HTEX, HTTB, HMDL, HMDL the first model takes entries 2 and 1; the second
            // takes entry 3, and its table search ends at 4, which is past the entries and means
            // no table.
            NewModelTemplate(m.row, j, modelSearch, textureSearch);
            // Moves past the entry just used, or the search for the next model would find the same
            // one again. The test keeps an exhausted search at entryCount.
            if (modelSearch < bank.entryCount) ++modelSearch;
            if (textureSearch < bank.entryCount) ++textureSearch;
        }
    }
    // From here on only the handles' own copies may be used; the chunks and the archive are gone.
    delete m.file;
    m.file = nullptr;
    m.archive = nullptr;
    bool failed = false;
    // Goes on after a failure, so the debug output names every bad entry of the bank and not just
    // the first.
    for (int32_t i = 0; i < bank.entryCount; ++i) {
        const SDataBankEntry& entry = bank.entries[i];
        if (entry.type < 1 || entry.type > DATA_BANK_ENTRY_TYPES || !entry.object) continue;
        if (entry.object->IsConstructFailed()) {
            KoPrintDebug("couldn't init databank (%s,%d)\n", fileName, i);
            failed = true;
        }
    }
    // The job is over on both paths below, whichever way the bank is decided.
    m.step = -1;
    if (failed || m.entryRefused) {
        if (TellRefusal())
            KoPrintError("[CDataBank] bank file \"%s.bnk\" of bank %d refused: %s\n", fileName, m.row,
                         m.refusal[0] ? m.refusal : "an entry could not be made");
        // AbortLoad's work without the file, which has already been deleted above.
        DestroyContents(bank);
        bank.state = DATA_BANK_FREE;
        bank.refused = true;
        return 1;
    }
    // A loop of its own, after all the checks, so the sound manager does not receive a sheet from
    // a bank that is then refused and destroyed. The data comes from the entry's copy, as the file
    // no longer exists.
    for (int32_t i = 0; i < bank.entryCount; ++i) {
        const SDataBankEntry& entry = bank.entries[i];
        if (entry.type == DBE_HSND && entry.object) {
            SndLoadCueSheet(m.row, CBankData::GetData(entry.object), CBankData::GetDataSize(entry.object));
        }
    }
    KoPrintDebug("entry load end: (%d)%s", bank.refCount, g_Info[m.row].name);
    // Set last: IsReady looks at this state, so users do not see a bank before its entries, models
    // and sheets are in place.
    bank.state = DATA_BANK_LOADED;
    bank.told = false;
    return 1;
}

// Runs one step of a load. 2 means call again, 1 that the load has ended with the bank either
// loaded or refused, and 0 that nothing was loaded because the row was bad, the bank was not free
// or the step was unknown.
int32_t LoadStep() {
    Manager& m = *g_Bank;
    switch (m.step) {
        case 0: {
            const int32_t row = m.argument & 0xFFFF;
            if (!InRange(row)) {
                m.step = -1;
                return 0;
            }
            BankRecord& bank = m.banks[row];
            // Loading over a bank that has contents would lose its arrays. This also ends the job
            // left by a Request for a bank that LoadFromMemory had already filled.
            if (bank.state != DATA_BANK_FREE) {
                KoPrintDebug("entry refcount : (%d)%s", bank.refCount, g_Info[row].name);
                m.step = -1;
                return 0;
            }
            m.row = row;
            bank.state = DATA_BANK_LOADING;
            bank.refused = false;
            // The bank keeps its own row while the file may be a variant: row "outline" can read
            // "outline_VGA.bnk", and its users still ask for "outline".
            const char* fileName = CDataBank::GetFileName(row);
            KoPrintDebug("entry load start: (%d)%s(%s)", bank.refCount, g_Info[row].name, fileName);
            char name[80];
            std::snprintf(name, sizeof name, "%s.bnk", fileName);
            m.file = new KoFile("data+", name);
            // A file that did not open is not read but still goes on to step 1; LoadParse finds
            // the error and refuses the bank there.
            if (!m.file->IsError()) m.file->LoadAsync(nullptr, 0, 0);
            m.step = 1;
            return 2;
        }
        case 1: {
            m.file->IsError();
            KoFileDevice* device = m.file->GetDevice();
            // Polls without blocking, so other work goes on during the read. A file without a
            // device has nothing to wait for and moves on at once.
            if (!device || !device->IsBusy()) m.step = 2;
            return 2;
        }
        case 2:
            return LoadParse();
        case 3:
            return LoadCreateEntries();
        case 4:
            return LoadFinish();
        default:
            m.step = -1;
            return 0;
    }
}

}  // namespace

// ---------------------------------------------------------------------------

const char* DataBankEntryTag(int32_t type) {
    return type >= 1 && type <= DATA_BANK_ENTRY_TYPES ? kEntryTags[type] : nullptr;
}

// Compares with each known tag in turn. 0 for an unknown one is not an error: CreateEntry then
// leaves that entry without an object.
int32_t DataBankEntryTypeOf(uint32_t tagValue) {
    for (int32_t type = 1; type <= DATA_BANK_ENTRY_TYPES; ++type) {
        if (KoChunkTagValue(kEntryTags[type]) == tagValue) return type;
    }
    return 0;
}

// Keeps a chunk, header included, as a handle. The "DCNT" tag marks it as raw data, and is set
// even when construction failed so that the static readers recognise the type.
CBankData::CBankData(const void* chunk, size_t size) : XgHandle(chunk, size) {
    SetTag("DCNT");
    if (!IsConstructFailed()) SetReady();
}

const void* CBankData::GetData(const XgHandle* entry) {
    // The tag test lets callers pass any entry of a bank: a model or texture handle gives null
    // rather than a pointer into data of another layout.
    if (!entry || !entry->HasTag("DCNT") || !entry->GetData()) return nullptr;
    const uint8_t* copy = static_cast<const uint8_t*>(entry->GetData());
    // The pointer lies behind the chunk header inside the handle's memory, so it lasts only as
    // long as the handle does.
    return copy + KoChunkGetHeaderSize(copy);
}

uint32_t CBankData::GetDataSize(const XgHandle* entry) {
    if (!entry || !entry->HasTag("DCNT") || !entry->GetData()) return 0;
    return KoChunkGetDataSize(entry->GetData());
}

namespace CDataBank {

void Create() {
    // Makes a second Create start afresh with an empty manager.
    Destroy();
    BuildTables();
    g_Bank = new Manager;
    for (int32_t i = 0; i < DATA_BANK_COUNT; ++i) {
        // The leading :: is needed: inside this namespace the plain name means
        // CDataBank::GetShaderFlagTbl, which takes a bank id and not a table id.
        g_Bank->banks[i].flagTbl = ::GetShaderFlagTbl(g_Info[i].shaderFlagTblId);
    }
    xgTextureSystemSetLoadParam(1);
    // With flags of 0 LoadFinish waits for the texture uploads; Destroy sets them back to 1.
    xgTextureSystemSetLoadFlags(0);
}

void Destroy() {
    if (!g_Bank) return;
    xgTextureSystemSetLoadFlags(1);
    xgTextureSystemSetLoadParam(0);
    delete g_Bank->file;
    delete g_Bank;
    g_Bank = nullptr;
}

bool Exists() { return g_Bank != nullptr; }

// Adds a user and makes sure that a load is on its way if this is the first. The bank is not ready
// on return; users poll IsReady, and IsRefused to learn that waiting is in vain.
void Request(const char* requester, int32_t id) {
    (void)requester;
    if (!g_Bank || RefuseId(id, "request")) return;
    BankRecord& bank = g_Bank->banks[id];
    const int32_t modelFlag = GetModelFlag(id);
    // Later users share the load that the first one queued, or the bank if it is already there.
    if (++bank.refCount != 1) return;
    const int32_t argument = (id & 0xFFFF) | (modelFlag != 0 ? BANK_JOB_MODEL_FLAG : 0);
    // The bank was released but its free job has not run yet. Taking that job out keeps the
    // contents, and the bank is ready again without reading its file. Pushing a load as well would
    // be wasted, as step 0 turns down a bank that is not free.
    if (SJob* freeJob = CJobQue::Find(JOB_BANK, BANK_JOB_FREE, argument)) {
        CJobQue::Unlink(freeJob);
        CJobQue::FreeJob(freeJob);
        return;
    }
    // With the job pool full the count is taken back, so a later request
    // tries again.
    if (!CJobQue::Push(JOB_BANK, BANK_JOB_LOAD, argument, false, false)) --bank.refCount;
}

// Takes a user away and asks for the bank to be freed after the last one. Contents stay in memory
// until the job runs, but IsReady is false at once because it also looks at the count.
void Release(const char* requester, int32_t id) {
    (void)requester;
    if (!g_Bank || RefuseId(id, "release")) return;
    BankRecord& bank = g_Bank->banks[id];
    // A release without a matching request is ignored, so the count does not go below zero.
    if (bank.refCount == 0) return;
    if (--bank.refCount > 0) return;
    CJobQue::RequestRelease(id);
}

void ReleaseAll() {
    if (!g_Bank) return;
    CJobQue::RequestFreeAll();
    // Flushed at once rather than left to run over the coming frames.
    CJobQue::Flush();
}

void ReleaseGroup(int32_t group) {
    if (!g_Bank) return;
    CJobQue::RequestFreeGroup(group);
    CJobQue::Flush();
}

// Changes the counts and nothing else: loaded banks keep their contents but stop being ready.
// Request queues a load only when the count goes from 0 to 1, so a bank freed by force with users
// still counted would not come back until its count is 0 again.
void ResetRefCounts(bool skipGroup0) {
    if (!g_Bank) return;
    for (int32_t i = 0; i < DATA_BANK_COUNT; ++i) {
        if (skipGroup0 && g_Info[i].group == 0) continue;
        g_Bank->banks[i].refCount = 0;
    }
}

// Needs both a finished load and a counted user. A bank filled by LoadFromMemory, which does not
// touch the count, therefore also needs a Request before its entries can be read.
bool IsReady(int32_t id) {
    return g_Bank && InRange(id) && g_Bank->banks[id].state == DATA_BANK_LOADED && g_Bank->banks[id].refCount != 0;
}

// True while a bank still has users but its last load failed. A loop waiting on IsReady alone
// would never end in that case.
bool IsRefused(int32_t id) {
    return g_Bank && InRange(id) && g_Bank->banks[id].refused && g_Bank->banks[id].state == DATA_BANK_FREE &&
           g_Bank->banks[id].refCount != 0;
}

// Null also for an entry that exists without an object, such as a chunk with an unknown tag or an
// empty texture table; GetEntryType tells these apart from a bad index only when the type is not
// 0.
XgHandle* GetEntry(int32_t id, int32_t index) {
    if (!IsReady(id) || index < 0 || index >= g_Bank->banks[id].entryCount) return nullptr;
    return g_Bank->banks[id].entries[index].object;
}

int32_t GetEntryType(int32_t id, int32_t index) {
    if (!IsReady(id) || index < 0 || index >= g_Bank->banks[id].entryCount) return 0;
    return g_Bank->banks[id].entries[index].type;
}

int32_t GetEntryCount(int32_t id) { return IsReady(id) ? g_Bank->banks[id].entryCount : 0; }

// The index counts models, not entries: in a bank of HTEX, HTTB, HMDL the only model is 0, and
// GetModelEntryIndex gives 2 for it.
XgHandle* GetModel(int32_t id, int32_t index) {
    if (!IsReady(id) || index < 0 || index >= g_Bank->banks[id].modelCount) return nullptr;
    return g_Bank->banks[id].models[index].object;
}

int32_t GetModelCount(int32_t id) { return IsReady(id) ? g_Bank->banks[id].modelCount : 0; }

int32_t GetModelEntryIndex(int32_t id, int32_t index) {
    if (!IsReady(id) || index < 0 || index >= g_Bank->banks[id].modelCount) return -1;
    return g_Bank->banks[id].models[index].modelIndex;
}

int32_t GetModelTextureIndex(int32_t id, int32_t index) {
    if (!IsReady(id) || index < 0 || index >= g_Bank->banks[id].modelCount) return -1;
    return g_Bank->banks[id].models[index].textureIndex;
}

// Copies the bank's template object, so users can place the same model several times without
// sharing the template. Null when the bank is not ready or the model is missing.
XgHandle* NewModelInstance(int32_t id, int32_t index) {
    XgHandle* model = GetModel(id, index);
    return model ? xgObjectCopyTemplate(static_cast<XgObject*>(model)) : nullptr;
}

int32_t GetGroup(int32_t id) {
    BuildTables();
    return InRange(id) ? g_Info[id].group : -1;
}

// An id out of range gives 1, the value of an ordinary bank.
int32_t GetModelFlag(int32_t id) {
    BuildTables();
    return InRange(id) ? g_Info[id].modelFlag : 1;
}

const XgShaderFlagPair* GetShaderFlagTbl(int32_t id) {
    return g_Bank && InRange(id) ? g_Bank->banks[id].flagTbl : nullptr;
}

int32_t GetState(int32_t id) { return g_Bank && InRange(id) ? g_Bank->banks[id].state : 0; }
int32_t GetRefCount(int32_t id) { return g_Bank && InRange(id) ? g_Bank->banks[id].refCount : 0; }

const char* GetName(int32_t id) {
    BuildTables();
    return InRange(id) ? g_Info[id].name : nullptr;
}

const SDataBankInfo* GetInfo(int32_t id) {
    BuildTables();
    return InRange(id) ? &g_Info[id] : nullptr;
}

// Chooses the file row for a bank. Both passes compare with the original id, so the VGA variant
// replaces an English one found before it: "practice_spr" overseas first becomes
// "practice_spr_ENG" and then, on a screen type other than 2, "practice_spr_VGA". Without a
// variant the id comes back unchanged, and so does one out of range.
int32_t GetVariantId(int32_t id, bool overseas, int32_t screenType) {
    BuildTables();
    if (!InRange(id)) return id;
    int32_t result = id;
    if (overseas) {
        for (const auto& row : g_Variants) {
            if (row[0] == id && row[1] >= 0) result = row[1];
        }
    }
    if (screenType != 2) {
        for (const auto& row : g_Variants) {
            if (row[0] == id && row[2] >= 0) result = row[2];
        }
    }
    return result;
}

// Region and screen type are asked for at each call, so after a change of either the next load of
// the same bank can read another file.
const char* GetFileName(int32_t id) {
    return GetName(GetVariantId(id, CBackupMgr::IsOverseas() != 0, CBackupMgr::GetScreenType()));
}

// An exact match that includes case, searched from the first row. BuildTables relies on the -1 for
// an unknown name.
int32_t FindByName(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < DATA_BANK_COUNT; ++i) {
        if (std::strcmp(kBankNames[i], name) == 0) return i;
    }
    return -1;
}

// Runs the next piece of the current job. The arguments count only when no job is in progress;
// otherwise they are ignored and the old job goes on, so the caller must repeat the call while it
// returns 2 before offering another job.
int32_t Step(int32_t op, int32_t argument) {
    if (!g_Bank) return 0;
    Manager& m = *g_Bank;
    if (m.step == -1) {
        m.op = op;
        m.argument = argument;
        m.step = 0;
    }
    switch (m.op) {
        case BANK_JOB_LOAD:
            return LoadStep();
        case BANK_JOB_FREE: {
            const int32_t id = m.argument & 0xFFFF;
            if (InRange(id) && m.banks[id].state == DATA_BANK_LOADED) {
                // A released bank normally arrives here with a count of 0. With two or more users
                // it is kept, since a release queued earlier must not take the bank from them.
                if (m.banks[id].refCount < 2)
                    FreeBank(id);
                else
                    KoPrintDebug("free refcount sub: (%d)%s", m.banks[id].refCount, g_Info[id].name);
            }
            m.step = -1;
            return 0;
        }
        case BANK_JOB_FREE_GROUP: {
            // The cast brings back the sign of a group packed into 16 bits, so 0xFFFF is read as
            // -1 and matches no bank.
            const int32_t group = static_cast<int16_t>(m.argument & 0xFFFF);
            for (int32_t i = 0; i < DATA_BANK_COUNT; ++i) {
                if (m.banks[i].state == DATA_BANK_LOADED && g_Info[i].group == group) FreeBank(i);
            }
            m.step = -1;
            return 1;
        }
        case BANK_JOB_FREE_ALL:
            m.freeingAll = true;
            // Counts are not looked at, so users still holding a bank lose it; FreeBank skips the
            // banks that are not loaded.
            for (int32_t i = 0; i < DATA_BANK_COUNT; ++i) FreeBank(i);
            m.freeingAll = false;
            m.step = -1;
            return 1;
        default:
            m.step = -1;
            return 0;
    }
}

int32_t GetJobStep() { return g_Bank ? g_Bank->step : -1; }

// Loads a bank from a caller's buffer in one blocking call, going through the same checks as a
// file. It refuses to start while a job is in progress, because both would use the same manager
// fields. Returns 1 only if the bank was accepted.
int32_t LoadFromMemory(int32_t id, const void* data, size_t size) {
    if (!g_Bank || !InRange(id) || g_Bank->step != -1 || g_Bank->banks[id].state != DATA_BANK_FREE) return 0;
    Manager& m = *g_Bank;
    // A size of 0 still gets a byte, so the pointer is not null and the load reaches LoadParse,
    // which refuses it as unreadable. The copy is needed because relocation writes into the
    // archive and the caller's data is const.
    m.image = KoHeapAlloc(size != 0 ? size : 1, 0);
    if (!m.image) return 0;
    if (size != 0) std::memcpy(m.image, data, size);
    m.imageSize = size;
    m.op = BANK_JOB_LOAD;
    m.argument = (id & 0xFFFF) | (GetModelFlag(id) != 0 ? BANK_JOB_MODEL_FLAG : 0);
    // These fields are what step 0 would have set. Steps 0 and 1 are left out because there is no
    // file to open or wait for; m.file is null here, since every finished load clears it.
    m.row = id;
    m.banks[id].state = DATA_BANK_LOADING;
    m.banks[id].refused = false;
    m.step = 2;
    // The arguments are ignored, as step is not -1. Before step 4 the uploads are flushed, because
    // LoadFinish returns 2 as long as they are pending and nothing else in this loop would move
    // them on.
    while (Step(m.op, m.argument) == 2) {
        if (m.step == 4) xgTextureSystemFlushUploads();
    }
    KoHeapFree(m.image, 0);
    // Must be cleared: LoadParse would take the old pointer for a buffer, and TellRefusal treats
    // any non-null image as a load from memory and would repeat its messages.
    m.image = nullptr;
    m.imageSize = 0;
    return m.banks[id].state == DATA_BANK_LOADED ? 1 : 0;
}

}  // namespace CDataBank
