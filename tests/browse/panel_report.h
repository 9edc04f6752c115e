#pragma once
// One new-path report of the browse panel, as its tests record them.
#include <ostream>
#include <string>

#include "browse/Bropanel.h"

struct Report {
  std::string path, names;
  int numSelect, newLeft;
  IconKindType kind;
  int pathLength;
  bool operator==(const Report&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Report& r) {
  return os << r.path << "|" << r.names << "| n=" << r.numSelect << " left=" << r.newLeft << " kind=" << int(r.kind)
            << " column=" << r.pathLength;
}
