#pragma once
#include "gif/animation.h"
#include "payload/payload_buffer.h"

namespace tamrivo {

// Fills `animation` from the GIF stream in `buffer`, from its pos onward,
// decoding every frame. The caller judges the result by the global colour
// table's count and by frameCount.
void parseGif(Animation& animation, PayloadBuffer& buffer);

}  // namespace tamrivo
