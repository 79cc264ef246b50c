#pragma once
// Start-up and latency marks for the benchmarks. When TESSARO_TRACE_FILE names
// a file, each mark appends "<name> <monotonic nanoseconds>\n" to it; the
// monotonic clock is shared by all processes, so a driver can subtract its own
// launch time. Without the variable a mark costs one cached lookup.

namespace tessaro {

// `name` is a fixed identifier such as "window-shown"; never clip data.
void TraceMark(const char* name);

} // namespace tessaro
