/*
 * Maps document positions to display rows and back. A block longer than kLongLine is split into
 * rows of row_length_ characters, and any other block is a single row. Only the long blocks are
 * stored, in document order, with the number of extra rows before each, so lookups are binary
 * searches over that short list. Reset builds the list from the whole document, Change patches it
 * after an edit, and both finish with Recount. Lookups combine the list with the live document, so
 * Change must follow an edit before the next lookup.
 */
#include "window/MessageRows.h"

#include <QTextDocument>
#include <algorithm>

namespace quarrow::window {

// The document is held by reference and must outlive this object. The row length is kept at 1 or
// more because it is a divisor.
MessageRows::MessageRows(const QTextDocument& document, int row_length)
    : document_(document), row_length_(std::max(1, row_length)) {
  Reset();
}

void MessageRows::SetRowLength(int row_length) {
  row_length = std::max(1, row_length);
  if (row_length == row_length_) return;
  row_length_ = row_length;
  Reset();
}

MessageRows::LongLine MessageRows::Measure(const QTextBlock& block) const {
  const int position = block.position();
  // A block's length includes its closing separator, so an empty line measures 0 here.
  const int length = block.length() - 1;
  return {position, block.blockNumber(), length, RowCountOf(position, length)};
}

int MessageRows::RowStart(const LongLine& line, int k) const {
  // Each start is worked out from k alone, so a shift in one row does not carry on to later ones.
  // With rows of 100, row 1 starts at 100, or at 101 if a pair occupies 99 and 100.
  int offset = k * row_length_;
  if (k > 0 && offset < line.length) {
    // Never between the halves of a surrogate pair: the pair goes with the
    // row it starts in.
    if (document_.characterAt(line.position + offset).isLowSurrogate() &&
        document_.characterAt(line.position + offset - 1).isHighSurrogate()) {
      ++offset;
    }
  }
  return std::min(offset, line.length);
}

int MessageRows::RowCountOf(int position, int length) const {
  if (length <= kLongLine) return 1;
  // Rounds up: with rows of 100, 250 characters make (250 + 99) / 100 = 3 rows. For 201 characters
  // with a pair at 199 and 200, row 2 would start at 201, the line's end, so 2 rows remain.
  const int rows = (length + row_length_ - 1) / row_length_;
  const LongLine line{position, 0, length, rows};
  // The last row can vanish when a pair moved its start to the line's end.
  return RowStart(line, rows - 1) >= length ? rows - 1 : rows;
}

void MessageRows::Reset() {
  long_.clear();
  for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
    if (block.length() - 1 > kLongLine) long_.push_back(Measure(block));
  }
  block_count_ = document_.blockCount();
  characters_ = document_.characterCount();
  Recount();
}

// Expects the document to hold the edit already: removed counts characters of the old text, added
// those of the new.
void MessageRows::Change(int from, int removed, int added) {
  const int last = document_.characterCount() - 1;
  from = std::clamp(from, 0, last);
  const int new_end = std::clamp(from + std::max(added, 0), from, last);
  // Deleting the break at 300 between long lines at 0 and 301 gives from 300 and old_end 301. Both
  // old entries are dropped and the joined block is measured once. The wider type keeps the sum
  // from overflowing.
  const long long old_end = static_cast<long long>(from) + std::max(removed, 0);
  const int block_shift = document_.blockCount() - block_count_;

  std::vector<LongLine> next;
  next.reserve(long_.size() + 1);
  std::size_t i = 0;
  // Lines that end (break included) before the change are as they were.
  for (; i < long_.size() && long_[i].position + long_[i].length < from; ++i) next.push_back(long_[i]);
  // Lines the change touched are read again, from the document as it is now.
  while (i < long_.size() && long_[i].position <= old_end) ++i;
  // Both ends are inclusive: a line that began exactly at old_end was dropped above and now begins
  // at new_end, so it is read again here.
  QTextBlock block = document_.findBlock(from);
  for (int position = block.position(); block.isValid() && position <= new_end; block = block.next()) {
    if (block.length() - 1 > kLongLine) next.push_back(Measure(block));
    position += block.length();
  }
  // Lines after it moved by what it added and removed.
  const int shift = document_.characterCount() - characters_;
  for (; i < long_.size(); ++i) {
    LongLine line = long_[i];
    line.position += shift;
    line.number += block_shift;
    next.push_back(line);
  }
  long_ = std::move(next);
  // The stored totals may change only now, because both shifts are measured against the old ones.
  block_count_ = document_.blockCount();
  characters_ = document_.characterCount();
  Recount();
}

