#pragma once
// What the picture decoders say while a picture loads: Qt's image readers
// speak through Qt's message handler, libtiff through its own. While a
// DecoderMessages lives, whatever they say on its thread is kept in it and
// never reaches the terminal; it is the cause of a failed load, or the sign
// that a decoder filled in data the file did not hold.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::pictures {

class DecoderMessages {
 public:
  struct Message {
    bool error = false;    // a critical message or a libtiff error; else a warning or less
    std::string category;  // Qt's logging category ("qt.gui.imageio.jpeg"), or "libtiff"
    std::string text;      // UTF-8, one line, without control characters or a final full stop
  };

  // Routes this thread's messages here until destroyed; other threads'
  // messages, and this thread's afterwards, go where they went before. Any
  // message handler installed since is kept behind this routing.
  DecoderMessages();
  ~DecoderMessages();
  DecoderMessages(const DecoderMessages&) = delete;
  DecoderMessages& operator=(const DecoderMessages&) = delete;

  // The last error said, if any, and the last message of any kind.
  const std::optional<Message>& LastError() const { return last_error_; }
  const std::optional<Message>& Last() const { return last_; }
  // The first message in which the JPEG decoder says that data ran out or
  // was lost, so that it filled in part of the picture itself.
  const std::optional<Message>& DataMissing() const { return data_missing_; }

  // Called by the routing only.
  void Keep(Message message);

 private:
  std::optional<Message> last_error_;
  std::optional<Message> last_;
  std::optional<Message> data_missing_;
  DecoderMessages* outer_;
};

}  // namespace quarrow::pictures
