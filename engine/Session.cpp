// One Open of the engine (see the header).
//
// Play phases, and who moves between them (the state posted on entry in brackets):
//
//   Opening --DecodeMain: source open, decoder ready [4 connected, 10 buffering]--> Buffering
//   Opening --DecodeMain: no connection / timeout [6], no playable audio [8]-------> Failed
//   Buffering --ClockLoop: ReadyToPlay and Play wanted [9234 100, 1 playing]-------> Playing
//   Buffering --ClockLoop: the source ended before any sound came [5 ended]--------> Ended
//   Playing --ClockLoop: live stream ran dry [10 buffering]------------------------> Buffering
//   Playing --ClockLoop: source ended and everything played [5 ended]--------------> Ended
//   any --EnsureOutput: the sound device cannot be opened [9]----------------------> Failed
//   Pause/Play (owner thread) toggle `paused_` inside Buffering/Playing [3 / 1].
//
// A live stream whose input ends while sound is buffered stays in its phase: RunDecoder
// reconnects (SpliceNewConnection) and goes on filling the same ring, skipping the packets the
// server sends again. Only when that fails does the ring get its end and play out.
#include "Session.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "AudioDevice.h"
#include "AudioRing.h"
#include "CurlStream.h"
#include "EngineText.h"
#include "EngineTrace.h"
#include "NetworkInput.h"
#include "Notifier.h"
#include "Playlist.h"
#include "SdlAudioOutput.h"
#include "SpectrumAnalyzer.h"

namespace lxengine {
namespace {

using Clock = std::chrono::steady_clock;
// OpenAddress refuses any address whose depth is above this, and each playlist level adds one. A
// top address starts at 0, so entries of a fifth nested playlist are never opened, and a playlist
// that lists itself cannot recurse without end.
constexpr int kMaxPlaylistDepth = 4;
// Every playlist body is cut at 256 KiB. A local file is read once into a buffer of this size, and
// a remote body is read through ReadAll with this limit.
constexpr size_t kMaxPlaylistBytes = 256 * 1024;
// Position messages and the hand-over of heard data to the recorder both run on this period in
// ClockLoop.
constexpr auto kPositionInterval = std::chrono::milliseconds(200);
// Spectrum posts are spaced at least this far apart, measured from the end of the previous post.
constexpr auto kSpectrumInterval = std::chrono::milliseconds(40);
// While Buffering, the clock thread polls the ring this often, so playing starts at most one tick
// after the buffer is ready.
constexpr auto kClockTick = std::chrono::milliseconds(20);
// A live stream whose running ring is more than half full is left unread for this long, so the
// decoder does not wake for every small network packet.
constexpr auto kLiveReadPause = std::chrono::milliseconds(100);
// A live stream starts playing once the reader has caught up with the network (the server's
// burst is in) and at least 1 / kFastStartDivisor seconds are buffered.
constexpr int kFastStartDivisor = 2;  // half a second
// Number of live packet hashes kept in a circular list. On a background reconnect these become the
// set of packets to skip when the server sends them again.
constexpr size_t kRecentPackets = 2048;
// At most this many packets are skipped as sent again after a background reconnect (a server's
// burst is a few seconds); a server that starts its stream over is heard again after that.
constexpr int kMaxRepeatSkip = 256;

// LXMSG_POSITION carries a position in 100 ns units as uintptr_t. A 32-bit pointer type would
// truncate any position past about 429 s.
static_assert(sizeof(uintptr_t) >= sizeof(int64_t), "positions travel whole in wParam");

// Measure copies this value into measureEpoch_, and ShouldAbort compares the two. Each
// CancelMeasurements increments it, so every measurement started before the increment aborts at
// its next interrupt check, while later ones are unaffected.
std::atomic<uint64_t> g_measureEpoch{0};  // MeasureStreamSpeed calls made before a change end

// FNV-1a over the packet bytes, with the size mixed in at the end. RunDecoder treats equal hashes
// as the same packet when it looks for repeats after a reconnect.
uint64_t PacketHash(const uint8_t* data, int size) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (int i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h ^ static_cast<uint64_t>(size);
}

// The demuxer a content type names, or null when it says nothing (then the data is probed).
const char* FormatForContentType(const std::string& type) {
    // The type is compared whole with ==, so only an exact entry picks a demuxer. Any other string
    // returns null, and OpenNetwork then probes the data.
    static constexpr std::pair<const char*, const char*> kTypes[] = {
        {"audio/mpeg", "mp3"},       {"audio/mp3", "mp3"},         {"audio/mpeg3", "mp3"},
        {"audio/x-mpeg", "mp3"},     {"audio/x-mp3", "mp3"},       {"audio/mpg", "mp3"},
        {"audio/aac", "aac"},        {"audio/aacp", "aac"},        {"audio/x-aac", "aac"},
        {"audio/x-aacp", "aac"},     {"audio/aac-adts", "aac"},    {"audio/ogg", "ogg"},
        {"application/ogg", "ogg"},  {"audio/x-ogg", "ogg"},       {"audio/opus", "ogg"},
        {"audio/vorbis", "ogg"},     {"audio/flac", "flac"},       {"audio/x-flac", "flac"},
        {"audio/wav", "wav"},        {"audio/x-wav", "wav"},       {"audio/wave", "wav"},
        {"audio/vnd.wave", "wav"},   {"video/x-ms-asf", "asf"},    {"audio/x-ms-wma", "asf"},
        {"application/vnd.ms-asf", "asf"}, {"video/mp2t", "mpegts"},
        {"application/vnd.apple.mpegurl", "hls"}, {"application/x-mpegurl", "hls"},
    };
    for (const auto& [name, format] : kTypes) {
        if (type == name) return format;
    }
    return nullptr;
}

// Maps a codec to the tag stored in info_.formatTag. The four PCM codec ids share tag 1, which
// FinishOpen checks before trusting bits_per_coded_sample. Any codec not listed gives 0.
int FormatTagFor(AVCodecID id) {
    switch (id) {
        case AV_CODEC_ID_MP3: return 0x55;
        case AV_CODEC_ID_AAC: return 0xFF;
        case AV_CODEC_ID_WMAV1: return 0x160;
        case AV_CODEC_ID_WMAV2: return 0x161;
        case AV_CODEC_ID_PCM_S16LE:
        case AV_CODEC_ID_PCM_U8:
        case AV_CODEC_ID_PCM_S24LE:
        case AV_CODEC_ID_PCM_S32LE: return 1;
        default: return 0;
    }
}

// The buffer starts zeroed, so the returned string is terminated even if av_strerror writes
// nothing.
std::string ErrorString(int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    return text;
}

// The scheme check ignores case. Only these addresses go through CurlStream, both for the top
// input (OpenNetwork) and for nested opens (IoOpen).
bool IsHttp(const std::string& url) { return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://"); }

// Turns each %XX with two hex digits into that byte, e.g. "a%20b" becomes "a b". A lone '%', or
// '%' followed by non-hex, is copied as it is. '+' is not changed.
std::string PercentDecode(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

}  // namespace

// gain_ and spectrum_ are copied out of config_ because they can change later under stateMutex_.
// SetGain updates gain_, and EnsureOutput applies gain_ to a ring made after that change.
Session::Session(Config config) : config_(std::move(config)) {
    spectrum_ = config_.spectrum;
    gain_ = config_.gain;
}

// Both threads capture this, so they must be stopped and joined before the members go away.
// RequestStop wakes every wait and aborts I/O, so Join does not hang.
Session::~Session() {
    RequestStop();
    Join();
}

// The decode thread opens and reads the source. The clock thread drives phases, positions and
// spectrum. Each thread increments finishedThreads_ as its last step, so comparing it with
// threadCount_ shows how many have returned.
void Session::Start() {
    threadCount_ = 2;
    decodeThread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "lx-decode");
        DecodeMain();
        ++finishedThreads_;
    });
    clockThread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "lx-clock");
        ClockMain();
        ++finishedThreads_;
    });
}

