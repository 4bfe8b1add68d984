// Counts calls of operator new on every thread while counting is on. Linking a test that calls
// these functions replaces the global operator new and delete in that test binary.
#pragma once

namespace zelto::test {

void StartCountingAllocations();  // resets the count
long StopCountingAllocations();   // the allocations since the start

}  // namespace zelto::test
