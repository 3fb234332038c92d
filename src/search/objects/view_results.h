// Computing the stored views, pack by pack. Combined and source views work alike.
//
// A closed pack is computed once and stored; the current pack is computed for every request. After
// a failure the bitmap is empty and the pack stays to be computed.
#pragma once

#include "format/records/story.h"
#include "search/objects/estimate.h"

namespace karvelon {

// The view's stories as they were computed, which for a pack that closed under the view is without
// regard to the owner's rights. Another user gets none, unless the caller has `held` the view.
[[nodiscard]] int Get_Combined_View_Bms(u16 pack, u16 slot, u16 user, STORY_BMS& out,
                                        bool held = false);
[[nodiscard]] int Get_Source_View_Bms(u16 pack, u16 slot, u16 user, STORY_BMS& out,
                                      bool held = false);

// These compute a pack, and after a closed one start a worker for the rest.
[[nodiscard]] int Build_Cview_Pack(u16 slot, u16 pack, STORY_BMS& out);
[[nodiscard]] int Build_Sview_Pack(u16 slot, u16 pack, STORY_BMS& out);

struct VIEW_THREAD_ARG {
  u16 slot;
  u16 owner;
  u16 limit;  // how many of the newest packs to cover, counting the current one
};

// These compute the closed packs that are missing, newest first, and stop at a failure. A view that
// is not the owner's gives DB_OUT_OF_RANGE. `first_hit` gets the oldest story, if there is any.
[[nodiscard]] int Cview_Worker(VIEW_THREAD_ARG arg, Count_Estimate* estimate = nullptr,
                               STORY_ID* first_hit = nullptr);
[[nodiscard]] int Sview_Worker(VIEW_THREAD_ARG arg, Count_Estimate* estimate = nullptr,
                               STORY_ID* first_hit = nullptr);

// The same in the background.
void Start_Cview_Thread(VIEW_THREAD_ARG arg);
void Start_Sview_Thread(VIEW_THREAD_ARG arg);
void Cview_Thread(VIEW_THREAD_ARG arg);
void Sview_Thread(VIEW_THREAD_ARG arg);

// Behind the packs' summaries comes the current pack's once more, as it stood.
Count_Estimate Estimate_Cview_Counts(u16 slot);
Count_Estimate Estimate_Sview_Counts(u16 slot);

}  // namespace karvelon
