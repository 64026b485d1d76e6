// The SGR text cache's table and what learning a text does to it.
#include "screen/ansi/sgr_cache.h"

namespace sgr_cache_detail {
std::array<Entry, kWays << kPlaceBits> g_entries;
}  // namespace sgr_cache_detail

void RememberRendition(std::uint64_t key, RenditionChange change) {
  sgr_cache_detail::Entry* const place = sgr_cache_detail::Place(key);
  place[1] = place[0];
  place[0] = {change, key};
}
