#pragma once

#include "Mp4FragmentIndex.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <mutex>

namespace vigilor {

// The file end of a fragmented MP4 graph (`mp4mux ! appsink`): the muxer's
// output is gathered into whole fragments, and each fragment reaches the file
// in one write and is synced, so a program killed mid-recording leaves every
// fragment but the last one playable. While the disk is full, a fragment
// waits in memory (up to 64 MiB) and is tried again. A file closed after the
// muxer's end of stream is finished: its header gets the real durations and
// an index of its fragments goes at its end, which the muxer cannot do
// itself without seeking in its output.
class Mp4FragmentFile {
 public:
  Mp4FragmentFile() = default;
  ~Mp4FragmentFile();
  Mp4FragmentFile(const Mp4FragmentFile&) = delete;
  Mp4FragmentFile& operator=(const Mp4FragmentFile&) = delete;

  // Creates `path`, replacing a file of that name; the reason on failure.
  QString create(const QString& path);
  // Hands the muxer's output of `sink` to this file; the file must outlive
  // the graph's streaming.
  void attach(GstAppSink* sink);

  // The failure of the last write, once; a waiting fragment is tried again
  // first, so room made meanwhile ends the failure.
  QString retryAndTakeError();
  // Writes what is still gathered (after the muxer's end of stream),
  // finishes the file when it ends with a whole fragment and closes it; the
  // reason of a failure.
  QString close();
  // Ends the stream at `source`, waits for `graph` to finish its last
  // fragment and index, stops it and closes the file. Without a graph, only
  // closes. `unfinished` is the reason when the graph fails or never ends.
  QString finishAndClose(GstElement* graph, GstAppSrc* source, const QString& unfinished);

  const QString& path() const { return path_; }

 private:
  static GstFlowReturn onNewSample(GstAppSink* sink, gpointer self);
  void writePending();
  bool writeWhole(const char* data, qsizetype size, int& error);
  QString finishLocked();
  QString systemError(int error) const;

  QString path_;
  int fd_ = -1;
  // Shared with the streaming thread that delivers the muxer's output.
  std::mutex mutex_;
  QByteArray pending_;      // the fragment being gathered
  qsizetype mediaEnd_ = 0;  // where in `pending_` the fragment's media data ends; 0 before it
  off_t written_ = 0;       // the bytes of whole fragments in the file
  bool stalled_ = false;    // a whole fragment waits for room on the disk
  QString writeError_;      // the last failed write, until it is reported
  Mp4FragmentIndex index_;  // of the boxes in the file
};

}  // namespace vigilor
