// The bounded reader and the demuxer. libavformat probes with small limits:
// a file that is no movie is rejected after reading a little of it, not
// after scanning all of it.
#include "movie/reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>

namespace movie {
namespace {

constexpr int kIoBufferSize = 64 * 1024;
constexpr int64_t kProbeBytes = 4 * 1024 * 1024;
constexpr int64_t kAnalyseUs = 5 * 1000 * 1000;

int Interrupted(void* opaque) {
  const auto* abort = static_cast<const std::atomic<bool>*>(opaque);
  return abort && abort->load() ? 1 : 0;
}

// Demuxer names as libavformat gives them ("mov" covers mp4, "matroska"
// covers webm, "asf" covers wmv, "mpeg" is the .mpg program stream).
constexpr const char* kMovieContainers = "mpeg,mpegts,mpegvideo,m4v,h264,hevc,avi,mov,asf,ogg,matroska,flv,rm";

AVCodecContext* OpenDecoder(AVFormatContext* fmt, int index) {
  if (index < 0) return nullptr;
  const AVCodecParameters* par = fmt->streams[index]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return nullptr;
  c->thread_count = 0;  // as many as the machine has
  if (avcodec_parameters_to_context(c, par) < 0 || avcodec_open2(c, codec, nullptr) < 0) {
    avcodec_free_context(&c);
    return nullptr;
  }
  return c;
}

// Receives one frame from a decoder: 1 got one, 0 needs input, -1 drained.
int Receive(AVCodecContext* c, bool* done, AVFrame* out) {
  if (!c || *done) return -1;
  int r = avcodec_receive_frame(c, out);
  if (r == 0) return 1;
  if (r == AVERROR(EAGAIN)) return 0;
  *done = true;  // drained, or a decoder that cannot go on
  return -1;
}

void Flush(AVCodecContext* c) {
  if (c) avcodec_send_packet(c, nullptr);
}

}  // namespace

int ReadPacketBytes(void* opaque, uint8_t* buf, int n) {
  auto* r = static_cast<BoundedReader*>(opaque);
  if (r->abort && r->abort->load()) return AVERROR_EXIT;
  if (n <= 0 || r->pos >= r->size) return AVERROR_EOF;
  size_t want = static_cast<size_t>(std::min<int64_t>(n, r->size - r->pos));
  size_t got = 0;
  if (r->data) {
    std::memcpy(buf, r->data + r->pos, want);
    got = want;
  } else if (r->file) {
    got = std::fread(buf, 1, want, r->file);
  }
  if (got == 0) return AVERROR_EOF;
  r->pos += static_cast<int64_t>(got);
  return static_cast<int>(got);
}

int64_t SeekBytes(void* opaque, int64_t offset, int whence) {
  auto* r = static_cast<BoundedReader*>(opaque);
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return r->size;
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? r->pos : whence == SEEK_END ? r->size : -1;
  if (base < 0) return AVERROR(EINVAL);
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0 || base + offset > r->size) return AVERROR(EINVAL);
  int64_t to = base + offset;
  if (r->file && fseeko(r->file, static_cast<off_t>(to), SEEK_SET) != 0) return AVERROR(EIO);
  r->pos = to;
  return to;
}

