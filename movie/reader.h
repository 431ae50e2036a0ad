// The bounded reader that feeds libavformat, and the demuxer and decoders on
// top of it. Every byte libavformat sees comes through ReadPacketBytes, which
// never reads past the size found when the file was opened (a file that grows
// or shrinks meanwhile changes nothing) and gives up as soon as the player is
// being closed, so a hostile or truncated file ends in "no more data" and
// never in a read outside the source or a hang.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;

namespace movie {

// One source of bytes: a file (owned) or a block of memory (the fuzz target).
struct BoundedReader {
  FILE* file = nullptr;
  const uint8_t* data = nullptr;
  int64_t size = 0;
  int64_t pos = 0;
  const std::atomic<bool>* abort = nullptr;  // set while closing
};

// The libavformat callbacks (opaque is the BoundedReader).
int ReadPacketBytes(void* opaque, uint8_t* buf, int n);
int64_t SeekBytes(void* opaque, int64_t offset, int whence);

// A container with at most one video and one audio decoder.
struct Demuxer {
  BoundedReader reader;
  AVIOContext* io = nullptr;
  AVFormatContext* fmt = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  int video_index = -1, audio_index = -1;
  AVPacket* packet = nullptr;
  bool input_done = false;             // the container has no more packets
  bool video_done = false, audio_done = false;
  int64_t start_us = 0;                // the container's start time
};

// Opens the reader's bytes as a container with a decodable video stream
// (audio is optional). False, with everything released, otherwise. The
// reader is moved into the demuxer (its file is closed by CloseDemuxer).
bool OpenDemuxer(BoundedReader reader, Demuxer* d);
void CloseDemuxer(Demuxer* d);

// The next decoded frame: 1 with *is_video set, 0 when every decoder is
// drained. Damaged packets are skipped.
int NextFrame(Demuxer* d, AVFrame* out, bool* is_video);
// Moves to ms (milliseconds from the start); false when the container cannot.
bool SeekDemuxer(Demuxer* d, int64_t ms);
// A frame's presentation time in milliseconds from the start.
int64_t FrameMs(const Demuxer* d, const AVFrame* f, bool is_video);

}  // namespace movie
