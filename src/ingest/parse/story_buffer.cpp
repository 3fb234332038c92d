/*
 * Finds the parts of a story buffer through its part table and copies the EM/LNM parts into
 * another buffer. Part_Of does the bounds check that the other functions rely on, and a single
 * part out of bounds makes them give nothing. The text parts are views, so the buffer must outlive
 * them.
 */
#include "ingest/parse/story_buffer.h"

#include <algorithm>

namespace karvelon {
namespace {

struct Emlnm_Fields {
  u16 PART_TABLE::*offset;
  u16 PART_TABLE::*length;
  u16 PART_TABLE::*word;
};

// Pointers to members let one loop handle the three sets of fields.
constexpr std::array<Emlnm_Fields, 3> EMLNM_PARTS{{
    {&PART_TABLE::emlnm1_off, &PART_TABLE::emlnm1_len, &PART_TABLE::emlnm_w1},
    {&PART_TABLE::emlnm2_off, &PART_TABLE::emlnm2_len, &PART_TABLE::emlnm_w2},
    {&PART_TABLE::emlnm3_off, &PART_TABLE::emlnm3_len, &PART_TABLE::emlnm_w3},
}};

}  // namespace

std::optional<Const_Bytes> Part_Of(Const_Bytes buffer, u16 offset, u16 length) {
  if (length == 0) return Const_Bytes{};
  // In a buffer of 100 bytes, offset 90 with length 10 passes and length 11 does not.
  if (size_t{offset} + length > buffer.size()) return std::nullopt;
  return buffer.subspan(offset, length);
}

std::optional<Text_Parts> Text_Parts_Of(Const_Bytes buffer, const PART_TABLE& table) {
  const auto head = Part_Of(buffer, table.head_off, table.head_len);
  const auto body = Part_Of(buffer, table.body_off, table.body_len);
  const auto trailer = Part_Of(buffer, table.trail_off, table.trail_len);
  const auto tickers = Part_Of(buffer, table.ticker_off, table.ticker_len);
  const auto subjects = Part_Of(buffer, table.subject_off, table.subject_len);
  if (!head || !body || !trailer || !tickers || !subjects) return std::nullopt;
  return Text_Parts{Text_Of(*head), Text_Of(*body), Text_Of(*trailer), Text_Of(*tickers),
                    Text_Of(*subjects)};
}

std::optional<size_t> Copy_Story_EMLNM(Const_Bytes source, Bytes target) {
  const auto from = Load<PART_TABLE>(source);
  // This first pass only checks and adds up, so that a refusal leaves the target untouched. The
  // second can then use each part without testing it again.
  size_t end = sizeof(PART_TABLE);
  for (const auto& [offset, length, word] : EMLNM_PARTS) {
    if (!Part_Of(source, from.*offset, from.*length)) return std::nullopt;
    end += from.*length;
  }
  // Parts that would exactly fill the target are refused too, so at least one byte stays free
  // behind them.
  if (end >= target.size()) return std::nullopt;

  // The target's own table is loaded so that its other fields survive the store below.
  auto to = Load<PART_TABLE>(target);
  u16 position = sizeof(PART_TABLE);
  for (const auto& [offset, length, word] : EMLNM_PARTS) {
    to.*offset = position;
    to.*length = from.*length;
    to.*word = from.*word;
    std::ranges::copy(*Part_Of(source, from.*offset, from.*length), target.begin() + position);
    position += from.*length;
  }
  Store(target, 0, to);
  return end;
}

}  // namespace karvelon
