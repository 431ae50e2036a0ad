// Fuzzes the reader glue: the bounded reader over the input bytes feeding
// libavformat (probing, seeking, stream info), the choice of streams and the
// decoding of up to 64 frames, as the player's worker does it, and a seek
// back to the start as a looping movie does.
#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include "movie/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  av_log_set_level(AV_LOG_QUIET);
  movie::BoundedReader reader;
  reader.data = data;
  reader.size = static_cast<int64_t>(size);
  movie::Demuxer d;
  if (!movie::OpenDemuxer(reader, &d)) return 0;
  AVFrame* frame = av_frame_alloc();
  bool is_video = false;
  for (int pass = 0; pass < 2 && frame; ++pass) {
    for (int i = 0; i < 64 && movie::NextFrame(&d, frame, &is_video) == 1; ++i) {
      movie::FrameMs(&d, frame, is_video);
      av_frame_unref(frame);
    }
    if (!movie::SeekDemuxer(&d, 0)) break;
  }
  av_frame_free(&frame);
  movie::CloseDemuxer(&d);
  return 0;
}
