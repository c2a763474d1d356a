#include "DecoderMessages.h"

#include <tiffio.h>

#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace quarrow::pictures {

namespace {

thread_local DecoderMessages* current = nullptr;

std::mutex routing_mutex;
std::atomic<QtMessageHandler> qt_before{nullptr};
std::atomic<TIFFErrorHandler> tiff_warning_before{nullptr};
std::atomic<TIFFErrorHandler> tiff_error_before{nullptr};

constexpr int kMaxTextCharacters = 300;

std::string OneLine(const QString& raw) {
  QString text = raw;
  for (QChar& c : text) {
    if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
  }
  text = text.simplified();
  if (text.size() > kMaxTextCharacters) text = text.left(kMaxTextCharacters) + QStringLiteral("...");
  while (text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1String("..."))) text.chop(1);
  return text.toStdString();
}

// libjpeg's own texts for data that ran out (a cut file, a marker in the
// middle of a scan) or was lost (a bad code, a missing restart marker); it
// then fills the rest of the picture itself. Extraneous bytes between
// markers lose nothing.
bool SaysDataMissing(const DecoderMessages::Message& message) {
  if (message.category.find("jpeg") == std::string::npos) return false;
  const QString text = QString::fromStdString(message.text);
  if (text.contains(QLatin1String("Premature end of JPEG file"), Qt::CaseInsensitive)) return true;
  return text.startsWith(QLatin1String("Corrupt JPEG data"), Qt::CaseInsensitive) &&
         !text.contains(QLatin1String("extraneous bytes"), Qt::CaseInsensitive);
}

void RouteQt(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (current != nullptr && type != QtFatalMsg) {
    current->Keep({type == QtCriticalMsg, context.category != nullptr ? context.category : "", OneLine(text)});
    return;
  }
  if (const QtMessageHandler before = qt_before.load()) before(type, context, text);
}

std::string Format(const char* format, va_list arguments) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, arguments);
  return OneLine(QString::fromUtf8(text));
}

void RouteTiffWarning(const char* module, const char* format, va_list arguments) {
  if (current != nullptr) {
    current->Keep({false, "libtiff", Format(format, arguments)});
    return;
  }
  if (const TIFFErrorHandler before = tiff_warning_before.load()) before(module, format, arguments);
}

void RouteTiffError(const char* module, const char* format, va_list arguments) {
  if (current != nullptr) {
    current->Keep({true, "libtiff", Format(format, arguments)});
    return;
  }
  if (const TIFFErrorHandler before = tiff_error_before.load()) before(module, format, arguments);
}

// Puts the routing in front again, in case another handler was installed
// since; the one found there is where other threads' messages go on to.
void InstallRouting() {
  const std::lock_guard<std::mutex> lock(routing_mutex);
  const QtMessageHandler qt = qInstallMessageHandler(RouteQt);
  if (qt != RouteQt) qt_before = qt;
  const TIFFErrorHandler warning = TIFFSetWarningHandler(RouteTiffWarning);
  if (warning != RouteTiffWarning) tiff_warning_before = warning;
  const TIFFErrorHandler error = TIFFSetErrorHandler(RouteTiffError);
  if (error != RouteTiffError) tiff_error_before = error;
}

}  // namespace

DecoderMessages::DecoderMessages() : outer_(current) {
  InstallRouting();
  current = this;
}

DecoderMessages::~DecoderMessages() { current = outer_; }

void DecoderMessages::Keep(Message message) {
  if (!data_missing_ && SaysDataMissing(message)) data_missing_ = message;
  if (message.error) last_error_ = message;
  last_ = std::move(message);
}

}  // namespace quarrow::pictures
