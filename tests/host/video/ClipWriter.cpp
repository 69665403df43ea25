#include "ClipWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>

namespace testvideo {

namespace {

struct Track {
  AVCodecContext* context = nullptr;
  AVStream* stream = nullptr;
};

bool Drain(AVFormatContext* format, Track& track, AVPacket* packet) {
  for (;;) {
    int rc = avcodec_receive_packet(track.context, packet);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) return false;
    av_packet_rescale_ts(packet, track.context->time_base, track.stream->time_base);
    packet->stream_index = track.stream->index;
    if (av_interleaved_write_frame(format, packet) < 0) return false;
  }
}

bool Send(AVFormatContext* format, Track& track, AVFrame* frame, AVPacket* packet) {
  return avcodec_send_frame(track.context, frame) >= 0 && Drain(format, track, packet);
}


}  // namespace

bool WriteClip(const std::string& path, const ClipSpec& spec, std::string* error) {
  auto fail = [error](const char* why) {
    if (error) *error = why;
    return false;
  };
  AVFormatContext* format = nullptr;
  if (avformat_alloc_output_context2(&format, nullptr, "matroska", path.c_str()) < 0) return fail("no muxer");
  Track video, audio;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool ok = false;
  do {
    const AVCodec* ffv1 = avcodec_find_encoder(AV_CODEC_ID_FFV1);
    if (!ffv1) break;
    video.context = avcodec_alloc_context3(ffv1);
    video.context->width = spec.width;
    video.context->height = spec.height;
    video.context->time_base = AVRational{1, spec.framesPerSecond};
    video.context->framerate = AVRational{spec.framesPerSecond, 1};
    video.context->pix_fmt = AV_PIX_FMT_0RGB32;
    video.context->thread_count = 1;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) video.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(video.context, ffv1, nullptr) < 0) break;
    video.stream = avformat_new_stream(format, nullptr);
    avcodec_parameters_from_context(video.stream->codecpar, video.context);
    video.stream->time_base = video.context->time_base;
    video.stream->avg_frame_rate = video.context->framerate;

    if (spec.sampleRate > 0) {
      const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
      audio.context = avcodec_alloc_context3(pcm);
      audio.context->sample_fmt = AV_SAMPLE_FMT_S16;
      audio.context->sample_rate = spec.sampleRate;
      av_channel_layout_default(&audio.context->ch_layout, spec.channels);
      audio.context->time_base = AVRational{1, spec.sampleRate};
      if (avcodec_open2(audio.context, pcm, nullptr) < 0) break;
      audio.stream = avformat_new_stream(format, nullptr);
      avcodec_parameters_from_context(audio.stream->codecpar, audio.context);
      audio.stream->time_base = audio.context->time_base;
    }
    if (avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) break;
    if (avformat_write_header(format, nullptr) < 0) break;

    bool written = true;
    int64_t samplesDone = 0;
    const int samplesPerFrame = spec.sampleRate > 0 ? spec.sampleRate / spec.framesPerSecond : 0;
    for (size_t i = 0; i < spec.colours.size() && written; ++i) {
      av_frame_unref(frame);
      frame->format = AV_PIX_FMT_0RGB32;
      frame->width = spec.width;
      frame->height = spec.height;
      if (av_frame_get_buffer(frame, 0) < 0) {
        written = false;
        break;
      }
      const uint32_t c = spec.colours[i];
      for (int y = 0; y < spec.height; ++y) {
        uint8_t* row = frame->data[0] + y * frame->linesize[0];
        for (int x = 0; x < spec.width; ++x) {
          row[x * 4 + 0] = uint8_t(c);        // blue
          row[x * 4 + 1] = uint8_t(c >> 8);   // green
          row[x * 4 + 2] = uint8_t(c >> 16);  // red
          row[x * 4 + 3] = 0;
        }
      }
      frame->pts = int64_t(i);
      written = Send(format, video, frame, packet);
      if (!written || !audio.context) continue;

      av_frame_unref(frame);
      frame->format = AV_SAMPLE_FMT_S16;
      frame->sample_rate = spec.sampleRate;
      av_channel_layout_default(&frame->ch_layout, spec.channels);
      frame->nb_samples = samplesPerFrame;
      if (av_frame_get_buffer(frame, 0) < 0) {
        written = false;
        break;
      }
      auto* samples = reinterpret_cast<int16_t*>(frame->data[0]);
      for (int n = 0; n < samplesPerFrame; ++n) {
        double t = double(samplesDone + n) / spec.sampleRate;
        auto v = int16_t(std::lround(spec.toneAmplitude * 32767.0 * std::sin(2.0 * M_PI * spec.toneHz * t)));
        for (int ch = 0; ch < spec.channels; ++ch) samples[n * spec.channels + ch] = v;
      }
      frame->pts = samplesDone;
      samplesDone += samplesPerFrame;
      written = Send(format, audio, frame, packet);
    }
    if (!written) break;
    if (!Send(format, video, nullptr, packet)) break;
    if (audio.context && !Send(format, audio, nullptr, packet)) break;
    if (av_write_trailer(format) < 0) break;
    ok = true;
  } while (false);

  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&video.context);
  avcodec_free_context(&audio.context);
  if (format->pb) avio_closep(&format->pb);
  avformat_free_context(format);
  return ok || fail("encoding failed");
}

}  // namespace testvideo
