// How many feeds, users and profiles the service has room for, in shared memory and on disk alike.
#pragma once

#include "platform/host/bytes.h"

namespace karvelon {

constexpr u16 MAX_FEEDS = 32;    // feed slots
constexpr u16 FEED_CODES = 256;  // a feed's code is one byte
constexpr u16 MAX_USERS = 256;
constexpr u16 MAX_PROFILES = 1024;
constexpr u16 PROFILES_PER_USER = 16;

}  // namespace karvelon
