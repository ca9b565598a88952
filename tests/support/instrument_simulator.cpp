/*
 * Runs the scripted instrument on its own thread from construction until Stop. Run reads the
 * eight-byte password word and the four-byte size, answers as scripted, and reads the body. It
 * then sends the progress bytes and records whatever follows. Each phase fills its own vector, so
 * received joins them back in arrival order. The stop flag cuts sleeps short and turns reads into
 * draining what is already on the line.
 */
#include "support/instrument_simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "platform/test_time_scale.h"

namespace simfix {

InstrumentSimulator::InstrumentSimulator(InstrumentScript script) : script_(std::move(script)) {
  // The thread starts in the constructor body, where every member, stop_ included, is already
  // initialized.
  thread_ = std::thread([this] { Run(); });
}

InstrumentSimulator::~InstrumentSimulator() { Stop(); }

void InstrumentSimulator::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

std::vector<uint8_t> InstrumentSimulator::received() const {
  std::vector<uint8_t> all = password_;
  for (const auto* part : {&sizeBytes_, &body_, &afterBody_}) all.insert(all.end(), part->begin(), part->end());
  return all;
}

bool InstrumentSimulator::ReadInto(std::vector<uint8_t>& into, size_t n) {
  while (into.size() < n) {
    if (pty_.hungUp()) return false;
    if (stop_) {
      // Whatever the tool wrote before it ended is on the line already.
      const std::vector<uint8_t> rest = pty_.Read(n - into.size(), 20);
      into.insert(into.end(), rest.begin(), rest.end());
      return into.size() >= n;
    }
    // Each read is capped at 64 KiB, since n is SIZE_MAX when recording to the end.
    const std::vector<uint8_t> got = pty_.Read(std::min<size_t>(n - into.size(), 65536), 10);
    into.insert(into.end(), got.begin(), got.end());
  }
  return true;
}

bool InstrumentSimulator::Sleep(int protocolMs) {
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(static_cast<int64_t>(plat::ScaledTimeout(static_cast<uint64_t>(protocolMs))));
  while (std::chrono::steady_clock::now() < end) {
    if (stop_) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void InstrumentSimulator::Send(const std::vector<uint8_t>& bytes) {
  if (!bytes.empty()) pty_.Write(bytes);
}

void InstrumentSimulator::Run() {
  if (!ReadInto(password_, 8)) return;
  const std::string word(password_.begin(), password_.end());
  // The eight bytes are compared as text with two fixed words to choose the program or language
  // upload; anything else is Wrong.
  kind_ = word == "quilmark" ? Kind::Program : word == "fendrox4" ? Kind::Language : Kind::Wrong;
  if (kind_ == Kind::Wrong) {
    ADD_FAILURE() << "the instrument got a wrong password word";
    ReadInto(afterBody_, SIZE_MAX);  // silent; records what comes
    return;
  }
  if (!ReadInto(sizeBytes_, 4)) return;
  // The size arrives most significant byte first, so 00 01 00 00 is 65536.
  announced_ = (uint32_t{sizeBytes_[0]} << 24) | (uint32_t{sizeBytes_[1]} << 16) | (uint32_t{sizeBytes_[2]} << 8) |
               uint32_t{sizeBytes_[3]};
  sizeReceived_ = true;
  // When stopped during the delay, body bytes already on the line are still recorded.
  if (!Sleep(script_.answerDelayMs)) {
    ReadInto(body_, SIZE_MAX);
    return;
  }
  auto putBe = [](uint8_t* p, uint32_t x) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(x >> (24 - 8 * i));
  };
  switch (script_.answer) {
    case InstrumentScript::Answer::Right: {
      // The program answer echoes the announced size in four bytes. The language answer is 16
      // bytes: the size field, filler in bytes 4 to 11 and the version in bytes 12 to 15.
      std::vector<uint8_t> answer(kind_ == Kind::Program ? 4 : 16);
      if (kind_ == Kind::Program) {
        putBe(answer.data(), announced_);
      } else {
        putBe(answer.data(), script_.answerSize);
        std::copy(script_.filler.begin(), script_.filler.end(), answer.begin() + 4);
        putBe(answer.data() + 12, script_.answerVersion);
      }
      Send(answer);
      break;
    }
    case InstrumentScript::Answer::Given:
      Send(script_.given);
      break;
    case InstrumentScript::Answer::Silence:
      break;
    case InstrumentScript::Answer::HangUp:
      pty_.HangUp();
      return;
  }
  // The body, or whatever comes after a refusal.
  const size_t cut = script_.hangUpAfterBody.value_or(SIZE_MAX);
  // Reads up to the announced size or the hang-up cut, whichever is smaller. With a cut of 100 and
  // 4096 announced, it stops after 100 bytes and hangs up.
  if (!ReadInto(body_, std::min<size_t>(announced_, cut))) return;
  if (body_.size() >= cut) {
    pty_.HangUp();
    return;
  }
  // Progress is sent only after a complete, non-empty body.
  if (body_.size() < announced_ || announced_ == 0) return;
  for (const ProgressStep& step : script_.progress) {
    if (!Sleep(step.delayMs)) break;
    Send({step.value});
  }
  if (script_.hangUpAfterProgress && !stop_) {
    pty_.HangUp();
    return;
  }
  // Anything after the body or progress is recorded until stop or hang-up.
  ReadInto(afterBody_, SIZE_MAX);
}

}  // namespace simfix
