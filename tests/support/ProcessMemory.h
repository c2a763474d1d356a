#pragma once
// This process's memory as Linux reports it, for the benchmarks that measure
// a peak in a child process of their own.

namespace quarrow::testing {

// The resident set now, in bytes; 0 when /proc/self/statm cannot be read.
double ResidentBytes();

// The high-water mark of the resident set (VmHWM), in bytes; 0 when
// /proc/self/status cannot be read. Not getrusage's ru_maxrss: Linux carries
// that across exec, so a child would report its parent's peak at the fork.
double PeakResidentBytes();

}  // namespace quarrow::testing
