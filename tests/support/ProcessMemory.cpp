#include "ProcessMemory.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace quarrow::testing {

double ResidentBytes() {
  long pages = 0;
  long resident = 0;
  std::ifstream statm("/proc/self/statm");
  statm >> pages >> resident;
  return double(resident) * double(::sysconf(_SC_PAGESIZE));
}

double PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) * 1024.0;
  }
  return 0;
}

}  // namespace quarrow::testing
