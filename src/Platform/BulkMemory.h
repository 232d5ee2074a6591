#pragma once
// Large anonymous memory taken from the kernel in whole huge pages where it offers them, with
// its pages present before the first write. On the virtual machines the program runs on, every
// first touch of a 4 KiB page traps to the host and costs tens of microseconds: a meeting's ten
// megabytes of laps and file image, touched page by page, took longer than reading them.
#include <cstddef>
#include <cstdint>

// Returns size bytes (mapped in whole huge pages), aligned to a huge page and zeroed, or null
// when the kernel gives none. Never raises. The first present bytes (all by default) have their
// pages present at once; the rest of the mapping costs no memory until it is first touched or
// made present with PresentBulk, so a pool that cuts blocks from it pays only for what it uses.
// Only whole huge pages within what is made present at once are taken as huge pages, also where
// the kernel would make huge pages of every mapping: a huge page used in part would be resident
// in full.
void* AllocateBulk(size_t size, size_t present = SIZE_MAX);
// Makes the pages of [memory, memory + size) within one AllocateBulk present in one step.
void PresentBulk(void* memory, size_t size);
// Gives back memory of AllocateBulk; size as passed to it.
void FreeBulk(void* memory, size_t size);
// The size AllocateBulk really maps for size bytes.
size_t BulkSize(size_t size);

// For pools that cut bulk memory into blocks: under AddressSanitizer, marks a block that is
// free (PoisonBlock) or handed out (UnpoisonBlock), so that a use after free is reported as
// with the heap. Nothing otherwise.
void PoisonBlock(void* block, size_t size);
void UnpoisonBlock(void* block, size_t size);
// Under LeakSanitizer, has memory that holds pointers to the heap searched for them, as the
// heap itself is. Nothing otherwise.
void ScanForPointers(void* memory, size_t size);
