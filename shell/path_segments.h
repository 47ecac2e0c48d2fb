// A path's segments read in one host call, and written back in one call per run of
// consecutive changed segments.
#pragma once

#include "api/host_api.h"

// Scratch memory for segments, from the host's memory service; kept from read to read.
typedef struct QvSegmentBuffer {
    QvMemHandle handle;  // null until the first read
    int32_t capacity;    // segments the handle holds
} QvSegmentBuffer;

// Reads every segment of `path` into the buffer, growing it as needed. *segments points
// into the buffer until the next read or the release; *count receives the segment count.
QvErr segmentsRead(QvSegmentBuffer* buffer, QvArtHandle path, QvPathSegment** segments,
                   int16_t* count);
// The same for a path whose segment count the caller has just read: its first `count`
// segments (count > 0).
QvErr segmentsReadCount(QvSegmentBuffer* buffer, QvArtHandle path, int16_t count,
                        QvPathSegment** segments);
// Gives the buffer's memory back to the host; the buffer can be used again afterwards.
void segmentBufferRelease(QvSegmentBuffer* buffer);

// Changed segments of one path, written back in runs: marking segment i after segment
// i − 1 extends the pending run; any other mark writes the pending run first.
typedef struct QvSegmentWriter {
    QvArtHandle path;
    const QvPathSegment* segments;  // the whole path, as segmentsRead gave it
    int16_t first;                  // first segment of the pending run
    int16_t count;                  // segments in the pending run; 0 when none
} QvSegmentWriter;

void segmentWriterStart(QvSegmentWriter* writer, QvArtHandle path, const QvPathSegment* segments);
// Writes the pending run.
QvErr segmentWriterFlush(QvSegmentWriter* writer);
// Writes the pending run and starts a new one at `index`.
QvErr segmentWriterRestart(QvSegmentWriter* writer, int16_t index);
// Segment `index` changed; returns the code of a pending run's write. Inline: the engines
// mark every segment they change, and most marks only extend the pending run.
inline QvErr segmentWriterMark(QvSegmentWriter* writer, int16_t index) {
    if (writer->count > 0 && index == writer->first + writer->count) {
        ++writer->count;
        return kQvNoErr;
    }
    return segmentWriterRestart(writer, index);
}