// abort_ is set before the lock is taken, so the libavformat and CurlStream interrupt checks see
// it at once even while another thread holds stateMutex_. stopping_ and the notify then wake the
// waits in RunDecoder and ClockLoop, and the ring's Abort unblocks anything waiting on the ring.
void Session::RequestStop() {
    abort_ = true;
    std::lock_guard<std::mutex> lock(stateMutex_);
    stopping_ = true;
    if (ring_) ring_->Abort();
    stateChanged_.notify_all();
}

// Both threads end once stopping_ or abort_ is seen, so the joining order does not matter.
void Session::Join() {
    if (decodeThread_.joinable()) decodeThread_.join();
    if (clockThread_.joinable()) clockThread_.join();
}

// Checked in this order: a stop; a measurement cancelled since it started; during a background
// reconnect, the reconnect deadline; and before the first connection, the open deadline. Once
// connected and not splicing, only the first two can abort. In measure mode connected_ is never
// set, so the open deadline bounds the whole measurement.
bool Session::ShouldAbort() const {
    if (abort_) return true;
    if (measure_ && g_measureEpoch.load() != measureEpoch_) return true;
    if (splicing_) return Clock::now() > spliceDeadline_;
    return !connected_ && Clock::now() > openDeadline_;
}

void Session::CancelMeasurements() { ++g_measureEpoch; }

// A nonzero return tells libavformat to give up the blocking call in progress.
int Session::InterruptCallback(void* self) { return static_cast<Session*>(self)->ShouldAbort() ? 1 : 0; }

// ---------------------------------------------------------------------------------------------
// Owner-thread controls
// ---------------------------------------------------------------------------------------------

void Session::Play() {
    // playWanted_ is recorded even during Opening or Buffering, so StartPlayingLocked starts as
    // soon as the buffer is ready. When not paused, nothing else is needed, because the 20 ms
    // buffering tick picks it up.
    std::lock_guard<std::mutex> lock(stateMutex_);
    playWanted_ = true;
    if (!paused_) return;
    paused_ = false;
    if (ring_) ring_->SetPaused(false);
    if (config_.device) config_.device->SetPaused(config_.generation, false);
    // During Buffering no PLAYING is posted here; StartPlayingLocked posts it once the buffer is
    // ready.
    if (phase_ == Phase::Playing) config_.notifier->PostState(config_.generation, LXSTATE_PLAYING);
    // While paused, ClockLoop waits with no timeout, so this notify is what makes it resume.
    stateChanged_.notify_all();
}

// Only allowed during Buffering and Playing. A live stream gives LX_E_NOTIMPL, and a repeated
// Pause gives LX_FALSE. Both the ring and the device are paused, and the clock thread then waits
// until Play notifies it.
LXRESULT Session::Pause() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (phase_ != Phase::Buffering && phase_ != Phase::Playing) return LX_E_UNEXPECTED;
    if (live_) return LX_E_NOTIMPL;
    if (paused_) return LX_FALSE;
    paused_ = true;
    if (ring_) ring_->SetPaused(true);
    if (config_.device) config_.device->SetPaused(config_.generation, true);
    config_.notifier->PostState(config_.generation, LXSTATE_PAUSED);
    return LX_OK;
}

// Not live means seekable_, which needs a duration, so info_.duration is positive here and the
// clamp is 0..duration. For example, 9e9 on a 3e9 file becomes 3e9.
LXRESULT Session::Seek(int64_t position) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (phase_ != Phase::Buffering && phase_ != Phase::Playing) return LX_E_UNEXPECTED;
    if (live_) return LX_E_NOTIMPL;
    position = std::clamp<int64_t>(position, 0, info_.duration > 0 ? info_.duration : position);
    // RunDecoder takes this value with exchange(-1), so of several Seeks made before it acts only
    // the last is used.
    seekTarget_ = position;
    // The ring is flushed now so stale sound stops at once. Pending MP3 packets are dropped so the
    // recorder gets no frames from before the seek.
    if (ring_) ring_->Flush(position);
    {
        std::lock_guard<std::mutex> packets(packetMutex_);
        packets_.clear();
    }
    // Wakes RunDecoder if it sits idle after the end of input, so a seek back into a finished file
    // reads again.
    stateChanged_.notify_all();
    return LX_OK;
}

void Session::SetGain(float gain) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    gain_ = gain;
    if (ring_) ring_->SetGain(gain);
}

// Gives 0 until the first decoded frame has made the ring.
int64_t Session::Position() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return ring_ ? ring_->Position() : 0;
}

LXMediaInfo Session::MediaInfo() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return info_;
}

std::u16string Session::Title() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return title_;
}

// Fails while opening, after the end and after a failure. Otherwise it fills the Source passed to
// Recorder::Start from the ring's output format and this session's generation.
bool Session::RecordSource(Recorder::Source* source) const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (!ring_ || (phase_ != Phase::Playing && phase_ != Phase::Buffering)) return false;
    source->isMp3 = sourceIsMp3_;
    source->sampleRate = ring_->SampleRate();
    source->channels = ring_->Channels();
    source->bitRateKbps = info_.bitRate;
    source->generation = config_.generation;
    return true;
}

// feedMutex_ keeps this from interleaving with FeedRecorder. The ring pointer is copied under
// stateMutex_, and that lock is released before ring calls. A packet's stamp is the frame count
// pushed before its sound. With 44100 heard, stamps 43000, 44100 and 45252 leave the last two, so
// the file starts with the packet that has not begun to play.
void Session::BeginRecording() {
    std::lock_guard<std::mutex> feed(feedMutex_);
    std::shared_ptr<AudioRing> ring;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        ring = ring_;
    }
    if (!ring) return;
    // Packets whose sound has begun to play are behind the listener: the file starts with the
    // next frame.
    const uint64_t heard = ring->PlayedTotal();
    {
        std::lock_guard<std::mutex> packets(packetMutex_);
        packets_.erase(std::remove_if(packets_.begin(), packets_.end(),
                                      [heard](const PendingPacket& p) { return p.stamp < heard; }),
                       packets_.end());
    }
    // The PCM tap is switched on only when the recorder encodes or writes WAV; an MP3 copy uses
    // packets instead.
    ring->SetTap(config_.recorder && config_.recorder->WantsPcm());
}

