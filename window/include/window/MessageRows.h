#pragma once
// The rows in which the message box shows its document: one row a line
// (block), except that a line longer than kLongLine characters is shown in
// rows of RowLength() characters, a wrap made in the view only. Row k of such
// a line starts at character k * RowLength(), one later where that would
// split a surrogate pair.
//
// Rows are found from the document's own block index and a short sorted list
// of the long lines, so no lookup reads or lays out a line's text. Change()
// keeps the list up to date from QTextDocument::contentsChange; it reads only
// the lines the change touched.

#include <QTextBlock>
#include <vector>

class QTextDocument;

namespace quarrow::window {

class MessageRows {
 public:
  static constexpr int kLongLine = 4096;

  // row_length: at least 1.
  MessageRows(const QTextDocument& document, int row_length);

  int RowLength() const { return row_length_; }
  // Reads every line again when the length changes.
  void SetRowLength(int row_length);

  // Reads every line again (after the whole text was replaced).
  void Reset();
  // The text from `from` on lost `removed` characters and gained `added`, as
  // contentsChange reports it (a count may reach past the document's end).
  void Change(int from, int removed, int added);

  // At least 1: an empty document has one empty row.
  int Count() const { return count_; }

  struct Row {
    QTextBlock block;
    int index = 0;   // the row's number
    int start = 0;   // document position of its first character
    int end = 0;     // document position after its last character
    bool last_in_line = true;  // false on all but the last row of a long line
  };
  // Row `index`, clamped to [0, Count() - 1].
  Row At(int index) const;
  // The row that shows the cursor at `position`. A position on the boundary
  // between two rows of a long line belongs to the later row, or to the
  // earlier one when `at_row_end`.
  Row Of(int position, bool at_row_end = false) const;
  // The first row of the line with this block number.
  int FirstRowOfLine(int block_number) const;

 private:
  struct LongLine {
    int position;  // of the block
    int number;    // of the block
    int length;    // characters, without the line break
    int rows;
  };
  LongLine Measure(const QTextBlock& block) const;
  int RowStart(const LongLine& line, int k) const;
  int RowCountOf(int position, int length) const;
  // The index in long_ of the first long line at or after this block number.
  std::size_t LongFrom(int block_number) const;
  // The index in long_ of the long line with this block number, or -1.
  int FindLong(int block_number) const;
  // The one row of a line that is not long.
  static Row ShortRow(const QTextBlock& block, int index);
  Row LongRow(const LongLine& line, int first_row, int k) const;
  void Recount();

  const QTextDocument& document_;
  int row_length_;
  std::vector<LongLine> long_;
  std::vector<int> extra_before_;  // rows beyond one line each, before long_[i]
  int block_count_ = 1;  // as at the last Reset or Change
  int characters_ = 1;
  int count_ = 1;
};

}  // namespace quarrow::window
