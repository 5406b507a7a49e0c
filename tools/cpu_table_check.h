#pragma once

#include <string>

#include "game/fighter/cpu_tables.h"

// Checks a think table against the bounds the computer's thinking relies
// on: at most 100 condition rows of kind 0-6, at most 50 pattern references
// a row with flag condition 0-2 and flag index 0-23, patterns of 1-20 rows
// with actions 0-16 and, under flag 0x02, time indexes 0-8; no null lists.
// False with the first problem described.
bool ToolCheckThinkTable(const SThinkTable* table, std::string* problem);
