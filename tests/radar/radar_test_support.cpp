/*
 * Implements the doubles the radar tests share: frames laid out by hand, a radar that records what
 * it sends, windows that keep what they are given, and readers for the log. A sent packet goes
 * through the radar's own queue into a locked list and then to the onQueued callback, which an
 * answering radar uses to end the reply wait on the spot. In the other direction, bytes are
 * appended to the receive buffer, and then either a reply wait is ended or the parser is run. Sent
 * packets and recorded traces may come from several threads, so they are handed out as copies made
 * under a lock.
 */
#include "tests/radar/radar_test_support.h"

#include "profiledata/setting_data.h"
#include "radar/packet_codes.h"

#include <QFile>

#include <bit>

// Works on the bit pattern, not the numeric value, low byte first: 1.0 is 0x3FF0000000000000 and
// gives six zero bytes, then F0 and 3F.
TBytesBuilder& TBytesBuilder::Le64(double v) {
  const auto bits = std::bit_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) U8(static_cast<unsigned>(bits >> (8 * i)));
  return *this;
}

TBytes FrameWithLength(uint8_t code, const TBytes& params, uint16_t length) {
  TBytes out = {'Q', 'E', 'L', '3', static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), code};
  // Starting from the code leaves the marker and the length out of the XOR, which is why a false
  // length does not spoil it. Code 0x31 with parameters 00 05 gives 0x34.
  uint8_t checksum = code;
  for (uint8_t b : params) {
    out.push_back(b);
    checksum ^= b;
  }
  out.push_back(checksum);
  return out;
}

TBytes Frame(uint8_t code, const TBytes& params) {
  // The 2 stands for the code and the checksum. The field has 16 bits, so it holds at most 65533
  // parameter bytes.
  return FrameWithLength(code, params, static_cast<uint16_t>(params.size() + 2));
}

// ---- TFakeRadar --------------------------------------------------------------------------

void TFakeRadar::QueuePacket(std::span<const uint8_t> packet) {
  // The result is not looked at: the packet is recorded below even when the queue refuses it.
  QueueWiFiPacket(packet);
  TBytes copy(packet.begin(), packet.end());
  {
    std::lock_guard guard(sentLock_);
    sent_.push_back(copy);
  }
  // Called after the lock is released, so a callback may itself ask for Sent, which takes the same
  // non-recursive mutex.
  if (onQueued) onQueued(copy);
}

std::vector<TBytes> TFakeRadar::Sent() const {
  std::lock_guard guard(sentLock_);
  return sent_;
}

std::vector<uint8_t> TFakeRadar::SentCodes() const {
  std::vector<uint8_t> codes;
  for (const TBytes& packet : Sent()) codes.push_back(packet.size() > 6 ? packet[6] : 0);
  return codes;
}

// The frame must reach its code at index 6. The bytes are appended before the wait ends, so they
// are in the buffer when a waiter goes on; nothing is parsed here.
TReplyWaitEnd TFakeRadar::InjectReply(const TBytes& frame) {
  AppendReceived(frame);
  return EndReplyWait(frame[6]);
}

// ---- Fakes of the neighbours ------------------------------------------------------------------

TFakeRadarShell::TFakeRadarShell() {
  // The handler holds a pointer to this object, so the destructor releases the window before the
  // message list is destroyed.
  window = AllocateHWnd([this](TMessage& message) { messages.push_back(message); });
}

TFakeRadarShell::~TFakeRadarShell() { DeallocateHWnd(window); }

void TFakeRadarShell::SetResultCheckingTCP(std::unique_ptr<TResultCheckingTCP> result) {
  probeResult = std::move(result);
}

std::vector<TMessage> TFakeRadarShell::Messages(UINT msg) const {
  std::vector<TMessage> out;
  for (const TMessage& m : messages)
    if (m.Msg == msg) out.push_back(m);
  return out;
}

TFakeRadarShell::TWindow::TWindow() {
  window = AllocateHWnd([this](TMessage& message) { messages.push_back(message); });
}

TFakeRadarShell::TWindow::~TWindow() { DeallocateHWnd(window); }

std::vector<TMessage> TFakeRadarShell::TWindow::Messages(UINT msg) const {
  std::vector<TMessage> out;
  for (const TMessage& m : messages)
    if (m.Msg == msg) out.push_back(m);
  return out;
}