// Packets are queued in push order, so stamps do not decrease, and find_if splits off exactly
// those whose sound has begun. With heard 50000 and stamps 48000, 49152, 50304, the first two are
// written.
void Session::FeedRecorder() {
    std::lock_guard<std::mutex> feed(feedMutex_);
    std::shared_ptr<AudioRing> ring;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        ring = ring_;
    }
    if (!ring) return;
    const uint64_t heard = ring->PlayedTotal();
    std::vector<PendingPacket> due;
    {
        std::lock_guard<std::mutex> packets(packetMutex_);
        auto firstLater = std::find_if(packets_.begin(), packets_.end(),
                                       [heard](const PendingPacket& p) { return p.stamp >= heard; });
        due.assign(std::make_move_iterator(packets_.begin()), std::make_move_iterator(firstLater));
        packets_.erase(packets_.begin(), firstLater);
    }
    // TakeTap runs before the ActiveFor check, on every feed, whether or not this session is the
    // one being recorded.
    ring->TakeTap(&tapped_);
    Recorder* recorder = config_.recorder.get();
    if (recorder == nullptr || !recorder->ActiveFor(config_.generation)) return;
    for (const PendingPacket& p : due) recorder->OnPacket(config_.generation, p.data.data(), p.data.size());
    if (!tapped_.empty()) {
        // The tap is interleaved, so the frame count is samples divided by channels, e.g. 2048
        // samples in stereo give 1024 frames.
        recorder->OnPcm(config_.generation, tapped_.data(), tapped_.size() / static_cast<size_t>(ring->Channels()));
    }
}

std::string Session::ErrorText() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return errorText_;
}

// The notifier can be null: a Config built by Measure sets none.
void Session::SetPhaseAndPost(Phase phase, int state) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    phase_ = phase;
    if (config_.notifier) config_.notifier->PostState(config_.generation, state);
}

// The title is decoded before the lock is taken. The message goes out only when the text changed,
// and it carries just the generation, so the program reads the text through Title().
void Session::OnTitle(const std::string& raw) {
    const std::u16string title = DecodeTitle(raw);
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (title == title_) return;
    title_ = title;
    if (config_.notifier) {
        config_.notifier->Post(config_.generation, LXMSG_TITLE, 0, static_cast<intptr_t>(config_.generation));
    }
}

// ---------------------------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------------------------

int Session::IoOpen(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** options) {
    // libavformat opens nested resources, such as HLS playlists and segments, through this hook.
    // http(s) goes through CurlStream with the same abort check; any other scheme goes to the
    // saved default opener.
    auto* self = static_cast<Session*>(s->opaque);
    if (!IsHttp(url)) return self->defaultIoOpen_(s, pb, url, flags, options);
    auto stream = std::make_unique<CurlStream>(url, self->config_.proxy, [self] { return self->ShouldAbort(); });
    stream->SetStarvedHook([self] { self->inputCaughtUp_ = true; });
    if (!stream->Open()) {
        // Lets OpenNetwork count a failed nested open as a connection failure rather than
        // unsupported media.
        self->ioFailed_ = true;
        return self->abort_ ? AVERROR_EXIT : AVERROR(EIO);
    }
    // NetworkInput owns the stream and its AVIOContext. IoClose recognises it again through Owns
    // and deletes it.
    auto* input = new NetworkInput(std::move(stream));
    AVIOContext* context = input->Context();
    if (context == nullptr) {
        delete input;
        return AVERROR(ENOMEM);
    }
    *pb = context;
    return 0;
}

// Contexts made by the default opener go back to the default closer.
void Session::IoClose(AVFormatContext* s, AVIOContext* pb) {
    auto* self = static_cast<Session*>(s->opaque);
    if (pb == nullptr) return;
    if (NetworkInput::Owns(pb)) {
        delete NetworkInput::From(pb);
        return;
    }
    self->defaultIoClose_(s, pb);
}

// Order matters. With AVFMT_FLAG_CUSTOM_IO, avformat_close_input leaves the top pb alone, so
// topInput_, which owns that pb, is deleted only after the format is closed.
void Session::CloseFormat() {
    avcodec_free_context(&codec_);  // a failed playlist entry may have made one
    if (format_ != nullptr) avformat_close_input(&format_);
    delete topInput_;
    topInput_ = nullptr;
}

Session::OpenResult Session::OpenAddress(const std::string& address, int depth) {
    // A deadline, as opposed to a stop, reports Failed.
    if (depth > kMaxPlaylistDepth || ShouldAbort()) return abort_ ? OpenResult::Aborted : OpenResult::Failed;
    if (StartsWithNoCase(address, "mms://")) {
        const std::string rest = address.substr(6);
        const OpenResult http = OpenNative("mmsh://" + rest, nullptr);
        if (http == OpenResult::Ok || http == OpenResult::Aborted) return http;
        return OpenNative("mmst://" + rest, nullptr);
    }
    if (StartsWithNoCase(address, "mmsh://") || StartsWithNoCase(address, "mmst://")) {
        return OpenNative(address, nullptr);
    }
    if (IsHttp(address)) return OpenNetwork(address, depth);
    // Any other scheme is Unsupported, which lets OpenPlaylistEntries move on to the next entry.
    if (address.find("://") != std::string::npos && !StartsWithNoCase(address, "file://")) {
        return OpenResult::Unsupported;
    }
    const std::string path = StartsWithNoCase(address, "file://") ? PercentDecode(address.substr(7)) : address;
    const Playlist::Kind kind = Playlist::FromAddress(path, "");
    if (kind == Playlist::Kind::Pls || kind == Playlist::Kind::M3u || kind == Playlist::Kind::Asx) {
        std::ifstream file(path, std::ios::binary);
        if (!file) return OpenResult::Failed;
        std::string body(kMaxPlaylistBytes, '\0');
        file.read(body.data(), static_cast<std::streamsize>(body.size()));
        // The body shrinks to what was actually read, at most 256 KiB.
        body.resize(static_cast<size_t>(file.gcount()));
        // The content's own kind wins over the file extension; the extension's kind is used only
        // when the content is not recognised.
        const Playlist::Kind content = Playlist::FromContent(body);
        const size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        std::vector<std::string> entries;
        for (std::string& e : Playlist::Entries(content == Playlist::Kind::None ? kind : content, body, "")) {
            // Relative entries are joined to the playlist's folder: "/music/list.m3u" listing
            // "a.mp3" gives "/music/a.mp3". Entries with a scheme or a leading '/' are kept as
            // they are.
            entries.push_back((e.find("://") != std::string::npos || e.front() == '/') ? e : folder + e);
        }
        return OpenPlaylistEntries(entries, depth + 1);
    }
    return OpenNative(path, nullptr);
}

// Tries each entry in turn and stops at the first Ok or Aborted. CloseFormat runs between tries so
// a half-opened entry is not left behind. An empty list gives Failed; otherwise the last entry's
// result is returned.
Session::OpenResult Session::OpenPlaylistEntries(const std::vector<std::string>& entries, int depth) {
    OpenResult last = OpenResult::Failed;
    for (const std::string& entry : entries) {
        last = OpenAddress(entry, depth);
        if (last == OpenResult::Ok || last == OpenResult::Aborted) return last;
        CloseFormat();
    }
    return last;
}

