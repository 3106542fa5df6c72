#pragma once

// How a run or a check may read its list in pieces on several threads
// (ListPieces.h): how many, in what chunks, and from what length on.

#include <cstddef>

// How a run or a check may read its list in pieces.
struct TPieceReading {
    // Chunks of this many bytes, as a file is read; pieces are about as
    // long. A piece converts in a few tenths of a millisecond, and the
    // window's memory stays small.
    static constexpr size_t DefaultChunkSize = 512 * 1024;
    // A list is read one link at a time until this many of its bytes are
    // read: starting threads, and the read-ahead they need, cost more than
    // they save on a shorter one.
    static constexpr size_t DefaultPiecesFrom = 4 * 1024 * 1024;

    // The threads that read pieces at once; 0: as many as the process may
    // use. One reads the list one link at a time, without threads.
    size_t Threads = 0;
    // As small as one byte in tests, which then see pieces of a single pair
    // and lines across many chunks.
    size_t ChunkSize = DefaultChunkSize;
    size_t PiecesFrom = DefaultPiecesFrom;
    // The most bytes of the list held at once; 0: room for the longest
    // pair within the line cap and a chunk on each side, about 5 MiB. A
    // pair longer than the window is read one link at a time.
    size_t Window = 0;
    // The list is a regular file, whose reads never wait for a writer: they
    // go on a thread of their own, ahead of the pieces, and the run's thread
    // only writes. Standard input, a pipe or a device is read by the run's
    // thread as the pieces need it, as a read may wait there without end.
    bool ReadOnOwnThread = false;

    // Threads, or the processors the process may use.
    size_t ThreadsToUse() const;
};
