#include "host/video/Source.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <vector>

namespace host::video {

namespace {

constexpr AVRational kHundredNanoseconds = {1, 10000000};

struct Decoder {
  AVCodecContext* context = nullptr;
  AVStream* stream = nullptr;
  bool ended = false;  // drained after the end of the file
};

bool OpenDecoder(AVFormatContext* format, int index, Decoder* out) {
  AVStream* stream = format->streams[index];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return false;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (!context) return false;
  // One thread: frames come out in the same order and with the same bytes on every machine.
  context->thread_count = 1;
  if (avcodec_parameters_to_context(context, stream->codecpar) < 0 || avcodec_open2(context, codec, nullptr) < 0) {
    avcodec_free_context(&context);
    return false;
  }
  out->context = context;
  out->stream = stream;
  return true;
}

bool FrameSizeAllowed(int width, int height) {
  if (width <= 0 || height <= 0 || uint32_t(width) > kMaxFrameSide || uint32_t(height) > kMaxFrameSide) return false;
  return uint64_t(width) * uint64_t(height) * 4 <= kMaxFrameBytes;
}

}  // namespace

struct Source::State {
  AVFormatContext* format = nullptr;
  Decoder video, audio;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  int resamplerRate = 0, resamplerFormat = -1;
  AVChannelLayout resamplerLayout{};
  bool demuxEnded = false;
  int64_t seekTarget = 0;  // samples ending at or before it are decoded but not given out
  SourceInfo info;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> sound;

  ~State() {
    sws_freeContext(scaler);
    swr_free(&resampler);
    av_channel_layout_uninit(&resamplerLayout);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&video.context);
    avcodec_free_context(&audio.context);
    avformat_close_input(&format);
  }

  int64_t ToTime(int64_t value, const AVStream* stream) const {
    if (value == AV_NOPTS_VALUE) return 0;
    if (stream->start_time != AV_NOPTS_VALUE) value -= stream->start_time;
    return av_rescale_q(value, stream->time_base, kHundredNanoseconds);
  }

  bool ConvertVideo(Sample* out) {
    const int width = frame->width, height = frame->height;
    if (!FrameSizeAllowed(width, height)) return false;
    const uint32_t stride = uint32_t(width) * 4;
    scaler = sws_getCachedContext(scaler, width, height, AVPixelFormat(frame->format), width, height, AV_PIX_FMT_BGR0,
                                  SWS_POINT | SWS_BITEXACT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!scaler) return false;
    pixels.resize(size_t(stride) * size_t(height));
    uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {int(stride), 0, 0, 0};
    if (sws_scale(scaler, frame->data, frame->linesize, 0, height, planes, strides) != height) return false;
    out->stream = video.stream->index;
    out->video = true;
    out->timestamp = ToTime(frame->best_effort_timestamp, video.stream);
    int64_t duration = frame->pkt_duration;
    if (duration > 0) {
      out->duration = av_rescale_q(duration, video.stream->time_base, kHundredNanoseconds);
    } else {
      AVRational rate = video.stream->avg_frame_rate.num > 0 ? video.stream->avg_frame_rate : video.stream->r_frame_rate;
      out->duration = rate.num > 0 ? av_rescale_q(1, av_inv_q(rate), kHundredNanoseconds) : 0;
    }
    out->data = pixels.data();
    out->size = pixels.size();
    out->width = uint32_t(width);
    out->height = uint32_t(height);
    out->stride = stride;
    return true;
  }