// The response is first classified as a playlist, HLS or media. A playlist is read whole and its
// entries are opened recursively. Anything else is handed, with the already open stream as custom
// I/O, to avformat_open_input.
Session::OpenResult Session::OpenNetwork(const std::string& url, int depth) {
    auto stream = std::make_unique<CurlStream>(url, config_.proxy, [this] { return ShouldAbort(); });
    stream->EnableIcy([this](const std::string& raw) { OnTitle(raw); });
    stream->SetStarvedHook([this] { inputCaughtUp_ = true; });
    if (!stream->Open()) {
        EngineTrace("%s: %s", url.c_str(), stream->ErrorText().c_str());
        openError_ = stream->ErrorText();
        return abort_ ? OpenResult::Aborted : OpenResult::Failed;
    }
    EngineTrace("%s: answered %s", url.c_str(), stream->ContentType().c_str());
    // The address after redirects is used both to resolve relative playlist entries and as the URL
    // given to the demuxer.
    const std::string base = stream->EffectiveUrl().empty() ? url : stream->EffectiveUrl();
    const std::string type = stream->ContentType();
    const int icyBitrate = stream->IcyBitrate();
    Playlist::Kind kind = Playlist::FromAddress(base, type);
    const char* formatName = FormatForContentType(type);
    auto input = std::make_unique<NetworkInput>(std::move(stream));
    // Without a mapped demuxer, or with an asf type, the first bytes decide whether this is a
    // playlist.
    const bool vague = formatName == nullptr || std::strcmp(formatName, "asf") == 0;
    if (vague || kind == Playlist::Kind::M3u || kind == Playlist::Kind::Pls || kind == Playlist::Kind::Asx) {
        const Playlist::Kind content = Playlist::FromContent(input->Peek(4096));
        if (content != Playlist::Kind::None) {
            kind = content;
        } else if (formatName != nullptr && kind != Playlist::Kind::Hls) {
            kind = Playlist::Kind::None;  // named like a playlist, but it is media
        }
    }
    if (kind == Playlist::Kind::Pls || kind == Playlist::Kind::M3u || kind == Playlist::Kind::Asx) {
        std::string rest;
        if (!input->Stream().ReadAll(&rest, kMaxPlaylistBytes)) return abort_ ? OpenResult::Aborted : OpenResult::Failed;
        // The peeked bytes were already taken from the stream, so the body is the peek plus the
        // rest.
        const std::string body = input->Peeked() + rest;
        return OpenPlaylistEntries(Playlist::Entries(kind, body, base), depth + 1);
    }
    if (kind == Playlist::Kind::Hls) formatName = "hls";

    format_ = avformat_alloc_context();
    if (format_ == nullptr) return OpenResult::Failed;
    // Lets ShouldAbort cut off blocking reads inside the demuxer.
    format_->interrupt_callback = {&Session::InterruptCallback, this};
    format_->opaque = this;
    // The defaults are saved before the hooks are replaced, because IoOpen and IoClose fall back
    // to them for non-http and foreign contexts.
    defaultIoOpen_ = format_->io_open;
    defaultIoClose_ = format_->io_close;
    format_->io_open = &Session::IoOpen;
    format_->io_close = &Session::IoClose;
    // The session owns the top input from here, and it is freed either in CloseFormat or on the
    // failure path below.
    topInput_ = input.release();
    format_->pb = topInput_->Context();
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // An unknown format is probed over up to 256 KiB.
    if (formatName == nullptr) format_->probesize = 256 * 1024;
    const AVInputFormat* inputFormat = formatName != nullptr ? av_find_input_format(formatName) : nullptr;
    AVDictionary* options = nullptr;
    // HLS segments are fetched over a fresh connection each time.
    if (kind == Playlist::Kind::Hls) av_dict_set(&options, "http_persistent", "0", 0);
    ioFailed_ = false;
    const int err = avformat_open_input(&format_, base.c_str(), inputFormat, &options);
    av_dict_free(&options);
    if (err < 0) {
        EngineTrace("%s: demuxer %s: %s (%s)", base.c_str(), formatName ? formatName : "probe", ErrorString(err).c_str(),
                    topInput_->Stream().ErrorText().c_str());
        format_ = nullptr;  // freed by avformat_open_input
        // Any sign of a transport problem reports Failed, meaning it could not connect. Only a
        // clean read the demuxer could not parse is Unsupported.
        const bool ioError = ioFailed_ || err == AVERROR(EIO) || err == AVERROR_EXIT || topInput_->Stream().ErrorText().size() > 0;
        delete topInput_;
        topInput_ = nullptr;
        if (abort_) return OpenResult::Aborted;
        return ioError ? OpenResult::Failed : OpenResult::Unsupported;
    }
    EngineTrace("%s: demuxer %s open", base.c_str(), format_->iformat->name);
    const OpenResult r = FinishOpen(formatName == nullptr);
    // The ICY bitrate is used only when neither the stream nor the container gave one.
    if (r == OpenResult::Ok && icyBitrate > 0) {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (info_.bitRate == 0) info_.bitRate = icyBitrate;
    }
    return r;
}

// Opens through libavformat's own protocols: files, mmsh and mmst. AVERROR_INVALIDDATA means the
// data was read but not understood, so it is Unsupported; every other error is Failed.
Session::OpenResult Session::OpenNative(const std::string& url, const char* formatName) {
    format_ = avformat_alloc_context();
    if (format_ == nullptr) return OpenResult::Failed;
    format_->interrupt_callback = {&Session::InterruptCallback, this};
    format_->opaque = this;
    const AVInputFormat* inputFormat = formatName != nullptr ? av_find_input_format(formatName) : nullptr;
    const int err = avformat_open_input(&format_, url.c_str(), inputFormat, nullptr);
    if (err < 0) {
        EngineTrace("%s: %s", url.c_str(), ErrorString(err).c_str());
        format_ = nullptr;
        if (abort_) return OpenResult::Aborted;
        return err == AVERROR_INVALIDDATA ? OpenResult::Unsupported : OpenResult::Failed;
    }
    // A path without a scheme is a local file and gets the stream-info pass.
    const bool local = url.find("://") == std::string::npos;
    return FinishOpen(local);
}

