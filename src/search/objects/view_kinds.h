// What sets the two kinds of view apart, for the code that serves both.
#pragma once

#include "bitmaps/object_files.h"
#include "search/objects/object_id.h"
#include "search/objects/view_results.h"
#include "storage/tables/stored_objects.h"

namespace karvelon {

template <class View>
struct View_Kind {
  VIEW_TABLE<View>& table;
  Id_Range ids;
  int (*read)(u16 pack, u16 slot, STORY_BMS& out);
  int (*write)(u16 pack, u16 slot, const STORY_BMS& bms);
  void (*start_thread)(VIEW_THREAD_ARG arg);
};

inline constexpr View_Kind<COMBINED_VIEW> COMBINED_VIEWS{
    Cview_Table, COMBINED_VIEW_IDS, Read_Combined_View_Bms, Write_Combined_View_Bms,
    Start_Cview_Thread};
inline constexpr View_Kind<SOURCE_VIEW> SOURCE_VIEWS{
    Sview_Table, SOURCE_VIEW_IDS, Read_Source_View_Bms, Write_Source_View_Bms, Start_Sview_Thread};

}  // namespace karvelon
