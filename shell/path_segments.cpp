// Segments in bulk.
#include "path_segments.h"

#include "suites.h"

QvErr segmentsRead(QvSegmentBuffer* buffer, QvArtHandle path, QvPathSegment** segments,
                   int16_t* count) {
    QV_REQUIRE_SUITE(sPath);
    QV_REQUIRE_SUITE(sMdMemory);
    *segments = nullptr;
    *count = 0;
    int16_t n = 0;
    QvErr error = sPath->GetPathSegmentCount(path, &n);
    if (error != kQvNoErr) return error;
    // A path without segments is a success with a null pointer and count 0; it never reaches
    // segmentsReadCount, which rejects n ≤ 0.
    if (n <= 0) return kQvNoErr;
    error = segmentsReadCount(buffer, path, n, segments);
    if (error == kQvNoErr) *count = n;
    return error;
}

QvErr segmentsReadCount(QvSegmentBuffer* buffer, QvArtHandle path, int16_t n,
                        QvPathSegment** segments) {
    QV_REQUIRE_SUITE(sPath);
    QV_REQUIRE_SUITE(sMdMemory);
    *segments = nullptr;
    if (n <= 0) return kQvBadParameterErr;
    QvErr error = kQvNoErr;
    // The buffer only grows. A shorter path reuses the handle, while a longer one disposes of it
    // and asks for exactly n segments, which leaves any pointer from an earlier read dangling.
    if (!buffer->handle || buffer->capacity < n) {
        segmentBufferRelease(buffer);
        error =
            sMdMemory->NewHandle(static_cast<int32_t>(n * sizeof(QvPathSegment)), &buffer->handle);
        if (error != kQvNoErr) return error;
        // A success that yields no usable memory is treated as out of memory.
        if (!buffer->handle || !*buffer->handle) {
            buffer->handle = nullptr;
            return kQvOutOfMemoryErr;
        }
        buffer->capacity = n;
    }
    QvPathSegment* all = static_cast<QvPathSegment*>(*buffer->handle);
    error = sPath->GetPathSegments(path, 0, n, all);
    // On a failed read the buffer keeps its memory and capacity for the next read, but *segments
    // stays null.
    if (error != kQvNoErr) return error;
    *segments = all;
    return kQvNoErr;
}

void segmentBufferRelease(QvSegmentBuffer* buffer) {
    if (buffer->handle && sMdMemory) sMdMemory->DisposeHandle(buffer->handle);
    buffer->handle = nullptr;
    buffer->capacity = 0;
}

void segmentWriterStart(QvSegmentWriter* writer, QvArtHandle path, const QvPathSegment* segments) {
    writer->path = path;
    writer->segments = segments;
    writer->first = 0;
    writer->count = 0;
}

QvErr segmentWriterRestart(QvSegmentWriter* writer, int16_t index) {
    QvErr error = segmentWriterFlush(writer);
    // The new run starts with count 1 even when the flush failed, and the flush's code is what the
    // caller gets.
    writer->first = index;
    writer->count = 1;
    return error;
}

QvErr segmentWriterFlush(QvSegmentWriter* writer) {
    if (writer->count == 0) return kQvNoErr;
    QV_REQUIRE_SUITE(sPath);
    const int16_t first = writer->first, count = writer->count;
    // The pending run is cleared before the write, so a failed write is not sent again by a later
    // flush. With first 3 and count 2, segments 3 and 4 go out from segments + 3.
    writer->count = 0;
    return sPath->SetPathSegments(writer->path, first, count, writer->segments + first);
}
