// Internal to app: the time count that picks the report's rows.
#pragma once

#include <cstdint>

// Whole milliseconds of the exact product t × 1000 (not the product rounded
// to a double), truncated toward zero. False when t is not finite or the
// count lies beyond 2^53.
bool wholeMilliseconds(double t, int64_t* ms);
