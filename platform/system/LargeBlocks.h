#pragma once
// How the C library's allocator treats the large blocks that a big note needs.
//
// glibc's malloc keeps freed blocks for reuse up to a size it raises as
// blocks are freed, but never past 32 MiB; a larger block is mapped afresh
// for each use and handed back when freed. A 32 MiB note's text is 64 MiB of
// UTF-16, so every save of it, every journal entry and every copy of its
// text paid for some 16,000 new pages, a third of the save's time on a
// virtual machine. With the limit raised to the largest block a memo's text
// needs, large blocks are reused as smaller ones already are; free memory
// at the top of the heap beyond twice that (glibc's own ratio) still goes
// back to the system.
void ReuseLargeBlocks();
