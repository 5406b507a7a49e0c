#pragma once

// The board platform's swap reclamation call. On the cabinet it belongs to
// the platform library "libkswapapi.so", which this machine lacks: the
// software layer reclaims nothing. A test may install its own collector.

// Asks to reclaim `pages` 4 KB pages of swapped-out memory; returns how many
// were reclaimed (0 when nothing more could be).
int kswap_collect(int pages);

// The installed collector; null restores the software layer (0 pages).
using PlatformKswapCollector = int (*)(int pages, void* user);
void PlatformSetKswapCollector(PlatformKswapCollector collector, void* user);
