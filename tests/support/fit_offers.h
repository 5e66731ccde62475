#pragma once
// What a refusal of the player's limits offers, read back from its words
// ("--length T s, --fps N or --fit WxH would fit"), so that a test can try
// each offer.
#include <optional>
#include <string>

#include "tools/clip/clip_plan.h"

namespace tamrivo::testing {

struct FitOffers {
  std::optional<double> length;  // seconds
  std::optional<int> framesPerSecond;
  std::optional<tool::PictureSize> fit;
};

FitOffers fitOffersIn(const std::string& problem);

}  // namespace tamrivo::testing
