#pragma once

#include <cstddef>

namespace vigilor {

// One camera picture kept as the device delivered it: raw in the device's
// own format, or Motion-JPEG still compressed. Only the video source that
// made it can turn it into a picture again, so holding many costs only their
// delivered size.
class DeliveredFrame {
 public:
  virtual ~DeliveredFrame() = default;
  // The memory the frame holds.
  virtual std::size_t byteSize() const = 0;
};

}  // namespace vigilor
