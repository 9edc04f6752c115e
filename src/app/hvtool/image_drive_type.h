#pragma once
#include <string>

namespace hvtool {

// The BIOS drive type for an image file: the one its format is native to;
// the 40-track formats go into a 360 KB drive, other sizes into a 1.44 MB one.
int DefaultDriveType(const std::string& image);

}  // namespace hvtool