bool OpenDemuxer(BoundedReader reader, Demuxer* d) {
  *d = Demuxer{};
  d->reader = reader;
  uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (buffer) d->io = avio_alloc_context(buffer, kIoBufferSize, 0, &d->reader, ReadPacketBytes, nullptr, SeekBytes);
  if (!d->io) {
    av_free(buffer);
    CloseDemuxer(d);
    return false;
  }
  d->fmt = avformat_alloc_context();
  if (!d->fmt) {
    CloseDemuxer(d);
    return false;
  }
  d->fmt->pb = d->io;
  d->fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Movie containers only. The probe also recognises still-image streams (a
  // JPEG XL codestream of a hundred bytes crashed its library's decoder);
  // none is a movie, so their decoders never see a game's file.
  d->fmt->format_whitelist = av_strdup(kMovieContainers);
  d->fmt->probesize = kProbeBytes;
  d->fmt->max_analyze_duration = kAnalyseUs;
  d->fmt->interrupt_callback.callback = Interrupted;
  d->fmt->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(reader.abort);
  if (avformat_open_input(&d->fmt, nullptr, nullptr, nullptr) < 0) {
    d->fmt = nullptr;  // freed by the failed open
    CloseDemuxer(d);
    return false;
  }
  if (avformat_find_stream_info(d->fmt, nullptr) < 0) {
    CloseDemuxer(d);
    return false;
  }
  d->video_index = av_find_best_stream(d->fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  d->audio_index = av_find_best_stream(d->fmt, AVMEDIA_TYPE_AUDIO, -1, d->video_index, nullptr, 0);
  d->video = OpenDecoder(d->fmt, d->video_index);
  d->audio = OpenDecoder(d->fmt, d->audio_index);
  if (!d->video || d->video->width <= 0 || d->video->height <= 0) {
    CloseDemuxer(d);
    return false;
  }
  if (!d->audio) d->audio_index = -1;
  d->audio_done = !d->audio;
  d->start_us = d->fmt->start_time != AV_NOPTS_VALUE ? d->fmt->start_time : 0;
  d->packet = av_packet_alloc();
  if (!d->packet) {
    CloseDemuxer(d);
    return false;
  }
  return true;
}

void CloseDemuxer(Demuxer* d) {
  av_packet_free(&d->packet);
  avcodec_free_context(&d->video);
  avcodec_free_context(&d->audio);
  if (d->fmt) avformat_close_input(&d->fmt);
  if (d->io) {
    av_freep(&d->io->buffer);
    avio_context_free(&d->io);
  }
  if (d->reader.file) std::fclose(d->reader.file);
  d->reader.file = nullptr;
}

int NextFrame(Demuxer* d, AVFrame* out, bool* is_video) {
  for (;;) {
    int v = Receive(d->video, &d->video_done, out);
    if (v == 1) {
      *is_video = true;
      return 1;
    }
    int a = Receive(d->audio, &d->audio_done, out);
    if (a == 1) {
      *is_video = false;
      return 1;
    }
    if (v == -1 && a == -1) return 0;
    if (d->input_done) {
      // Both flushed and neither has output nor is drained: a decoder that
      // wants input after a flush is treated as drained.
      d->video_done = d->audio_done = true;
      return 0;
    }
    int r = av_read_frame(d->fmt, d->packet);
    if (r < 0) {
      d->input_done = true;
      if (!d->video_done) Flush(d->video);
      if (!d->audio_done) Flush(d->audio);
      continue;
    }
    if (d->packet->stream_index == d->video_index && !d->video_done) avcodec_send_packet(d->video, d->packet);
    else if (d->packet->stream_index == d->audio_index && !d->audio_done) avcodec_send_packet(d->audio, d->packet);
    av_packet_unref(d->packet);
  }
}

bool SeekDemuxer(Demuxer* d, int64_t ms) {
  int64_t target = d->start_us + ms * 1000;
  if (av_seek_frame(d->fmt, -1, target, AVSEEK_FLAG_BACKWARD) < 0 && av_seek_frame(d->fmt, -1, target, AVSEEK_FLAG_ANY) < 0)
    return false;
  if (d->video) avcodec_flush_buffers(d->video);
  if (d->audio) avcodec_flush_buffers(d->audio);
  d->input_done = false;
  d->video_done = false;
  d->audio_done = !d->audio;
  return true;
}

int64_t FrameMs(const Demuxer* d, const AVFrame* f, bool is_video) {
  int index = is_video ? d->video_index : d->audio_index;
  int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
  if (ts == AV_NOPTS_VALUE || index < 0) return -1;
  int64_t us = av_rescale_q(ts, d->fmt->streams[index]->time_base, AVRational{1, 1000000});
  return (us - d->start_us) / 1000;
}

}  // namespace movie
