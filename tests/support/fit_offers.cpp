/*
 * Searches a refusal's text for each kind of offer on its own, in any order, so a phrase that is
 * absent leaves its optional empty and the others still fill in.
 */
#include "support/fit_offers.h"

#include <regex>

namespace tamrivo::testing {

FitOffers fitOffersIn(const std::string& problem) {
  FitOffers offers;
  std::smatch match;
  if (std::regex_search(problem, match, std::regex("--length ([0-9.]+) s"))) {
    offers.length = std::stod(match[1]);
  }
  if (std::regex_search(problem, match, std::regex("--fps ([0-9]+)"))) {
    offers.framesPerSecond = std::stoi(match[1]);
  }
  if (std::regex_search(problem, match, std::regex("--fit ([0-9]+)x([0-9]+)"))) {
    offers.fit = tool::PictureSize{std::stoi(match[1]), std::stoi(match[2])};
  }
  return offers;
}

}  // namespace tamrivo::testing
