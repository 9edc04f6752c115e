#pragma once
#include <stdexcept>
#include <string>

namespace media {

// Why an image or device cannot be read as a disk. what() is a whole
// sentence for the user: it names the image, says what it is or what is
// wrong, and where there is a way out (another tool), names it.
class MediaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace media
