// The header of a global dictionary file.
#pragma once

#include "format/limits.h"

namespace karvelon {

constexpr u8 GLOB_COMPLETE = 0;
constexpr u8 GLOB_BEING_WRITTEN = 1;
constexpr u8 GLOB_NEW = 2;  // never written: it has no subject and core sections yet

struct [[gnu::packed]] GLOB_HDR {
  u8 state;
  u16 max_gwords;  // the three capacities are fixed when the database is created
  u16 max_syms;
  u16 gsect_size;
  u16 nsyms;
  u16 sroot;
  u16 ngword;
  u16 groot;
  u8 ngsect;    // text sections in use
  u16 ngwbyte;  // bytes used in the last of them
};
static_assert(sizeof(GLOB_HDR) == 18 && offsetof(GLOB_HDR, ngsect) == 15);

struct GWORD_TEXT_REF {
  u8 length;
  u8 section;
  u16 offset;
};
static_assert(sizeof(GWORD_TEXT_REF) == 4);

// The header of a new database, with capacities that grow with the root of the ring's size.
GLOB_HDR Init_Ghdr(u16 npacks);

}  // namespace karvelon