// The slow stream-info pass runs only for probed network data, local files, or a container that
// declared no streams. It is limited to 2 s of media, and its failure matters only when no stream
// was found at all.
Session::OpenResult Session::FinishOpen(bool needStreamInfo) {
    if (needStreamInfo || format_->nb_streams == 0) {
        format_->max_analyze_duration = 2 * AV_TIME_BASE;
        if (avformat_find_stream_info(format_, nullptr) < 0 && format_->nb_streams == 0) {
            return abort_ ? OpenResult::Aborted : OpenResult::Unsupported;
        }
    }
    // The first audio stream with a decoder. (av_find_best_stream would skip streams whose rate
    // is not known yet, which is the case without the slow stream-info pass.)
    const AVCodec* decoder = nullptr;
    streamIndex_ = -1;
    // The loop stops at the first audio stream with a decoder.
    for (unsigned i = 0; i < format_->nb_streams && streamIndex_ < 0; ++i) {
        const AVCodecParameters* par = format_->streams[i]->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        decoder = avcodec_find_decoder(par->codec_id);
        if (decoder != nullptr) streamIndex_ = static_cast<int>(i);
    }
    if (streamIndex_ < 0 || decoder == nullptr) {
        EngineTrace("%s: no audio stream among %u", format_->url, format_->nb_streams);
        return OpenResult::Unsupported;
    }
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        // The demuxer drops packets of every other stream, and RunDecoder also skips any that
        // still arrive.
        if (static_cast<int>(i) != streamIndex_) format_->streams[i]->discard = AVDISCARD_ALL;
    }
    AVStream* stream = format_->streams[streamIndex_];
    codec_ = avcodec_alloc_context3(decoder);
    if (codec_ == nullptr || avcodec_parameters_to_context(codec_, stream->codecpar) < 0) return OpenResult::Failed;
    // With the packet time base set, best_effort_timestamp comes out in stream units, which
    // DeliverFrame rescales when skipping after a seek.
    codec_->pkt_timebase = stream->time_base;
    codec_->thread_count = 1;
    if (avcodec_open2(codec_, decoder, nullptr) < 0) {
        EngineTrace("%s: decoder %s cannot open", format_->url, decoder->name);
        return OpenResult::Unsupported;
    }
    // Only an MP3 source queues packets for an MP3 frame copy.
    sourceIsMp3_ = stream->codecpar->codec_id == AV_CODEC_ID_MP3;

    const bool hasDuration = format_->duration > 0 && format_->duration != AV_NOPTS_VALUE;
    const bool pbSeekable = format_->pb != nullptr && (format_->pb->seekable & AVIO_SEEKABLE_NORMAL) != 0;
    const bool hls = std::strcmp(format_->iformat->name, "hls") == 0;
    // Seekable needs a duration and either a seekable byte stream or HLS. An endless HTTP MP3
    // stream is therefore live, and a finished HLS list with a length is seekable.
    seekable_ = hasDuration && (pbSeekable || hls);

    std::lock_guard<std::mutex> lock(stateMutex_);
    // live_ is simply the opposite of seekable_, so Pause and Seek are refused exactly when
    // seeking is impossible.
    live_ = !seekable_;
    info_.sampleRate = stream->codecpar->sample_rate;
    info_.channels = stream->codecpar->ch_layout.nb_channels;
    // The coded sample size is reported only for PCM; compressed formats report 16 bits.
    info_.bitsPerSample = stream->codecpar->bits_per_coded_sample > 0 && FormatTagFor(stream->codecpar->codec_id) == 1
                              ? stream->codecpar->bits_per_coded_sample
                              : 16;
    int64_t bitRate = stream->codecpar->bit_rate;
    // The container's overall rate is used only for seekable sources.
    if (bitRate <= 0 && seekable_) bitRate = format_->bit_rate;
    // Rounded to kbps: 127600 gives 128, and 0 means unknown.
    info_.bitRate = bitRate > 0 ? static_cast<int32_t>((bitRate + 500) / 1000) : 0;
    info_.formatTag = FormatTagFor(stream->codecpar->codec_id);
    // AV_TIME_BASE units are microseconds, so multiplying by 10 gives 100 ns units; a live source
    // reports 0.
    info_.duration = seekable_ ? format_->duration * 10 : 0;
    return OpenResult::Ok;
}

// ---------------------------------------------------------------------------------------------
// Decoding
// ---------------------------------------------------------------------------------------------

void Session::DecodeMain() {
    // The open deadline covers the whole OpenAddress, playlists and nested opens included.
    // measureStart_ is the zero point for Measure.
    openDeadline_ = Clock::now() + config_.openTimeout;
    measureStart_ = Clock::now();
    const OpenResult r = OpenAddress(config_.address, 0);
    if (r != OpenResult::Ok) {
        // Aborted stays silent: the session was stopped or replaced.
        if (r != OpenResult::Aborted) {
            {
                std::lock_guard<std::mutex> lock(stateMutex_);
                errorText_ = openError_;
            }
            SetPhaseAndPost(Phase::Failed, r == OpenResult::Unsupported ? LXSTATE_UNSUPPORTED : LXSTATE_OPEN_FAILED);
        }
    } else {
        // A measurement never counts as connected, so the open deadline keeps limiting it after
        // the source opened.
        if (!measure_) connected_ = true;
        connectedAt_ = Clock::now();
        {
            std::lock_guard<std::mutex> lock(stateMutex_);
            if (config_.notifier) {
                // CONNECTED and BUFFERING are posted together, under the same lock that switches
                // the phase to Buffering.
                config_.notifier->PostState(config_.generation, LXSTATE_CONNECTED);
                config_.notifier->PostState(config_.generation, LXSTATE_BUFFERING);
            }
            phase_ = Phase::Buffering;
        }
        RunDecoder();
    }
    // Runs on every path, success or not. The device lets go of the ring before the converter,
    // decoder and demuxer are freed.
    if (config_.device) config_.device->Detach(config_.generation);
    swr_free(&swr_);
    avcodec_free_context(&codec_);
    CloseFormat();
}