TTraceStored TFakeRecordingWindow::PaintLastTrace(const TTraceHandOver& trace) {
  TCall call;
  call.Radar = &trace.Radar;
  call.NumCollision = trace.NumCollision;
  call.Direction = trace.Direction;
  call.NumCollisionWiFi = trace.NumCollisionWiFi;
  call.UnitKeepsRefused = trace.UnitKeepsRefused;
  std::copy_n(trace.Samples.begin(), std::min(trace.Samples.size(), call.Samples.size()), call.Samples.begin());
  // The caller holds the radar's SectPaint, under which the window reads it.
  call.Accelerometer = trace.Radar.AccelerometerValues;
  call.Thread = std::this_thread::get_id();
  std::lock_guard guard(lock_);
  calls_.push_back(call);
  // A refusal clears all three flags together, but the call has been recorded by then, so tests
  // can count refused traces too.
  TTraceStored stored = Unchanged(trace);
  stored.Stored = !refuse;
  stored.Placed = !refuse;
  stored.NewPlace = !refuse;
  return stored;
}

std::vector<TFakeRecordingWindow::TCall> TFakeRecordingWindow::Calls() const {
  std::lock_guard guard(lock_);
  return calls_;
}

size_t TFakeRecordingWindow::Count() const {
  std::lock_guard guard(lock_);
  return calls_.size();
}

void TParserUnderTest::Feed(const TBytes& bytes) {
  Owner()->AppendReceived(bytes);
  ParseHeldPackets();
}

// One slave still running makes the answer false; empty slots and other roles are passed over, so
// a set without slaves counts as ended.
bool TFakeRadarSet::isSlaveRunEnded() {
  for (const auto& slot : slotRadars) {
    TRadar* radar = slot.load();
    std::lock_guard guard(sect);
    if (radar && radar->ModeRadar() == TRadarRole::slave && radar->FRun) return false;
  }
  return true;
}

bool TFakeRadarSet::InChannelSet(const TRadar& radar) const {
  for (const TRadar* member : channelSet) {
    if (member == &radar) return true;
  }
  return false;
}

QStringList ReadLogLines(const QString& fileName) {
  QFile file(fileName);
  // An unreadable file looks like an empty log, so a check that a text is absent passes for it as
  // well.
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

bool LogContains(const QString& fileName, const QString& text) {
  for (const QString& line : ReadLogLines(fileName)) {
    if (line.contains(text)) return true;
  }
  return false;
}

// ---- TFakeSetWindow ------------------------------------------------------------------------

TFakeSetWindow::TFakeSetWindow() = default;

TFakeSetWindow::~TFakeSetWindow() {
  for (TSettingData* channel : channels_) {
    if (channel) channel->Free();
  }
}

TSettingData& TFakeSetWindow::AddChannel(int slot) {
  // A slot outside 0 to 4 throws here, while ChannelSettings returns null for it. A second call
  // for a slot returns the channel already there.
  TSettingData*& channel = channels_.at(static_cast<size_t>(slot));
  if (!channel) channel = new TSettingData(nullptr);
  return *channel;
}

TSettingData* TFakeSetWindow::ChannelSettings(int slot) const {
  return slot >= 0 && slot < 5 ? channels_[static_cast<size_t>(slot)] : nullptr;
}

TFakeRadar* NewAnsweringRadar(const QString& name, uint8_t mode, uint16_t serial, uint8_t channel) {
  auto* radar = new TFakeRadar;
  radar->OpenLog(name);
  radar->strComNumber = name;
  radar->SetModeRadar(static_cast<TRadarRole>(mode));
  radar->SetSerNum(serial);
  radar->SetNumChannalRadar(channel);
  // The reply code is the command's plus one. The wait ends on the sending thread before
  // QueuePacket returns, and no reply bytes enter the receive buffer.
  radar->onQueued = [radar](const TBytes& packet) { radar->EndReplyWait(static_cast<uint8_t>(packet[6] + 1)); };
  return radar;
}

std::shared_ptr<TFakeUnitLoad> ReportLoads(TFakeRadar& radar) {
  auto unit = std::make_shared<TFakeUnitLoad>();
  // The previous callback is copied into the new one and runs last, so the load and the pong count
  // are up to date when the wait ends. The unit is shared with the lambda and lives as long as
  // either holder.
  radar.onQueued = [&radar, unit, answer = radar.onQueued](const TBytes& packet) {
    // "QEL3", the 16-bit length and the code come before the parameters; a
    // load-data command's first is its time stamp, an f64 little-endian.
    constexpr size_t kParams = 7;
    if (packet.size() >= kParams + 8 && packet[6] == bcpLoadData && unit->TakesLoads) {
      uint64_t bits = 0;
      for (size_t i = 0; i < 8; ++i) bits |= uint64_t{packet[kParams + i]} << (8 * i);
      unit->Held = std::bit_cast<double>(bits);
    }
    // The answer tells the load, then counts, as the reader's decoding does.
    if (packet[6] == bcpPing2) {
      radar.SetRadarLoading(unit->Held);
      ++radar.PongsReceived;
    }
    if (answer) answer(packet);
  };
  return unit;
}
