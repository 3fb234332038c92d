// The capacities that the file formats are built from. Changing one changes the files.
#pragma once

#include "platform/capacities.h"
#include "platform/db_time.h"
#include "platform/host/bytes.h"

namespace karvelon {

// In any 16-bit field: no pack, story, owner, block or word.
constexpr u16 NONE = 0xFFFF;

// The ring.
constexpr u16 MAX_PACKS = 128;

// Owners of story sets, besides the feeds, users and profiles of platform/capacities.h.
constexpr u16 MAX_QUERIES = 1024;
constexpr u16 MAX_VIEWS = 512;  // of each kind

// The stories of one pack.
constexpr u16 MAX_STORIES = 8192;
constexpr u32 SEGMENT_SIZE = 65536;  // text offsets are 16 bits, and count from a segment's start
constexpr u16 MAX_SEGMENTS = 96;
constexpr u32 TEXT_AREA_SIZE = MAX_SEGMENTS * SEGMENT_SIZE;
constexpr u16 TEXT_LIMIT = 0xF800;  // a story stays below this, both expanded and as stored
constexpr u16 MAX_DAYS = 10;        // days of arrival
constexpr u16 MAX_DATES = 256;      // different story dates
constexpr u16 MAX_MINUTES = 4096;   // runs of stories within one minute

// The symbols and subjects of one pack.
constexpr u16 MAX_SYM_REFS = 10240;
constexpr u16 MAX_LOCAL_SYMS = 1024;
constexpr u16 MAX_SUBJ_REFS = 14336;
constexpr u16 SUBJECT_CODES = 65535;

// The words of one pack. Core words and function words have fixed numbers, called codes; every
// other word is either in the global dictionary or local to its pack.
constexpr u16 CORE_WORDS = 8680;
constexpr u16 FUNCTION_CODES = 256;
constexpr u16 CORE_CODES = CORE_WORDS + FUNCTION_CODES;
constexpr u16 MAX_CORE_BLOCKS = 52224;
constexpr u16 MAX_WORD_REFS = 23040;  // global and local words together
constexpr u16 MAX_WORD_BLOCKS = 49152;
constexpr u16 MAX_LOCAL_WORDS = 9728;
constexpr u16 LOCAL_TEXT_SIZE = 45056;
constexpr u16 MAX_WORD_LENGTH = 120;
constexpr u16 MAX_OCCURRENCES = 0xFFFE;  // of one word

// The global dictionary's other capacities are in its header.
constexpr u8 GWORD_SECTIONS = 5;

}  // namespace karvelon
