// How the process takes its memory from the system.
#pragma once

namespace vorl::platform {

// Lets the heap's memory come in huge pages where the system gives them on request, and keeps
// what is freed for reuse: a batch of a million names fills hundreds of megabytes, and each small
// page costs a fault of its own. Nothing changes where address space is limited or strictly
// accounted. Call once, first thing, before any thread starts.
void prefer_huge_pages();

}  // namespace vorl::platform
