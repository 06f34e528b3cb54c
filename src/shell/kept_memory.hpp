#pragma once
// The C library's allocator keeps what the desk frees for what it allocates next, instead of
// handing it back to the system at once: a start on long records builds and drops tens of
// megabytes, and memory taken anew from the system costs a page fault and a page of zeros for
// every 4 KiB, more than the reading of the files itself.

namespace railway {

// Before the first allocation that counts. An allocator that does not take the setting
// changes nothing but the speed.
void keep_freed_memory();

}  // namespace railway
