/*
 * Composes a text report on the current pack and prints it or appends it to a file. Print_Db_Stats
 * picks the destination and holds Stats_Sem, while Report joins the title, the pack's counters,
 * the part on the feeds and, for some kinds, the dictionary's counters. Print_Feed_Stats can also
 * be called alone, and takes no lock itself.
 */
#include "rollover/statistics.h"

#include <tuple>

#include "platform/host/console.h"
#include "platform/host/file.h"
#include "platform/log.h"
#include "platform/shared_segments.h"
#include "rollover/feed_counts.h"
#include "storage/settings.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/glob_dict.h"
#include "storage/tables/users.h"

namespace karvelon {
namespace {

constexpr const char* REPORT_FILE = "NP_STAT.DAT";
constexpr const char* OLD_REPORT_FILE = "NP_STAT.ODT";
constexpr int FEEDS_PER_LINE = 7;

struct Report_Form {
  const char* title;
  bool with_dictionary;
};

// In the order of Stats_Kind.
constexpr std::array<Report_Form, STATS_STARTUP + 1> REPORT_FORMS{{
    {"Screen Output", false},
    {"Save on Exit", true},
    {"On Line Save", false},
    {"Pack Roll Over", true},
    {"Keyboard-Misc", false},
    {"Startup", true},
}};

Mutex Stats_Sem;  // held over a whole report

// A slot that is mapped to feed code 0 has no name. Its empty string prints as two blanks under
// %2.2s, so the columns stay in line.
const char* Feed_Name(u16 slot) {
  return FeedIdMap[slot] == 0 ? "" : Feed_Code_Names[FeedIdMap[slot]].c_str();
}

// The counts arrive with the stories counted. The three calls add the other columns, which
// Feed_List does without, so this work is done for the table alone.
std::string Feed_Table(Feed_Counts& counts) {
  Count_Feed_Text(counts);
  Count_Feed_Subjects(counts);
  Count_Feed_Words(counts);
  std::string table =
      "\n"
      "Fd  Nsty  TextSize  Nsubj  Nlgwrd\n"
      "==  ====  ========  =====  ======\n";
  for (u16 slot = 0; slot < MAX_FEEDS; ++slot) {
    const Feed_Count& feed = counts.feeds[slot];
    if (feed.stories == 0) continue;
    table += Format("%2.2s  %4u  %8u  %5u  %5u(%u,%u)\n", Feed_Name(slot), feed.stories,
                    feed.text_bytes, feed.subjects, feed.word_pairs, feed.words, feed.word_hits);
  }
  return table;
}

std::string Feed_List(const Feed_Counts& counts) {
  std::string list;
  int entries = 0;
  for (u16 slot = 0; slot < MAX_FEEDS; ++slot) {
    if (counts.feeds[slot].stories == 0) continue;
    list += Format("[%2.2s,%4u]  ", Feed_Name(slot), counts.feeds[slot].stories);
    // Counts the entries printed, not the slots passed: with nine feeds that hold stories, seven
    // stand on the first line and two on the second.
    if (++entries % FEEDS_PER_LINE == 0) list += '\n';
  }
  return list;
}

std::string Title(const char* occasion) {
  const DB_TIME now = Local_Time_Now();
  return Format("\n\n\tDB STATISTICS/%s    %u:%2.2u:%2.2u -- %u/%2.2u/%u\n", occasion, now.hour,
                now.minute, now.second, now.month, now.day, now.year);
}

// The pack number comes from CURPACK and the rest from hdr, so hdr must be the current pack's
// header for the row to agree.
std::string Pack_Counters(const PACK_HDR& hdr) {
  return Format(
      "pk# txtsize stor dt time subj syms lsym lwrd lbyte gwrd lgdbf cwrd cdbuf stptb\n"
      "=== ======= ==== == ==== ==== ==== ==== ==== ===== ==== ===== ==== ===== =====\n"
      "%3u %7u %4u %2u %4u %4u %4u %4u %4u %5u %4u %5u %4u %5u %5u\n",
      CURPACK.cur_packid, hdr.txtsize, hdr.stor, hdr.dt, hdr.time, hdr.subj, hdr.syms, hdr.lsym,
      hdr.lwrd, hdr.lbyte, hdr.gwrd, hdr.lgdbf, hdr.cwrd, hdr.cdbuf, hdr.stptb);
}

std::string Dictionary_Counters(const GLOB_HDR& hdr) {
  return Format(
      "\tGDICT STATISTICS\n"
      "nsyms  sroot  ngword  groot ngsect  ngwbyte\n"
      "=====  =====  ======  ===== ======  =======\n"
      "%5u  %5u  %6u  %5u  %6u  %7u\n",
      hdr.nsyms, hdr.sroot, hdr.ngword, hdr.groot, hdr.ngsect, hdr.ngwbyte);
}

std::string Report(Stats_Kind kind) {
  // The kind is the index, so a new kind needs its row at the same place in REPORT_FORMS.
  const Report_Form form = REPORT_FORMS[kind];
  std::string report = Title(form.title) + Pack_Counters(*CURPACK.cur_hdr);
  Print_Feed_Stats(report, kind);
  report += '\n';
  if (form.with_dictionary) report += Dictionary_Counters(db_ghdr);
  return report + '\n';
}

}  // namespace

void Print_Feed_Stats(std::string& report, Stats_Kind kind) {
  const bool rolling = kind == STATS_ROLLOVER || (kind == STATS_MISC && App_Id == APP_CLEANUP);
  Feed_Counts counts = Count_Feed_Stories();
  report += Stats_Detail_On && rolling ? Feed_Table(counts) : Feed_List(counts);
  report += '\n';
}

void Print_Db_Stats(Stats_Kind kind) {
  const Lock lock(Stats_Sem);
  if (kind == STATS_SCREEN) {
    Print("%s", Report(kind).c_str());
    return;
  }
  if (kind == STATS_ROLLOVER && CURPACK.cur_packid == 0) {
    // Pack 0 closes once in each turn of the ring, so a file covers one turn. The old file goes
    // first to free its name for the rename, and a failure of either call does not stop the
    // report.
    std::ignore = Remove_File(OLD_REPORT_FILE);
    std::ignore = Rename_File(REPORT_FILE, OLD_REPORT_FILE);
  }
  if (const File file(REPORT_FILE, Open_Mode::Append); file) {
    std::ignore = file.Append(Report(kind));
  } else {
    Log_Error(Format("Failed to Open/Create %s\n", REPORT_FILE));
  }
}

}  // namespace karvelon
