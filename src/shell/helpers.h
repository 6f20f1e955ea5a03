#pragma once
// Kept for the database tool until it includes platform/text.h itself.
#include "platform/text.h"