  bool ConvertAudio(Sample* out) {
    if (frame->sample_rate <= 0 || frame->ch_layout.nb_channels <= 0 || frame->nb_samples <= 0) return false;
    if (!resampler || resamplerRate != frame->sample_rate || resamplerFormat != frame->format ||
        av_channel_layout_compare(&resamplerLayout, &frame->ch_layout) != 0) {
      swr_free(&resampler);
      AVChannelLayout target;
      av_channel_layout_default(&target, info.channels);
      int rc = swr_alloc_set_opts2(&resampler, &target, AV_SAMPLE_FMT_S16, int(info.sampleRate), &frame->ch_layout,
                                   AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
      av_channel_layout_uninit(&target);
      if (rc < 0 || swr_init(resampler) < 0) {
        swr_free(&resampler);
        return false;
      }
      resamplerRate = frame->sample_rate;
      resamplerFormat = frame->format;
      av_channel_layout_uninit(&resamplerLayout);
      av_channel_layout_copy(&resamplerLayout, &frame->ch_layout);
    }
    int capacity = swr_get_out_samples(resampler, frame->nb_samples);
    if (capacity <= 0) return false;
    sound.resize(size_t(capacity) * info.channels * 2);
    uint8_t* target = sound.data();
    int made = swr_convert(resampler, &target, capacity, const_cast<const uint8_t**>(frame->extended_data),
                           frame->nb_samples);
    if (made < 0) return false;
    sound.resize(size_t(made) * info.channels * 2);
    out->stream = audio.stream->index;
    out->video = false;
    out->timestamp = ToTime(frame->best_effort_timestamp, audio.stream);
    out->duration = int64_t(made) * 10000000 / int64_t(info.sampleRate);
    out->data = sound.data();
    out->size = sound.size();
    out->width = out->height = out->stride = 0;
    return true;
  }

  // 1 a sample, 0 nothing waiting, -1 a failure.
  int Receive(Decoder& decoder, Sample* out) {
    if (!decoder.context || decoder.ended) return 0;
    int rc = avcodec_receive_frame(decoder.context, frame);
    if (rc == AVERROR(EAGAIN)) return 0;
    if (rc == AVERROR_EOF) {
      decoder.ended = true;
      return 0;
    }
    if (rc < 0) return -1;
    bool ok = &decoder == &video ? ConvertVideo(out) : ConvertAudio(out);
    av_frame_unref(frame);
    return ok ? 1 : -1;
  }
};

Source::Source(std::unique_ptr<State> state) : state_(std::move(state)) {}
Source::~Source() = default;

const SourceInfo& Source::Info() const { return state_->info; }

std::unique_ptr<Source> Source::Open(const char* path, std::string* error) {
  auto fail = [error](const char* why) -> std::unique_ptr<Source> {
    if (error) *error = why;
    return nullptr;
  };
  if (!path || !*path) return fail("no file name");
  // The library's own complaints about damaged files would only repeat the answer given here.
  av_log_set_level(AV_LOG_QUIET);
  auto state = std::make_unique<State>();
  if (avformat_open_input(&state->format, path, nullptr, nullptr) < 0) return fail("the file cannot be opened");
  if (avformat_find_stream_info(state->format, nullptr) < 0) return fail("the file's streams cannot be read");

  SourceInfo& info = state->info;
  int video = av_find_best_stream(state->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (video >= 0) {
    const AVCodecParameters* p = state->format->streams[video]->codecpar;
    if (!FrameSizeAllowed(p->width, p->height)) return fail("the frame size is out of bounds");
    if (!OpenDecoder(state->format, video, &state->video)) return fail("the video cannot be decoded");
    info.videoStream = video;
    info.width = uint32_t(p->width);
    info.height = uint32_t(p->height);
  }
  int audio = av_find_best_stream(state->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (audio >= 0 && OpenDecoder(state->format, audio, &state->audio)) {
    const AVCodecParameters* p = state->format->streams[audio]->codecpar;
    if (p->sample_rate > 0 && p->ch_layout.nb_channels > 0) {
      info.audioStream = audio;
      info.sampleRate = uint32_t(p->sample_rate);
      info.channels = p->ch_layout.nb_channels == 1 ? 1 : 2;
    } else {
      avcodec_free_context(&state->audio.context);
    }
  }
  if (info.videoStream < 0 && info.audioStream < 0) return fail("the file holds neither video nor audio");

  if (state->format->duration != AV_NOPTS_VALUE && state->format->duration > 0)
    info.duration = av_rescale_q(state->format->duration, AV_TIME_BASE_Q, kHundredNanoseconds);
  info.seekable = state->format->pb && (state->format->pb->seekable & AVIO_SEEKABLE_NORMAL);
  state->packet = av_packet_alloc();
  state->frame = av_frame_alloc();
  if (!state->packet || !state->frame) return fail("out of memory");
  return std::unique_ptr<Source>(new Source(std::move(state)));
}

ReadResult Source::Read(Sample* out) {
  State& s = *state_;
  for (;;) {
    bool skipped = false;
    for (Decoder* d : {&s.video, &s.audio}) {
      int got = s.Receive(*d, out);
      if (got < 0) return ReadResult::Failed;
      if (got == 0) continue;
      // A seek lands on the key frame before its position: what lies before it is passed over.
      if (out->duration > 0 && out->timestamp + out->duration <= s.seekTarget) {
        skipped = true;
        break;
      }
      return ReadResult::Sample;
    }
    if (skipped) continue;
    if (s.demuxEnded) {
      bool videoDone = !s.video.context || s.video.ended;
      bool audioDone = !s.audio.context || s.audio.ended;
      if (videoDone && audioDone) return ReadResult::EndOfStream;
      continue;  // the decoders still give back what they hold
    }
    int rc = av_read_frame(s.format, s.packet);
    if (rc < 0) {
      if (rc != AVERROR_EOF && !(s.format->pb && avio_feof(s.format->pb))) return ReadResult::Failed;
      s.demuxEnded = true;
      for (Decoder* d : {&s.video, &s.audio})
        if (d->context) avcodec_send_packet(d->context, nullptr);  // drain
      continue;
    }
    Decoder* target = nullptr;
    if (s.video.context && s.packet->stream_index == s.info.videoStream) target = &s.video;
    else if (s.audio.context && s.packet->stream_index == s.info.audioStream) target = &s.audio;
    // A packet the decoder refuses (damaged data) is dropped; the next may decode.
    if (target) avcodec_send_packet(target->context, s.packet);
    av_packet_unref(s.packet);
  }
}

bool Source::Seek(int64_t position) {
  State& s = *state_;
  if (!s.info.seekable) return false;
  if (position < 0) position = 0;
  int64_t target = av_rescale_q(position, kHundredNanoseconds, AV_TIME_BASE_Q);
  if (s.format->start_time != AV_NOPTS_VALUE) target += s.format->start_time;
  if (av_seek_frame(s.format, -1, target, AVSEEK_FLAG_BACKWARD) < 0) return false;
  for (Decoder* d : {&s.video, &s.audio}) {
    if (!d->context) continue;
    avcodec_flush_buffers(d->context);
    d->ended = false;
  }
  s.demuxEnded = false;
  s.seekTarget = position;
  return true;
}

}  // namespace host::video
