#include "cleanup/rebuild/story_loop.h"

#include "cleanup/backup/old_records.h"
#include "cleanup/backup/old_texts.h"
#include "cleanup/rebuild/story_rebuild.h"
#include "cleanup/switches.h"
#include "cleanup/timing.h"
#include "ingest/links/link_story.h"
#include "ingest/links/linking.h"
#include "ingest/parse/story_text.h"
#include "ingest/process_story.h"
#include "ingest/records/story_records.h"
#include "ingest/story_state.h"
#include "platform/host/console.h"
#include "platform/log.h"
#include "rollover/pack_save.h"
#include "rollover/rollover.h"
#include "rollover/statistics.h"
#include "storage/settings.h"
#include "storage/status.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"
#include "storage/tables/users.h"

namespace karvelon {
namespace {

using enum Outcome;

constexpr u16 STORIES_PER_PROGRESS_LINE = 50;

struct Story_Loop {
  CLEANUP_CTX& ctx;
  STORY_ID reading;  // in the Backup
  u32 start_ms = Get_Ms_Count();
  u32 store_ms = 0;
  u32 quick_save_ms = 0;
};

Outcome Fail_With(const std::string& message) {
  Log_Error(message);
  return Failed;
}

Outcome Roll_Over(Story_Loop& loop) {
  Log_Msg("PackRollover");
  Print_Db_Stats(STATS_MISC);

  CLEANUP_STATUS& status = loop.ctx.status;
  if (!status.Covers(CURPACK.next_packid)) status.last_pack = CURPACK.next_packid;
  status.restart_pack = loop.reading.pack;
  status.restart_story = loop.reading.story;
  if (Write_Status_File(status) != DB_OK) return Status_In_Doubt;

  if (const int rc = Rollover_Pack()) {
    return Fail_With(Format("Rollover_Pack failed (db_errno=%d)!", rc));
  }
  Start_Db_Writeback();  // the disk takes the closed pack while the next is filled
  return Done;
}

Outcome Quick_Save(Story_Loop& loop) {
  const int rc = Timed(loop.quick_save_ms, Quick_Save_Current_Pack);
  const CLEANUP_CTX& ctx = loop.ctx;
  Log_Msg(Format("Quick Save of Current Pack (count=%u) {%u,%u,%u,%u,%u]",
                 ctx.story.hdr.new_id.story, loop.store_ms, loop.quick_save_ms, ctx.old.expand_ms,
                 ctx.old.read_time_ms, Get_Ms_Count() - loop.start_ms));
  return rc == DB_OK ? Done : Fail_With(Format("Saved Failed (%d)", rc));
}

void Print_Progress(const NEW_STORY_HDR& hdr) {
  constexpr std::string_view FILTER_MARKS = " AN";
  const std::string_view headline = Headline_Text(hdr.headline);
  Print("(%u/%u)%c%c>>%.*s<<\n", hdr.new_id.pack, hdr.new_id.story,
        FILTER_MARKS[static_cast<size_t>(Number_Filter_Mode)], Stop_Indexing ? 'T' : ' ',
        static_cast<int>(headline.size()), headline.data());
}

// A story that was wanted, and that no rule deleted.
void Lose_Story(CLEANUP_CTX& ctx, STORY_ID id) {
  ++ctx.deleted.lost_stories;
  const std::string_view headline = Headline_Text(ctx.story.record.headline);
  Log_Msg(Format("Story Lost: (%u,%u) %.*s", id.pack, id.story, static_cast<int>(headline.size()),
                 headline.data()),
          "WARNING");
}

// Process_Story does without a previous take that it cannot read. Here that would cut a chain which
// the Backup, about to be overwritten, still has whole.
int Process_Chained_Story(Story_In_Hand& story) {
  const STORY_ID prev = story.record.take_links.prev;
  const bool chained = Is_Stored(prev);
  const int rc = Process_Story(story.stybuf, story.hdr, prev, story.link_bitmap);
  if (rc < 0 || !chained) return rc;
  TAKE_LINKS links;
  return Read_Take_Links(story.hdr.new_id, links) == DB_OK && links.prev == prev ? rc
                                                                                 : DB_READ_FAILED;
}

// Whether Process_Story refused the story itself, rather than failed on the disk or for memory. A
// story that does not fit an empty pack is one: rolling over for it would go on to empty the ring.
bool Is_Refused(int rc) {
  return rc == DB_TOO_LONG || rc == DB_OUT_OF_RANGE ||
         (rc == DB_PACK_FULL && CURPACK.cur_hdr->stor == 0);
}

// Process_Story has taken back all that the story indexed before it was refused.
Outcome Lose_Refused_Story(Story_Loop& loop, const std::string& refusal) {
  Log_Msg(refusal, "WARNING");
  Lose_Story(loop.ctx, loop.reading);
  return Done;
}

// A hidden story is there for the other stories of its link, but no reader is offered it.
Outcome Store_Story(Story_Loop& loop, bool hidden) {
  Story_In_Hand& story = loop.ctx.story;
  const auto store = [&] { return Process_Chained_Story(story); };
  int rc = Timed(loop.store_ms, store);
  if (rc == DB_PACK_FULL && !Is_Refused(rc)) {
    if (const Outcome outcome = Roll_Over(loop); outcome != Done) return outcome;
    rc = Timed(loop.store_ms, store);
  }
  if (rc < 0) {
    const std::string failure = Format("Process_Story failed <rc=%d>", rc);
    return Is_Refused(rc) ? Lose_Refused_Story(loop, failure) : Fail_With(failure);
  }

  const u16 number = story.hdr.new_id.story;
  if (hidden) Bms_Clear(CURPACK.cur_hdr->livebms, number);
  if (Verbose_On || (number + 1) % STORIES_PER_PROGRESS_LINE == 0) Print_Progress(story.hdr);
  return (number + 1) % Hdr_Ring_Size == 0 ? Quick_Save(loop) : Done;
}

// Whether the story in hand, read from `id`, is now ready to be stored.
bool Rebuild_Story(CLEANUP_CTX& ctx, STORY_ID id, bool temporary,
                   const Indexed_Section& indexed = {}) {
  const STORY_RECORD& record = ctx.story.record;
  const int rc = Make_Stybuf(ctx.story, temporary, indexed);
  if (rc < 0) {
    Log_Msg(Format("cannot Make_Stybuf <rc=%d>", rc), "WARNING");
    Lose_Story(ctx, id);
  }
  if (rc <= 0) return rc == 0;

  ++ctx.deleted.by_feed[record.feedId];
  if (Verbose_On) {
    const DB_TIME time = record.story_time;
    Log_Msg(Format("Story Deleted: %u %u/%u %u:%u %30.30s", record.feedId, time.month, time.day,
                   time.hour, time.minute, record.headline.data()),
            "INFO");
  }
  return false;
}

// Making a link's story is what releases the link, so it is made even when it is not wanted.
Outcome Release_Closed_Links(Story_Loop& loop) {
  while (Find_Closed_Link(Last_Story_Minute)) {
    const int listed = Make_Link_Story();
    if (listed < 0) return Fail_With(Format("Make_Link_Story failed <rc=%d>", listed));
    if (listed == 0) break;
    if (!Keep_Link_Stories) continue;
    Make_Link_Story_Header(loop.ctx.story);
    Is_Link_Story = true;
    Storing_Again = false;
    if (!Rebuild_Story(loop.ctx, loop.reading, /*temporary=*/true)) break;
    if (const Outcome outcome = Store_Story(loop, /*hidden=*/false); outcome != Done) {
      return outcome;
    }
  }
  return Done;
}

// The rules that need no text.
bool Is_Deleted(const STORY_RECORD& record, STORY_ID id, bool keep) {
  const bool linked = record.link_key[0] != 0 && !record.link_refs.first.Is_None();
  if (!keep && !linked) return true;
  if (record.feedId != 0 && Has_Feed_Slot(record.feedId)) return false;
  Log_Msg(Format("Invalid feedId (%u,%u,%u)", id.pack, id.story, record.feedId), "WARNING");
  return true;
}

Outcome Move_Story(Story_Loop& loop) {
  auto& [status, old, story, deleted] = loop.ctx;
  const STORY_ID id = loop.reading;
  const int keep = Get_Story_Header(old, id, story.record);
  if (keep < 0) return Failed;
  if (Is_Deleted(story.record, id, keep != 0)) {
    ++deleted.by_feed[story.record.feedId];
    return Done;
  }
  const PACK_HDR& old_hdr = old.pack_hdrs[id.pack];
  const bool temporary = Bms_Test(old_hdr.tempbms, id.story);
  // It lists numbers that are about to change, and its link will get a new one.
  if (Is_Generated_Link_Story(story.record, temporary)) return Done;

  if (const auto [rc, damaged] = Read_Story_Text(old, id, story); rc != DB_OK) {
    Log_Msg(Format("cannot read story(%u,%u) <rc=%d>", id.pack, id.story, rc), "WARNING");
    if (damaged) Lose_Story(loop.ctx, id);
    return damaged ? Done : Failed;
  }
  Is_Link_Story = false;
  Storing_Again = true;
  New_Subject_Coding = old_hdr.format == New_Pack_Format;
  const auto indexed = [&loop, id](std::string_view label) {
    return Has_Indexed_Section(loop.ctx.old, id, label);
  };
  if (!Rebuild_Story(loop.ctx, id, temporary, indexed)) return Done;
  if (const Outcome outcome = Store_Story(loop, keep == 0); outcome != Done) return outcome;
  return Release_Closed_Links(loop);
}

Outcome Move_Pack(Story_Loop& loop) {
  const u16 pack = loop.reading.pack;
  if (const int rc = Load_Cleanup_Pack(loop.ctx.old, pack)) {
    return Fail_With(Format("cannot Load Pack %u <rc=%d>", pack, rc));
  }
  const u16 stories = loop.ctx.old.pack_hdrs[pack].stor;
  for (; loop.reading.story < stories; ++loop.reading.story) {
    if (const Outcome outcome = Move_Story(loop); outcome != Done) return outcome;
  }
  loop.ctx.deleted.examined_stories += stories;
  return Done;
}

}  // namespace

Outcome Move_Stories(CLEANUP_CTX& ctx) {
  const u16 end_pack = ctx.status.last_pack;
  Story_Loop loop{ctx, {ctx.status.restart_pack, ctx.status.restart_story}};
  for (;; loop.reading = {Pack_After(loop.reading.pack), 0}) {
    const Outcome outcome = Move_Pack(loop);
    if (outcome != Done || loop.reading.pack == end_pack) return outcome;
  }
}

}  // namespace karvelon