// Reads packets until stopped, applies pending seeks, and decodes into the ring. At the end of
// input it either reconnects a live stream in the background or marks the ring's end and idles for
// a seek or a stop.
void Session::RunDecoder() {
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ended = false;
    bool running = true;
    while (running && !abort_) {
        const int64_t seek = seekTarget_.exchange(-1);
        if (seek >= 0 && seekable_) {
            // Positions are 100 ns units and AV_TIME_BASE is microseconds: 30 s is 300000000,
            // which gives 30000000.
            const int64_t ts = seek / 10;  // AV_TIME_BASE is microseconds
            avformat_seek_file(format_, -1, INT64_MIN, ts, ts, 0);
            avcodec_flush_buffers(codec_);
            if (ring_) ring_->Flush(seek);
            // The demuxer lands at or before the target, so DeliverFrame drops decoded sound
            // earlier than the target.
            skipUntil_ = seek;
            // A seek after the end resumes reading.
            ended = false;
        }
        if (ended) {
            std::unique_lock<std::mutex> lock(stateMutex_);
            // Idle after the end: only a stop or a new seek wakes this loop.
            stateChanged_.wait(lock, [this] { return stopping_ || seekTarget_.load() >= 0; });
            continue;
        }
        // Only while sound is playing; during buffering the reader keeps reading at full speed.
        if (live_ && ring_ && ring_->Running() && ring_->FillFrames() > ring_->CapacityFrames() / 2) {
            // Plenty buffered: let the network gather data for a while and take it in one go
            // instead of waking for every small packet of a live stream.
            std::unique_lock<std::mutex> lock(stateMutex_);
            stateChanged_.wait_for(lock, kLiveReadPause, [this] { return stopping_; });
            continue;
        }
        const int err = av_read_frame(format_, packet);
        // EAGAIN means no data yet, and reading is simply tried again.
        if (err == AVERROR(EAGAIN)) continue;
        if (err < 0) {
            if (abort_) break;
            EngineTrace("%s: input ended: %s", config_.address.c_str(), ErrorString(err).c_str());
            // The decoder is drained with a null packet so frames it still holds are played. It is
            // then flushed so it can take packets again, which a reconnected input needs.
            avcodec_send_packet(codec_, nullptr);
            while (running && avcodec_receive_frame(codec_, frame) == 0) {
                running = DeliverFrame(frame);
                av_frame_unref(frame);
            }
            avcodec_flush_buffers(codec_);
            if (measure_) break;
            // Needs a running ring, a live source and an input read through CurlStream, because
            // only OpenNetwork sets topInput_.
            if (ring_ && live_ && topInput_ != nullptr && SpliceNewConnection()) continue;
            if (ring_) {
                ring_->SetEof();
            } else {
                // No ring means no sound was ever decoded, so the session fails instead of ending.
                SetPhaseAndPost(Phase::Failed, LXSTATE_OPEN_FAILED);
                break;
            }
            // Stay (idle) until stopped: the output must play out what is buffered, and a file
            // may still be sought back into.
            ended = true;
            continue;
        }
        if (packet->stream_index != streamIndex_) {
            av_packet_unref(packet);
            continue;
        }
        if (live_) {
            // After a reconnect, packets whose hashes were seen on the old connection are dropped.
            // Skipping stops at the first unseen packet or after 256 skips, and the old hashes are
            // then discarded. For example, if 100 resent packets match, the 101st new one ends
            // skipping.
            const uint64_t hash = PacketHash(packet->data, packet->size);
            if (skippingRepeats_) {
                if (repeatsSkipped_ < kMaxRepeatSkip &&
                    std::binary_search(previousPackets_.begin(), previousPackets_.end(), hash)) {
                    ++repeatsSkipped_;
                    av_packet_unref(packet);  // sent again after the reconnect: already buffered
                    continue;
                }
                skippingRepeats_ = false;
                previousPackets_.clear();
            }
            // The list fills up to 2048 entries, then overwrites the oldest slot, with recentNext_
            // wrapping at 2048.
            if (recentPackets_.size() < kRecentPackets) {
                recentPackets_.push_back(hash);
            } else {
                recentPackets_[recentNext_] = hash;
                recentNext_ = (recentNext_ + 1) % kRecentPackets;
            }
        }
        if (sourceIsMp3_ && config_.recorder) {
            PendingPacket pending;
            // The stamp is the count of frames pushed before this packet's sound, or 0 before the
            // first frame has made the ring. FeedRecorder compares it with the played count.
            pending.stamp = ring_ ? ring_->PushedTotal() : 0;
            pending.data.assign(packet->data, packet->data + packet->size);
            std::lock_guard<std::mutex> packets(packetMutex_);
            packets_.push_back(std::move(pending));
        }
        // Summed for the bitrate estimate in DeliverFrame.
        packetBytes_ += packet->size;
        // A packet the decoder rejects is dropped, and reading goes on.
        if (avcodec_send_packet(codec_, packet) >= 0) {
            while (running && avcodec_receive_frame(codec_, frame) == 0) {
                running = DeliverFrame(frame);
                av_frame_unref(frame);
            }
        }
        av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
}

// The ring holds one second more than the buffer target. For example, 5 s at 44100 Hz gives 264600
// frames with a target of 220500. A target of 0 makes ReadyToPlay need just one frame.
bool Session::EnsureOutput(int sampleRate, int channels) {
    const int bufferSeconds = std::clamp(config_.bufferSeconds, 0, 60);
    auto ring = std::make_shared<AudioRing>(sampleRate, channels,
                                            static_cast<size_t>(sampleRate) * static_cast<size_t>(bufferSeconds + 1));
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        ring->SetGain(gain_);
        ring->SetPaused(paused_);
        ring_ = ring;
        targetFrames_ = static_cast<int64_t>(bufferSeconds) * sampleRate;
        // RequestStop only aborted whatever ring existed then, so a ring made after it must be
        // aborted here.
        if (stopping_) ring->Abort();
    }
    // Without a device, as in a measurement or null output, the ring alone is enough.
    if (!config_.device) return true;
    std::string error;
    if (!config_.device->Attach(config_.generation, ring, &error)) {
        if (abort_) return false;  // replaced or stopped meanwhile: nothing to report
        EngineTrace("%s: the sound device cannot be opened: %s", config_.address.c_str(), error.c_str());
        {
            std::lock_guard<std::mutex> lock(stateMutex_);
            errorText_ = error;
        }
        SetPhaseAndPost(Phase::Failed, LXSTATE_OUTPUT_FAILED);
        return false;
    }
    // A recording that ran across a reconnect goes on with this session's sound.
    Recorder* recorder = config_.recorder.get();
    // A recording still tied to an earlier generation is offered this one. If Adopt refuses, it
    // ends that recording as failed.
    if (recorder != nullptr && recorder->Active() && !recorder->ActiveFor(config_.generation)) {
        Recorder::Source source;
        source.isMp3 = sourceIsMp3_;
        source.sampleRate = sampleRate;
        source.channels = channels;
        source.generation = config_.generation;
        // The PCM tap is switched on only when the adopted recording encodes or writes WAV.
        if (recorder->Adopt(source)) ring->SetTap(recorder->WantsPcm());
    }
    return true;
}

// Reopens the same address while buffered sound keeps playing. The ring, its position and the
// converter stay, and only the demuxer and decoder are replaced. A new rate or layout is converted
// to the ring's format.
bool Session::SpliceNewConnection() {
    // Only while sound comes out: once the buffer has run dry the listener hears the gap anyway,
    // and the program's own reconnecting takes over.
    if (abort_ || !ring_->Running() || Clock::now() - connectedAt_ < config_.spliceAfter) return false;
    // Nothing buffered means nothing to bridge the gap with.
    const int64_t buffered = static_cast<int64_t>(ring_->FillFrames());
    if (buffered <= 0) return false;
    // The new connection must answer while the buffered sound lasts (at least 2 s are allowed).
    const auto lasts = std::chrono::milliseconds(buffered * 1000 / ring_->SampleRate());
    // The deadline is at least 2 s but never longer than the open timeout. 132300 frames at 44100
    // Hz give 3000 ms; 44100 frames give 1000 ms, which is raised to 2 s.
    spliceDeadline_ = Clock::now() + std::min<Clock::duration>(std::max<Clock::duration>(lasts, std::chrono::seconds(2)),
                                                               config_.openTimeout);
    // The hashes are sorted once so that each packet of the new connection is looked up with
    // binary_search.
    previousPackets_ = recentPackets_;
    std::sort(previousPackets_.begin(), previousPackets_.end());
    recentPackets_.clear();
    recentNext_ = 0;
    // The old demuxer, decoder and input must be closed before OpenAddress sets format_, codec_
    // and topInput_ again.
    CloseFormat();
    // While set, ShouldAbort uses spliceDeadline_ in place of the open deadline.
    splicing_ = true;
    const OpenResult r = OpenAddress(config_.address, 0);
    splicing_ = false;
    if (r != OpenResult::Ok) {
        EngineTrace("%s: reconnecting in the background failed", config_.address.c_str());
        CloseFormat();
        previousPackets_.clear();
        return false;
    }
    ++splices_;
    connectedAt_ = Clock::now();
    // With no remembered hashes there is nothing to skip.
    skippingRepeats_ = !previousPackets_.empty();
    repeatsSkipped_ = 0;
    EngineTrace("%s: reconnected in the background with %lld ms buffered", config_.address.c_str(),
                static_cast<long long>(lasts.count()));
    return true;
}