void MessageRows::Recount() {
  extra_before_.resize(long_.size());
  int extra = 0;
  for (std::size_t i = 0; i < long_.size(); ++i) {
    extra_before_[i] = extra;
    // A line's first row is already counted by its block. With 10 blocks and long lines of 3 and 4
    // rows, extra_before_ is 0 and 2, and count_ is 15.
    extra += long_[i].rows - 1;
  }
  count_ = block_count_ + extra;
}

std::size_t MessageRows::LongFrom(int block_number) const {
  // Gives the first long line at or after the block, or the list's size if there is none. It
  // relies on long_ being sorted by number.
  const auto it = std::lower_bound(long_.begin(), long_.end(), block_number,
                                   [](const LongLine& line, int number) { return line.number < number; });
  return static_cast<std::size_t>(it - long_.begin());
}

int MessageRows::FindLong(int block_number) const {
  const std::size_t i = LongFrom(block_number);
  if (i == long_.size() || long_[i].number != block_number) return -1;
  return static_cast<int>(i);
}

int MessageRows::FirstRowOfLine(int block_number) const {
  const std::size_t i = LongFrom(block_number);
  // Past the last long line, all extra rows lie before the block.
  const int extra = i < long_.size() ? extra_before_[i] : count_ - block_count_;
  return block_number + extra;
}

MessageRows::Row MessageRows::ShortRow(const QTextBlock& block, int index) {
  Row row;
  row.block = block;
  row.index = index;
  row.start = block.position();
  row.end = row.start + block.length() - 1;
  return row;
}

MessageRows::Row MessageRows::LongRow(const LongLine& line, int first_row, int k) const {
  Row row;
  row.block = document_.findBlockByNumber(line.number);
  row.index = first_row + k;
  row.start = line.position + RowStart(line, k);
  row.last_in_line = k + 1 >= line.rows;
  // A row ends where the next one starts, so rows leave no gaps even when a pair moves a start.
  row.end = row.last_in_line ? line.position + line.length : line.position + RowStart(line, k + 1);
  return row;
}

MessageRows::Row MessageRows::At(int index) const {
  index = std::clamp(index, 0, count_ - 1);
  // The last long line whose first row is at or before index.
  std::size_t lo = 0;
  std::size_t hi = long_.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (long_[mid].number + extra_before_[mid] <= index) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  int number = index;
  if (lo > 0) {
    const LongLine& line = long_[lo - 1];
    const int first = line.number + extra_before_[lo - 1];
    if (index < first + line.rows) return LongRow(line, first, index - first);
    // If block 5 is the only long line and has 3 rows, it fills rows 5 to 7, and row 9 is block 9
    // - 2 = 7.
    number = index - (extra_before_[lo - 1] + line.rows - 1);
  }
  return ShortRow(document_.findBlockByNumber(number), index);
}

MessageRows::Row MessageRows::Of(int position, bool at_row_end) const {
  position = std::clamp(position, 0, document_.characterCount() - 1);
  const QTextBlock block = document_.findBlock(position);
  const int number = block.blockNumber();
  const int i = FindLong(number);
  if (i < 0) return ShortRow(block, FirstRowOfLine(number));
  const LongLine& line = long_[static_cast<std::size_t>(i)];
  const int offset = position - line.position;
  // Division can overshoot by one. With rows of 100 and a pair at 99 and 100, offset 100 gives k =
  // 1, but row 1 starts at 101, so the next line steps back to row 0.
  int k = std::min(offset / row_length_, line.rows - 1);
  if (k > 0 && offset < RowStart(line, k)) --k;
  // A position on a boundary is both the end of one row and the start of the next; at_row_end
  // picks the earlier.
  if (at_row_end && k > 0 && offset == RowStart(line, k)) --k;
  return LongRow(line, line.number + extra_before_[static_cast<std::size_t>(i)], k);
}

}  // namespace quarrow::window
