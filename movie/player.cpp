// The player's worker thread and its clock. Locks: the player's own mutex
// guards the frame queue and the clock fields; the mixer's device lock is
// taken only while the device buffer is written, never while the player's
// mutex is held, so neither waits on the other.
#include "movie/player.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "audio/device.h"
#include "audio/engine.h"
#include "movie/reader.h"
#include "platform/clock.h"

namespace movie {

namespace {
constexpr size_t kQueuedFrames = 8;
constexpr int64_t kLeadMs = 250;        // sound written ahead of the play cursor
constexpr int64_t kStarveMs = 30;       // below this, silence fills the gap
// A frame later than one frame's time is dropped unconverted (the next is
// due already), but never so many in a row that the picture stands still
// longer than kMaxStillMs: a machine too slow for the movie still shows it.
constexpr int64_t kMinLateMs = 20;
constexpr int64_t kMaxStillMs = 250;
constexpr int64_t kSkipLateMs = 60;     // this far behind, the decoder leaves frames out
constexpr int64_t kInterpolateMs = 40;  // the clock moves on between mixer passes by at most this
// With nothing to decode the worker sleeps until a frame is taken (which
// frees a queue place) or this long, which keeps the sound's lead well above
// the starving mark without waking hundreds of times a second.
constexpr int kIdleMs = 20;
constexpr uint32_t kRingMs = 1000;
}  // namespace

struct Player {
  Demuxer demux;
  PlayOptions opt;
  std::atomic<bool> abort{false};
  std::thread worker;
  std::mutex m;
  std::condition_variable cv;
  // Video (under m).
  std::deque<Picture> queue;
  std::vector<std::vector<uint8_t>> spare;  // pixel buffers to reuse (no new pages per frame)
  int pic_w = 1, pic_h = 1;
  bool first_ready = false;  // the first frame is queued (or opening failed)
  bool decoding_done = false;
  bool ended = false;
  PlayerStats stats;
  // The clock (under m).
  bool started = false;      // the first frame is shown; the clock runs
  uint32_t wall_start = 0;
  int64_t base_ms = 0;       // the clock at the start
  int64_t played = 0;        // sound frames played
  uint32_t played_wall = 0;  // when played last moved
  // Sound (worker only, but for the buffer handle read at close).
  snd::DeviceBuffer* buffer = nullptr;
  snd::WaveFormat out;
  uint32_t ring_bytes = 0;
  uint32_t write_pos = 0, last_cursor = 0;
  int64_t written = 0;       // frames written (sound and gap silence)
  int64_t real_end = -1;     // frames written when the sound ended
  bool buffer_playing = false;
  std::vector<uint8_t> pending;  // converted sound, written from pending_at on
  size_t pending_at = 0;
  SwrContext* swr = nullptr;
  SwsContext* sws = nullptr;
  AVFrame* frame = nullptr;
  int64_t loop_offset = 0;   // added to every time after a loop
  int64_t last_ms = 0;       // the latest time decoded (the loop's length)
  bool any_video = false;
  int64_t last_queued_ms = 0;  // the time of the latest frame queued (under m)
  int64_t frame_ms = 40;      // one video frame (the loop's last frame lasts this)
  int64_t last_video_ms = -1;  // the latest video frame decoded (frames skipped show as a gap)
  bool skipping = false;       // the decoder leaves out frames nothing refers to
};

namespace {

int64_t ClockLocked(const Player* p) {
  if (!p->started) return p->base_ms;
  uint32_t now = plat::Millis();
  if (!p->buffer) return p->base_ms + static_cast<int64_t>(now - p->wall_start);
  int64_t ms = p->base_ms + p->played * 1000 / p->out.rate;
  if (p->buffer_playing) ms += std::min<int64_t>(now - p->played_wall, kInterpolateMs);
  return ms;
}

// --- sound ---

bool SetupSound(Player* p) {
  if (!p->demux.audio || snd::AudioInit() != 0) return false;
  p->out = snd::DeviceOutputFormat();
  if (p->out.bits != 16 || p->out.rate == 0 || p->out.channels == 0) return false;
  p->ring_bytes = p->out.rate * kRingMs / 1000 * p->out.block_align;
  p->buffer = snd::CreateBuffer(p->out, p->ring_bytes, nullptr);
  if (!p->buffer) return false;
  snd::SetBufferVolume(p->buffer, p->opt.attenuation);
  AVChannelLayout out_layout;
  av_channel_layout_default(&out_layout, p->out.channels);
  int r = swr_alloc_set_opts2(&p->swr, &out_layout, AV_SAMPLE_FMT_S16, static_cast<int>(p->out.rate), &p->demux.audio->ch_layout,
                              p->demux.audio->sample_fmt, p->demux.audio->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&out_layout);
  if (r < 0 || swr_init(p->swr) < 0) {
    swr_free(&p->swr);
    snd::ReleaseBuffer(p->buffer);
    p->buffer = nullptr;
    return false;
  }
  return true;
}

void ConvertSound(Player* p, AVFrame* f) {
  if (!p->swr || f->nb_samples <= 0) return;
  int max_out = swr_get_out_samples(p->swr, f->nb_samples);
  if (max_out <= 0) return;
  if (p->pending_at > 0 && p->pending_at >= p->pending.size() / 2) {  // written sound goes, seldom moved
    p->pending.erase(p->pending.begin(), p->pending.begin() + static_cast<std::ptrdiff_t>(p->pending_at));
    p->pending_at = 0;
  }
  size_t at = p->pending.size();
  p->pending.resize(at + static_cast<size_t>(max_out) * p->out.block_align);
  uint8_t* dst = p->pending.data() + at;
  int got = swr_convert(p->swr, &dst, max_out, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
  p->pending.resize(at + static_cast<size_t>(std::max(got, 0)) * p->out.block_align);
}

void WriteRing(Player* p, const uint8_t* src, uint32_t bytes) {
  uint8_t *p1, *p2;
  uint32_t n1, n2;
  if (!snd::LockBuffer(p->buffer, p->write_pos, bytes, &p1, &n1, &p2, &n2)) return;
  if (src) {
    std::memcpy(p1, src, n1);
    if (p2) std::memcpy(p2, src + n1, n2);
  } else {
    std::memset(p1, 0, n1);
    if (p2) std::memset(p2, 0, n2);
  }
  snd::UnlockBuffer(p->buffer);
  p->write_pos = (p->write_pos + bytes) % p->ring_bytes;
  p->written += bytes / p->out.block_align;
}

// Keeps the device buffer ahead of its play cursor: sound while there is
// some, silence when decoding falls behind or the sound has ended (so that
// the ring never plays old samples again), and counts what was played.
void FeedSound(Player* p) {
  if (!p->buffer) return;
  const uint32_t align = p->out.block_align;
  int64_t played_now;
  bool started;
  {
    std::lock_guard<std::recursive_mutex> dev(snd::DeviceLock());
    uint32_t cursor = snd::PlayCursor(p->buffer);
    uint32_t moved = (cursor + p->ring_bytes - p->last_cursor) % p->ring_bytes;
    p->last_cursor = cursor;
    std::lock_guard<std::mutex> lock(p->m);
    if (moved) {
      p->played += moved / align;
      p->played_wall = plat::Millis();
    }
    if (p->played > p->written) {  // the mixer ran past what was written
      p->written = p->played;
      p->write_pos = cursor;
    }
    played_now = p->played;
    started = p->started;
  }
  const int64_t rate = p->out.rate;
  int64_t lead = p->written - played_now;
  int64_t room = std::min<int64_t>(kLeadMs * rate / 1000, rate * kRingMs / 1000 - 1) - lead;
  const size_t left = p->pending.size() - p->pending_at;
  if (room > 0 && left > 0) {
    uint32_t bytes = static_cast<uint32_t>(std::min<int64_t>(room * align, static_cast<int64_t>(left)));
    bytes -= bytes % align;
    if (bytes) {
      WriteRing(p, p->pending.data() + p->pending_at, bytes);
      p->pending_at += bytes;
      room -= bytes / align;
      lead += bytes / align;
    }
  }
  bool sound_over = p->decoding_done && p->pending_at >= p->pending.size();
  if (sound_over && p->real_end < 0) p->real_end = p->written;
  if (room > 0 && (sound_over || (lead < kStarveMs * rate / 1000 && p->buffer_playing)))
    WriteRing(p, nullptr, static_cast<uint32_t>(std::min<int64_t>(room, rate * kStarveMs / 1000)) * align);
  if (started && !p->buffer_playing) {
    std::lock_guard<std::recursive_mutex> dev(snd::DeviceLock());
    p->last_cursor = snd::PlayCursor(p->buffer);
    snd::PlayBuffer(p->buffer, true);
    p->buffer_playing = true;
    std::lock_guard<std::mutex> lock(p->m);
    p->played_wall = plat::Millis();
  }
}

bool SoundFinished(Player* p) {
  if (!p->buffer) return true;
  std::lock_guard<std::mutex> lock(p->m);
  return p->real_end >= 0 && p->played >= p->real_end;
}

// --- video ---

void QueueFrame(Player* p, AVFrame* f, int64_t ms) {
  Picture pic;
  pic.ms = ms;
  {
    std::lock_guard<std::mutex> lock(p->m);
    if (p->any_video && ms < ClockLocked(p) - std::max(p->frame_ms, kMinLateMs) && ms - p->last_queued_ms < kMaxStillMs) {
      ++p->stats.dropped;
      return;
    }
    pic.width = p->pic_w;
    pic.height = p->pic_h;
    if (!p->spare.empty()) {
      pic.pixels.swap(p->spare.back());
      p->spare.pop_back();
    }
  }
  const int w = pic.width, h = pic.height;
  // BGRA, not BGR0: the same bytes for the window (the fourth is not read),
  // and libswscale converts to it on a fast path, a third quicker.
  p->sws = sws_getCachedContext(p->sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), w, h,
                                AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!p->sws) return;
  pic.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  uint8_t* dst[4] = {pic.pixels.data(), nullptr, nullptr, nullptr};
  int stride[4] = {w * 4, 0, 0, 0};
  if (sws_scale(p->sws, f->data, f->linesize, 0, f->height, dst, stride) <= 0) return;
  std::lock_guard<std::mutex> lock(p->m);
  p->queue.push_back(std::move(pic));
  p->any_video = true;
  p->last_queued_ms = ms;
  p->first_ready = true;
  p->cv.notify_all();
}

// Falling behind the clock, the decoder leaves out the frames that nothing
// refers to (they would come too late to be shown) until it has caught up;
// what it left out shows as a gap in the times and counts as dropped.
void KeepPace(Player* p, int64_t ms) {
  bool late = false, caught_up = false;
  {
    std::lock_guard<std::mutex> lock(p->m);
    if (p->last_video_ms >= 0 && ms > p->last_video_ms + p->frame_ms * 3 / 2)
      p->stats.dropped += (ms - p->last_video_ms) / p->frame_ms - 1;
    p->last_video_ms = ms;
    if (p->started && p->any_video) {
      int64_t now = ClockLocked(p);
      late = ms < now - kSkipLateMs;
      caught_up = ms >= now - p->frame_ms;
    }
  }
  if (late == p->skipping || (!late && !caught_up)) return;
  p->skipping = late;
  p->demux.video->skip_frame = late ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
}

// One decoded frame placed on the movie's time line; false when the part
// to play is over.
bool TakeDecoded(Player* p, bool is_video) {
  AVFrame* f = p->frame;
  int64_t ms = FrameMs(&p->demux, f, is_video);
  if (ms < 0) ms = p->last_ms;
  if (p->opt.to_ms >= 0 && ms > p->opt.to_ms) return false;
  int64_t dur = is_video ? p->frame_ms : f->sample_rate > 0 ? int64_t{f->nb_samples} * 1000 / f->sample_rate : 0;
  p->last_ms = std::max(p->last_ms, ms + dur);
  if (is_video) {
    KeepPace(p, ms + p->loop_offset);
    if (ms >= p->opt.from_ms) QueueFrame(p, f, ms + p->loop_offset);
  } else {
    if (ms + dur >= p->opt.from_ms) ConvertSound(p, f);
  }
  av_frame_unref(f);
  return true;
}

// The end of the file (or of the part): again from the start when looping.
bool Restart(Player* p) {
  if (!p->opt.loop || !p->any_video) return false;
  if (!SeekDemuxer(&p->demux, p->opt.from_ms)) return false;
  p->loop_offset += std::max<int64_t>(p->last_ms - p->opt.from_ms, 1);
  p->last_ms = 0;
  return true;
}

void Work(Player* p) {
  while (!p->abort.load()) {
    FeedSound(p);
    bool done, queue_full, started;
    {
      std::lock_guard<std::mutex> lock(p->m);
      done = p->decoding_done;
      queue_full = p->queue.size() >= kQueuedFrames;
      started = p->started;
    }
    bool sound_room = !started || !p->buffer || p->pending.size() - p->pending_at < p->ring_bytes;
    if (!done && !queue_full && sound_room) {
      bool is_video = false;
      int r = NextFrame(&p->demux, p->frame, &is_video);
      if (r == 1 && TakeDecoded(p, is_video)) continue;
      if (r == 1) av_frame_unref(p->frame);
      if (Restart(p)) continue;
      std::lock_guard<std::mutex> lock(p->m);
      p->decoding_done = true;
      p->first_ready = true;  // an empty movie: the start must not wait for ever
      p->cv.notify_all();
      continue;
    }
    bool over = false;
    {
      std::lock_guard<std::mutex> lock(p->m);
      over = done && p->queue.empty();
    }
    if (over && SoundFinished(p)) {
      std::lock_guard<std::mutex> lock(p->m);
      p->ended = true;
    }
    std::unique_lock<std::mutex> lock(p->m);
    p->cv.wait_for(lock, std::chrono::milliseconds(kIdleMs));
  }
}

}  // namespace

Player* OpenPlayer(FILE* file, const PlayOptions& options) {
  if (!file) return nullptr;
  auto* p = new Player;
  p->opt = options;
  p->opt.from_ms = std::max<int64_t>(0, options.from_ms);
  p->pic_w = std::max(1, options.width);
  p->pic_h = std::max(1, options.height);
  BoundedReader reader;
  reader.file = file;
  reader.abort = &p->abort;
  if (fseeko(file, 0, SEEK_END) == 0) reader.size = ftello(file);
  if (reader.size <= 0 || fseeko(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    delete p;
    return nullptr;
  }
  if (!OpenDemuxer(reader, &p->demux)) {  // the file is closed with the demuxer
    delete p;
    return nullptr;
  }
  p->frame = av_frame_alloc();
  if (!p->frame || (p->opt.from_ms > 0 && !SeekDemuxer(&p->demux, p->opt.from_ms))) {
    ClosePlayer(p);
    return nullptr;
  }
  p->base_ms = p->opt.from_ms;
  AVRational fps = p->demux.fmt->streams[p->demux.video_index]->avg_frame_rate;
  if (fps.num > 0 && fps.den > 0) p->frame_ms = std::max<int64_t>(1, int64_t{fps.den} * 1000 / fps.num);
  SetupSound(p);
  p->worker = std::thread(Work, p);
  bool ok;
  {
    std::unique_lock<std::mutex> lock(p->m);
    p->cv.wait(lock, [p] { return p->first_ready; });
    ok = !p->queue.empty();
    if (ok) {
      p->base_ms = std::min(p->base_ms, p->queue.front().ms);
      p->started = true;
      p->wall_start = plat::Millis();
    }
  }
  if (!ok) {
    ClosePlayer(p);
    return nullptr;
  }
  return p;
}

void ClosePlayer(Player* p) {
  if (!p) return;
  p->abort.store(true);
  p->cv.notify_all();
  if (p->worker.joinable()) p->worker.join();
  if (p->buffer) snd::ReleaseBuffer(p->buffer);
  swr_free(&p->swr);
  sws_freeContext(p->sws);
  av_frame_free(&p->frame);
  CloseDemuxer(&p->demux);
  delete p;
}

bool PlayerPlaying(Player* p) {
  if (!p) return false;
  std::lock_guard<std::mutex> lock(p->m);
  return !p->ended;
}

int64_t PlayerClockMs(Player* p) {
  std::lock_guard<std::mutex> lock(p->m);
  return ClockLocked(p);
}

void SetPictureSize(Player* p, int width, int height) {
  std::lock_guard<std::mutex> lock(p->m);
  p->pic_w = std::max(1, width);
  p->pic_h = std::max(1, height);
}

bool TakeDueFrame(Player* p, Picture* out) {
  std::lock_guard<std::mutex> lock(p->m);
  int64_t now = ClockLocked(p);
  bool got = false;
  while (!p->queue.empty() && p->queue.front().ms <= now) {
    if (got) ++p->stats.dropped;
    if (p->spare.size() < kQueuedFrames) p->spare.push_back(std::move(out->pixels));
    *out = std::move(p->queue.front());
    p->queue.pop_front();
    got = true;
  }
  if (got) {
    ++p->stats.shown;
    p->stats.max_late_ms = std::max(p->stats.max_late_ms, now - out->ms);
    p->stats.sum_late_ms += now - out->ms;
    if (now - out->ms > kDriftGoalMs) ++p->stats.over_goal;
    p->cv.notify_all();
  }
  return got;
}

PlayerStats GetPlayerStats(Player* p) {
  std::lock_guard<std::mutex> lock(p->m);
  return p->stats;
}

}  // namespace movie