bool Session::DeliverFrame(AVFrame* frame) {
    // A measurement needs only the time to the first decoded frame. Returning false ends
    // RunDecoder.
    if (measure_) {
        measuredMs_ = static_cast<int32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - measureStart_).count());
        return false;
    }
    // Empty frames, or frames without a rate, are skipped without ending decoding.
    if (frame->nb_samples <= 0 || frame->sample_rate <= 0) return true;
    AVChannelLayout inLayout{};
    // An unknown layout gets the default layout for its channel count, with at least one channel.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels == 0) {
        av_channel_layout_default(&inLayout, std::max(1, frame->ch_layout.nb_channels));
    } else {
        av_channel_layout_copy(&inLayout, &frame->ch_layout);
    }
    if (!ring_) EngineTrace("%s: first sound decoded", config_.address.c_str());
    // The first frame makes the ring. Mono stays mono and everything else is mixed to stereo, so
    // later frames are converted to the ring's format.
    if (!ring_ && !EnsureOutput(frame->sample_rate, inLayout.nb_channels == 1 ? 1 : 2)) {
        av_channel_layout_uninit(&inLayout);
        return false;
    }
    // The channel count and mask are combined only to notice a layout change; any change in rate,
    // sample format or layout rebuilds the converter.
    const uint64_t layoutHash = (static_cast<uint64_t>(inLayout.nb_channels) << 32) ^ inLayout.u.mask;
    if (swr_ == nullptr || swrInRate_ != frame->sample_rate || swrInFormat_ != frame->format ||
        swrInLayoutHash_ != layoutHash) {
        swr_free(&swr_);
        AVChannelLayout outLayout{};
        av_channel_layout_default(&outLayout, ring_->Channels());
        if (swr_alloc_set_opts2(&swr_, &outLayout, AV_SAMPLE_FMT_S16, ring_->SampleRate(), &inLayout,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
            swr_init(swr_) < 0) {
            swr_free(&swr_);
            av_channel_layout_uninit(&inLayout);
            // A frame that cannot be converted is dropped, but decoding goes on.
            return true;  // skip what cannot be converted
        }
        swrInRate_ = frame->sample_rate;
        swrInFormat_ = frame->format;
        swrInLayoutHash_ = layoutHash;
    }
    av_channel_layout_uninit(&inLayout);
    const int channels = ring_->Channels();
    // The upper bound covers samples the resampler still holds from earlier calls, so the buffer
    // is never too small.
    const int capacity = swr_get_out_samples(swr_, frame->nb_samples);
    convertBuffer_.resize(static_cast<size_t>(std::max(capacity, 0)) * static_cast<size_t>(channels));
    auto* out = reinterpret_cast<uint8_t*>(convertBuffer_.data());
    const int n = swr_convert(swr_, &out, capacity, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (n <= 0) return true;
    const int16_t* samples = convertBuffer_.data();
    size_t frames = static_cast<size_t>(n);

    // Trims sound before a seek target. For example, a target of 30 s (300000000) and a frame
    // starting at 29.9 s at 44100 Hz give drop = 1000000 * 44100 / 10000000 = 4410 frames. Without
    // a timestamp, skipping is given up.
    if (skipUntil_ >= 0) {
        const int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) {
            skipUntil_ = -1;
        } else {
            const AVRational tb = format_->streams[streamIndex_]->time_base;
            const int64_t start = av_rescale_q(pts, tb, AVRational{1, 10000000});
            // Uses the ring's rate because the frames were already converted to it.
            const int64_t drop = (skipUntil_ - start) * ring_->SampleRate() / 10000000;
            if (drop >= static_cast<int64_t>(frames)) return true;
            if (drop > 0) {
                samples += drop * channels;
                frames -= static_cast<size_t>(drop);
            }
            skipUntil_ = -1;
        }
    }

    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (info_.sampleRate == 0) info_.sampleRate = frame->sample_rate;
        if (info_.channels == 0) info_.channels = frame->ch_layout.nb_channels;
        if (info_.bitRate == 0 && codec_->bit_rate > 0) info_.bitRate = static_cast<int32_t>((codec_->bit_rate + 500) / 1000);
        // The decoded length is kept in 100 ns units, for the bitrate estimate below.
        packetDuration_ += static_cast<int64_t>(frame->nb_samples) * 10000000 / frame->sample_rate;
        // After 2 s of sound the rate is estimated from packet bytes: 32000 bytes over 20000000
        // units gives 32000 * 8 * 10000 / 20000000 = 128 kbps.
        if (info_.bitRate == 0 && packetDuration_ >= 20000000) {
            info_.bitRate = static_cast<int32_t>(packetBytes_ * 8 * 10000 / packetDuration_);
        }
    }
    // A refused push, such as on an aborted ring, ends RunDecoder through running.
    if (!ring_->Push(samples, frames)) return false;
    if (!ring_->Running()) {
        // Buffering: start at once when this sound made the buffer ready (no hop to the clock).
        std::lock_guard<std::mutex> lock(stateMutex_);
        // Starting here saves waiting up to one clock tick. StartPlayingLocked still checks
        // playWanted_ and paused_.
        if (phase_ == Phase::Buffering && !stopping_ && ReadyToPlay(*ring_)) StartPlayingLocked();
        stateChanged_.notify_all();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Clock: buffering, positions, spectrum
// ---------------------------------------------------------------------------------------------

void Session::ClockMain() {
    // Warm up the sound device's library while the decode thread waits for the network.
    const bool sdl = !config_.nullOutput && SdlAudioOutput::AcquireAudio();
    // SDL's audio start-up runs on the clock thread while the decode thread connects. It is
    // released after the loop only if it was acquired.
    ClockLoop();
    if (sdl) SdlAudioOutput::ReleaseAudio();
}

// At 44100 Hz, the first start of a live stream needs inputCaughtUp_ and 22050 frames. A later
// re-buffer needs the full target. At the end of input a live stream that already played ends
// instead of playing fewer than 22050 leftover frames.
bool Session::ReadyToPlay(AudioRing& ring) {
    const int64_t fill = static_cast<int64_t>(ring.FillFrames());
    // At the end of the input what is left plays, except the crumbs a live stream leaves after it
    // had already run dry: "playing" for a moment would only hide that the station broke.
    if (ring.Eof()) return fill > 0 && !(live_ && everPlayed_ && fill < ring.SampleRate() / kFastStartDivisor);
    if (fill >= std::max<int64_t>(targetFrames_, 1)) return true;
    if (everPlayed_ || !live_) return false;
    // The first start of a live stream: once the burst a server sends on connect is in (the
    // reader had to wait for the network) and half a second is buffered. The buffer then grows
    // toward the target as far as the network allows; running dry re-buffers to the target.
    return inputCaughtUp_ && fill >= ring.SampleRate() / kFastStartDivisor;
}

// The 100 percent buffer message is posted only here, because ClockLoop never posts 100 itself.
void Session::StartPlayingLocked() {
    if (!playWanted_ || paused_ || phase_ != Phase::Buffering) return;
    ring_->SetRunning(true);
    phase_ = Phase::Playing;
    everPlayed_ = true;
    config_.notifier->Post(config_.generation, LXMSG_BUFFER, 100, static_cast<intptr_t>(config_.generation));
    config_.notifier->PostState(config_.generation, LXSTATE_PLAYING);
}

// The lock is released while the recorder is fed, because the recorder may call the program's
// callback. After relocking, a stop that arrived meanwhile means nothing more is posted.
void Session::EndPlaying(std::unique_lock<std::mutex>& lock) {
    // Everything heard goes to the recorder first; a limited recording that is not complete by
    // now never will be.
    lock.unlock();
    FeedRecorder();
    if (config_.recorder) config_.recorder->OnSourceEnded(config_.generation);
    lock.lock();
    if (stopping_) return;
    phase_ = Phase::Ended;
    config_.notifier->PostState(config_.generation, LXSTATE_ENDED);
    if (config_.device) config_.device->Detach(config_.generation);
}

// Runs the Buffering and Playing phases on the clock thread. It posts buffer percentages,
// positions and spectra, feeds the recorder, re-buffers a live stream that ran dry, and ends
// playback once the ring is drained.
void Session::ClockLoop() {
    std::unique_ptr<SpectrumAnalyzer> analyzer;
    std::vector<float> history(SpectrumAnalyzer::kFftSize);
    auto lastPosition = Clock::time_point{};
    auto lastSpectrum = Clock::time_point{};
    int lastPercent = -1;
    Notifier& notifier = *config_.notifier;
    const uint32_t gen = config_.generation;
    std::unique_lock<std::mutex> lock(stateMutex_);
    auto wake = Clock::now();
    // Hands what was heard to the recorder without holding stateMutex_ (the recorder may call
    // the program's callback).
    auto feed = [&] {
        lock.unlock();
        FeedRecorder();
        lock.lock();
    };
    while (!stopping_) {
        // Buffering polls every tick; Playing sleeps until the next position or spectrum post is
        // due; every other phase waits for a notify.
        if (ring_ && phase_ == Phase::Buffering) {
            stateChanged_.wait_for(lock, kClockTick);  // playing starts on the next tick
        } else if (phase_ == Phase::Playing && !paused_) {
            stateChanged_.wait_until(lock, std::max(wake, Clock::now()));
        } else {
            // Connecting, paused, ended or failed: nothing is due until something changes.
            stateChanged_.wait(lock);
        }
        if (stopping_) break;
        if (!ring_) continue;
        // The shared_ptr keeps the ring alive while the lock is released in feed or EndPlaying.
        const std::shared_ptr<AudioRing> ringRef = ring_;
        AudioRing& ring = *ringRef;
        const auto now = Clock::now();
        if (phase_ == Phase::Buffering) {
            const int64_t fill = static_cast<int64_t>(ring.FillFrames());
            const bool ready = ReadyToPlay(ring);
            if (ring.Eof() && !ready) {
                // The source ended before (enough) sound came: there is nothing to play.
                EndPlaying(lock);
                if (stopping_) break;
                continue;
            }
            // Percent of the target filled: 110250 of 220500 gives 50. A ring that is not ready is
            // capped at 99, and 100 is left to StartPlayingLocked.
            int percent = targetFrames_ > 0 ? static_cast<int>(std::min<int64_t>(100, fill * 100 / targetFrames_)) : 100;
            percent = ready ? 100 : std::min(percent, 99);
            // Only changes are posted, so a stalled buffer sends nothing new.
            if (percent != lastPercent && percent != 100) {
                notifier.Post(gen, LXMSG_BUFFER, static_cast<uintptr_t>(percent), static_cast<intptr_t>(gen));
                lastPercent = percent;
            }
            if (ready) StartPlayingLocked();
            // Resetting lastPosition makes the first position post right after playing starts.
            if (phase_ == Phase::Playing) lastPosition = Clock::time_point{};
            continue;
        }
        if (phase_ != Phase::Playing || paused_) continue;
        // The end comes only once the input ended and the ring is empty, so buffered sound always
        // plays out first.
        if (ring.Eof() && ring.FillFrames() == 0) {
            EndPlaying(lock);
            if (stopping_) break;
            continue;
        }
        // A live stream that ran dry goes back to Buffering. everPlayed_ is now set, so it waits
        // for the full target before playing again.
        if (live_ && ring.TakeUnderrun() && !ring.Eof()) {
            ring.SetRunning(false);
            phase_ = Phase::Buffering;
            lastPercent = -1;
            notifier.PostState(gen, LXSTATE_BUFFERING);
            continue;
        }
        // Positions and the recorder feed share this period. feed() drops the lock, so a stop may
        // arrive during it.
        if (now - lastPosition >= kPositionInterval) {
            const int64_t position = ring.Position();
            notifier.Post(gen, LXMSG_POSITION, static_cast<uintptr_t>(position), static_cast<intptr_t>(gen));
            lastPosition = now;
            feed();
            if (stopping_) break;
        }
        if (spectrum_ && now - lastSpectrum >= kSpectrumInterval) {
            if (!analyzer) analyzer = std::make_unique<SpectrumAnalyzer>();
            ring.CopyHistory(history.data(), history.size());
            auto* values = static_cast<float*>(std::malloc(sizeof(float) * SpectrumAnalyzer::kBins));
            if (values != nullptr) {
                analyzer->Compute(history.data(), values);
                notifier.PostSpectrum(gen, values, SpectrumAnalyzer::kBins);
            }
            lastSpectrum = Clock::now();  // from the post itself, so that posts are >= 40 ms apart
        }
        // Wakes at the earlier of the next position or spectrum post, and never more than 200 ms
        // from now. With spectrum on, positions last at t and spectrum at t+10 ms, it wakes at
        // t+50 ms.
        wake = std::min(lastPosition + kPositionInterval, spectrum_ ? lastSpectrum + kSpectrumInterval : lastPosition + kPositionInterval);
        wake = std::min(wake, now + kPositionInterval);
    }
}

// ---------------------------------------------------------------------------------------------
// Measuring
// ---------------------------------------------------------------------------------------------

int32_t Session::Measure(const std::string& address, const ProxySettings& proxy) {
    // Runs the decode path on the calling thread, with no threads, device or notifier. The result
    // is the milliseconds from the start to the first decoded frame. If no frame was decoded,
    // measuredMs_ keeps its initial value.
    Config config;
    config.address = address;
    config.proxy = proxy;
    Session session(std::move(config));
    session.measure_ = true;
    // A CancelMeasurements after this point aborts this measurement at its next interrupt check.
    session.measureEpoch_ = g_measureEpoch.load();
    session.DecodeMain();
    return session.measuredMs_;
}

}  // namespace lxengine
