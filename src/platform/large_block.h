// Blocks of many megabytes for the codecs' working planes.
#pragma once

#include <cstddef>

// bytes from the heap, null when they cannot be had; std::free releases them.
// On Linux a block of 32 MB or more, which the C library maps afresh on
// every allocation, is aligned to 2 MB and offered to the kernel for huge
// pages, so that first touching it takes one page fault every 2 MB instead of
// one every 4 KB (a fresh plane of tens of megabytes otherwise costs about as
// much to fault in as a filter pass over it).
void* AllocateLargeBlock(size_t bytes);
