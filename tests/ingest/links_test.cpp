/*
 * Follows links, the chains of related stories, from the first take offered to the link story that
 * lists them. A link lives in the table Db_Links while it is open. Find_Closed_Link picks one that
 * is due and leaves its index in Selected_Link; Make_Link_Story or Merge_Link_Takes then works on
 * that one. Make_Link_Story also writes the references into the story records and drops the link,
 * so the order of these calls matters in every test.
 */
#include "ingest/links/link_file.h"
#include "ingest/links/link_story.h"
#include "ingest/links/linking.h"
#include "ingest/links/merged_takes.h"
#include "ingest/parse/story_text.h"
#include "ingest/process_story.h"
#include "ingest/records/story_records.h"
#include "open_site.h"
#include "storage/status.h"
#include "storage/tables/perm_area.h"
#include "support/faults/faults.h"

namespace karvelon::test {
namespace {

using testing::EndsWith;
using testing::StartsWith;
using Links = Open_Site;

// Stores a story and leaves its link in the table.
STORY_ID Enter(const Story& story) {
  EXPECT_GE(Offer(story), 0);
  // A global that the next stored story overwrites, so the id is taken at once.
  return Last_Story_Hdr.id;
}

STORY_ID Enter(const std::string& key, bool continued = true) {
  return Enter(Story{.link_key = key, .continued = continued});
}

// With with_links false the tests ask for what the records hold after a release; with true they
// also see links that are still in the table.
LINK_REFS Refs_Of(STORY_ID id, bool with_links) {
  STORY_RECORD record;
  EXPECT_EQ(Get_Story_Record(id, record, with_links), DB_OK);
  return record.link_refs;
}

void Expect_Linked(const std::vector<STORY_ID>& takes, STORY_ID last, bool with_links) {
  for (size_t i = 0; i < takes.size(); ++i) {
    // For takes a, b and c, take b must name a as first, c as next and a as previous. last is
    // passed in because an open link does not know it yet.
    const LINK_REFS expected{takes[0], last, i + 1 < takes.size() ? takes[i + 1] : NO_STORY,
                             i > 0 ? takes[i - 1] : NO_STORY};
    EXPECT_EQ(Refs_Of(takes[i], with_links), expected) << "take " << i << " of " << takes.size();
  }
}

// Means something only after Find_Closed_Link has returned true.
Link_Status Selected_Status() { return Db_Links.record->hdrs[Selected_Link].status; }

TEST_F(Links, OfAnyLengthAreKnownWhileOpenSurviveASaveAndAreWrittenOnRelease) {
  // Their stories take turns, so that the chains of headers grow through one another.
  const std::vector<size_t> lengths{23, 1, 11, 2};
  std::vector<std::vector<STORY_ID>> links(lengths.size());
  std::vector<Story> stories;
  for (size_t take = 0; take < lengths[0]; ++take) {
    for (size_t link = 0; link < lengths.size(); ++link) {
      if (take >= lengths[link]) continue;
      // The id is foretold from the place in the list, so it has to be noted before the story is
      // added. Stories 0 to 3 open the four links, story 4 is the second take of link 0 and story
      // 5 that of link 2.
      links[link].push_back({0, static_cast<u16>(stories.size())});
      stories.push_back({.link_key = std::to_string(link), .continued = true});
    }
  }
  Fill(site_, stories);

  While_Open([&] {
    for (const auto& takes : links) Expect_Linked(takes, NO_STORY, true);
    Link_Table backup;
    ASSERT_EQ(Alloc_Link_Buffers(backup), DB_OK);
    ASSERT_EQ(Load_Link_Hdr(backup, 1, Pack_Hdrs[1]), DB_OK);  // empty, so it gets pack 0's record
    EXPECT_EQ(Get_Link_Info(backup, links[0][20]), Refs_Of(links[0][20], true));

    // A link that nobody closes becomes due 90 minutes after its last take, not a minute earlier.
    EXPECT_FALSE(Find_Closed_Link(NINE_O_CLOCK + 89));
    for (const auto& takes : links) {
      ASSERT_TRUE(Find_Closed_Link(NINE_O_CLOCK + 90));
      // Checked before the release, which removes the link from the table. Being selected has
      // already given the link its last take.
      Expect_Linked(takes, takes.back(), true);
      ASSERT_EQ(Make_Link_Story(), 1);
      // Five lines surround the list: the title, the introduction, and a blank line after each of
      // them and after the list.
      EXPECT_EQ(std::ranges::count(Story_Text(), '\n'), takes.size() + 5);
      EXPECT_FALSE(Get_Link_Info(Db_Links, takes.back()));
    }
    EXPECT_EQ(Db_Links.record->list.count, 0);
    Save_Database();
  });
  While_Open([&] {
    for (const size_t link : {0, 2, 3}) Expect_Linked(links[link], links[link].back(), false);
    // Link 1 had a single take, and such a link leaves no references in the record.
    EXPECT_EQ(Refs_Of(links[1][0], true), NO_LINK_REFS);
  });
}

TEST_F(Links, AreJoinedOnlyByFirstTakesOfTheSameFeedAndKey) {
  While_Open([] {
    const STORY_ID first = Enter("K");
    // Neither of these two asks to be continued, so they open no link of their own and show only
    // that they do not join K.
    std::vector<STORY_ID> strangers{Enter("other", false),
                                    Enter(Story{.feed = 11, .link_key = "K"})};
    Story_Input input = Input_For({.link_key = "K"});
    // Passed in as a further take of the first story, so it does not join the link although its
    // key matches.
    EXPECT_EQ(Process_Story(input.buffer, input.hdr, first), 0);
    strangers.push_back(input.hdr.new_id);
    Is_Link_Story = true;
    strangers.push_back(Enter("K"));
    // The flag is global; left set, it would keep the next two stories out of the link as well.
    Is_Link_Story = false;
    const STORY_ID closing = Enter("K", false);
    const STORY_ID late = Enter("K");

    // A closed link still accepts takes until it is released, and its last take moves on to the
    // newcomer.
    Expect_Linked({first, closing, late}, late, true);
    for (const STORY_ID id : strangers) EXPECT_EQ(Refs_Of(id, true), NO_LINK_REFS);
  });
}

TEST_F(Links, AreListedInALinkStory) {
  While_Open([] {
    Enter(Story{.headline = "ABC>DEF", .feed = 22, .time = March(1, 23, 50), .continued = true});
    // Five past midnight is 15 minutes after 23:50: the age has to be taken across midnight, and
    // the link is not due.
    EXPECT_FALSE(Find_Closed_Link(5));
    Enter(Story{.headline = "MORE", .feed = 22, .time = {0, 5, 0, 2001, 12, 2}});
    ASSERT_TRUE(Find_Closed_Link(5));
    ASSERT_EQ(Make_Link_Story(), 1);
    // The title stops at the '>' of the first headline, while the list and the template's headline
    // keep it whole.
    EXPECT_STREQ(Story_Text_Buf.data(),
                 "LINK STORY: ABC(Completed)\r\n\r\n"
                 "The following is the list of headlines for the linked story:\r\n\r\n"
                 "0:0 03/01/96 23:50 ABC>DEF\r\n0:1 12/02/01 00:05 MORE\r\n\r\n");
    EXPECT_EQ(Headline_Text(Link_Story_Template.headline), "LINK STORY: ABC>DEF");

    const std::string headline(sizeof(Headline), 'H');
    std::vector<STORY_ID> takes(500);
    for (STORY_ID& id : takes) {
      id = Store_Story({.headline = headline, .link_key = "K", .continued = true});
    }
    // Minute 0 counts as the midnight after nine o'clock, 900 minutes later, so the link is due.
    ASSERT_TRUE(Find_Closed_Link(0));
    ASSERT_EQ(Make_Link_Story(), 1);
    const std::string text(Story_Text());
    EXPECT_THAT(text,
                StartsWith("LINK STORY: " + headline.substr(0, 104) + "(Too Long to complete)"));
    EXPECT_THAT(text, EndsWith("09:00 " + headline + "\r\n\r\n"));
    // The list stops at a whole line close to the limit of the text, so the size is bounded from
    // both sides.
    EXPECT_TRUE(text.size() > 62850 && text.size() <= 63002) << text.size();
    Roll_Over();  // from here on the records come from the file
    Expect_Linked(takes, takes.back(), false);
  });
}

TEST_F(Links, CrowdOutTheOldestAndThenRefuseNewHeaders) {
  While_Open([] {
    Store_Story({.link_key = "roomy", .continued = true});
    const Story full{.link_key = "full", .continued = true};
    // Fills one header to its last place, so that a further take of this link needs a second
    // header.
    for (int take = 0; take < TAKES_PER_HDR; ++take) Store_Story(full);
    // Together with the two links above this leaves exactly two headers free.
    for (int link = 2; link < MAX_LINK_HDRS - 2; ++link) {
      Store_Story({.link_key = std::to_string(link), .continued = true});
    }
    EXPECT_FALSE(Find_Closed_Link(NINE_O_CLOCK));
    Enter("last but one");
    ASSERT_TRUE(Find_Closed_Link(NINE_O_CLOCK));
    // With one header left the oldest link is offered for release, although it is neither closed
    // nor due. Nothing releases it here, so the table goes on filling.
    EXPECT_EQ(Selected_Link, 0);
    EXPECT_EQ(Selected_Status(), LINK_CROWDED_OUT);

    // Takes the last header. After it a new link and a full one are refused, but a link with room
    // in its header still grows.
    EXPECT_TRUE(Get_Link_Info(Db_Links, Enter("last")));
    EXPECT_FALSE(Get_Link_Info(Db_Links, Enter("too many")));
    EXPECT_FALSE(Get_Link_Info(Db_Links, Enter(full)));
    EXPECT_TRUE(Get_Link_Info(Db_Links, Enter("roomy")));
  });
}

TEST_F(Links, OfAnExpiredPackDoNotMixWithThoseOfThePackThatTakesItsBank) {
  While_Open([] {
    const Story old{.link_key = "old", .continued = true, .link_bitmap = STORY_BMS{1}};
    const std::vector old_takes{Enter(old), Enter(old)};
    Roll_Over();
    EXPECT_FALSE(Find_Closed_Link(NINE_O_CLOCK));
    Enter(Story{});
    Roll_Over();

    // The two new stories are numbers 0 and 1 of pack 2, as the old takes were in pack 0. A lookup
    // by number alone would give the unlinked story the references and the bitmap of an old take.
    const STORY_ID linked = Enter("new");
    const STORY_ID unlinked = Enter(Story{});
    EXPECT_FALSE(Get_Link_Info(Db_Links, unlinked));
    EXPECT_EQ(Find_Link_Bitmap(Db_Links, unlinked), nullptr);
    ASSERT_TRUE(Find_Closed_Link(NINE_O_CLOCK));
    EXPECT_EQ(Selected_Status(), LINK_TOO_OLD);
    EXPECT_EQ(Make_Link_Story(), 1);
    // The release still reaches the records of the old pack.
    Expect_Linked(old_takes, old_takes.back(), false);
    Expect_Linked({linked}, NO_STORY, true);
  });
}

TEST_F(Links, ReportAFailedTransferButPassOverTakesThatAreGone) {
  While_Open([] {
    for (const char* key : {"read", "write", "half gone", "gone"}) Enter(key);
    Roll_Over();
    for (const char* key : {"read", "write", "half gone"}) Enter(key);
    const auto release = [](const std::vector<Fault>& faults) {
      // The faults last until the lambda returns and so cover both the search and the release.
      const Interception disk(faults);
      EXPECT_TRUE(Find_Closed_Link(0));
      return Make_Link_Story();
    };
    EXPECT_EQ(release({{.call = Call::Read, .file = "np0"}}), DB_READ_FAILED);
    EXPECT_EQ(release({{.call = Call::Write, .file = "np0"}}), DB_WRITE_FAILED);

    // Takes all stories away from pack 0. "half gone" keeps its take in pack 1, and "gone" keeps
    // none.
    Pack_Hdrs[0].stor = 0;
    // Cleared so that the check below proves that the release sets the feed from a take that is
    // left.
    Link_Story_Template.feedId = 0;
    EXPECT_EQ(release({}), 1);
    // The first take would have supplied the title, so the text begins without one.
    EXPECT_THAT(Story_Text_Buf.data(), StartsWith("(Too Long to complete)"));
    EXPECT_EQ(Link_Story_Template.feedId, PLAIN_FEED);
    EXPECT_EQ(release({}), 0);
    // Four links and four releases: a link is dropped even when its transfer failed.
    EXPECT_EQ(Db_Links.record->list.count, 0);
  });
}

TEST_F(Links, WithABitmapKeepTheirEmlnmPartsAndCanBeMerged) {
  While_Open([] {
    Merged_Link merged;
    // No link has been selected yet.
    EXPECT_EQ(Merge_Link_Takes(merged), DB_FAILED);
    Story take{.profiles = {5, 6},
               .link_key = "K",
               .link_bitmap = STORY_BMS{1},
               .emlnm = {"0123456789", "", "abcde"}};
    EXPECT_EQ(Offer(take), 0);  // no link, so no block
    take.continued = true;
    EXPECT_EQ(Offer(take), 1);
    take.body = std::string(2000, 'x');
    take.profiles = {7};
    take.link_bitmap = STORY_BMS{4};
    take.extra = Stored_Form(PROFILE_BMS{1 << 5});
    take.continued = false;
    EXPECT_EQ(Offer(take), 1);
    // Any take leads to the bitmap of the whole link, which joins those of its takes: 1 | 4 = 5.
    EXPECT_EQ(*Find_Link_Bitmap(Db_Links, {0, 2}), STORY_BMS{5});

    ASSERT_TRUE(Find_Closed_Link(NINE_O_CLOCK));
    ASSERT_EQ(Merge_Link_Takes(merged), 2);
    EXPECT_EQ(merged.heading.id, (STORY_ID{0, 1}));
    // The takes hit profiles 5, 6 and 7 between them, but the second one carries profile 5 in its
    // extra data, which takes it out of the result.
    EXPECT_EQ(merged.prf_hits, PROFILE_BMS{1 << 6 | 1 << 7});
    EXPECT_EQ(merged.takes[1].text, Expected_Text(take));
    PART_TABLE table{};
    table.emlnm1_off = 88;
    table.emlnm1_len = 10;
    // The parts lie end to end: the first covers 88 to 97, the empty second has length 0 at 98,
    // and the third starts there too.
    table.emlnm2_off = table.emlnm3_off = 98;
    table.emlnm3_len = 5;
    EXPECT_EQ(Text_Of(merged.takes[1].emlnm), Stored_Form(table) + "0123456789abcde");

    // Together with the body of 2000 this exceeds the limit. The story itself is still stored and
    // readable, but without its tail, and one take without that block makes the whole merge fail.
    take.emlnm[1].resize(TEXT_LIMIT - 2000);
    Stored_Story stored;
    EXPECT_EQ(Read_Story(Enter(take), stored), 1);
    EXPECT_TRUE(Tail_Of(stored.bytes).empty());
    EXPECT_EQ(Merge_Link_Takes(merged), DB_FAILED);
  });
}

}  // namespace
}  // namespace karvelon::test
