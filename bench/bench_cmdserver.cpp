// The command server under load: 8 handshaken clients over loopback send
// 10,000 code-2 requests in all, each waiting for its code-18 answer, while
// the server posts every request into a running Qt event loop as it does in
// the program. Reports the median and 99th-percentile round trip.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "link/cmd_server.h"
#include "support/frame_client.h"
#include "support/recording_window.h"

namespace {

constexpr int kClients = 8;
constexpr int kRequests = 10000;
// The server and every client handshake use this same token pair.
const CmdToken kAccess = {1, 2, 3, 4, 5, 6, 7, 8};
const CmdToken kReply = {8, 7, 6, 5, 4, 3, 2, 1};

// Builds the QCoreApplication once, on the first call. argc and argv are static because Qt keeps
// references to them for the application's whole lifetime.
QCoreApplication& Qt() {
  static int argc = 1;
  static char name[] = "bench_cmdserver";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

void BM_CmdServerRoundTrip(benchmark::State& state) {
  Qt();
  for (auto _ : state) {
    testsupport::RecordingWindow window;
    CCmdServerWnd server(kAccess, kReply);
    server.SetNotifyWindow(&window);
    // Port 0 lets the system choose a free port, and BoundPort reads it back after Listen. Any
    // result other than 1 ends the run as an error.
    server.SetPort(0);
    if (server.Listen() != 1) {
      state.SkipWithError("listen failed");
      return;
    }
    const uint16_t port = server.Listener().BoundPort();
    std::vector<std::vector<double>> times(kClients);
    std::atomic<int> finished{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
      // Each thread writes only its own entry of times, so the threads share it without locking.
      threads.emplace_back([&, c] {
        testsupport::FrameClient client;
        // A client that fails still counts as finished, so the polling loop below can end.
        if (!client.Connect(port) || !client.Handshake(kAccess, kReply)) {
          ++failures;
          ++finished;
          return;
        }
        const auto frame = testsupport::MakeFrame(testsupport::MakePayload(2, {1, 2, 3, 4, 5, 6, 7, 8}));
        // Client c takes requests c, c+8, c+16 and so on, so the eight clients split the 10,000
        // evenly at 1,250 each.
        for (int i = c; i < kRequests; i += kClients) {
          auto t0 = std::chrono::steady_clock::now();
          // If the send fails, the read is skipped and the request counts as unanswered.
          auto answer = client.SendBytes(frame) ? client.ReadPayload(5000) : std::nullopt;
          auto t1 = std::chrono::steady_clock::now();
          if (!answer || (*answer)[0] != 18) {
            ++failures;
            break;
          }
          times[static_cast<size_t>(c)].push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
        ++finished;
      });
    }
    // The server's posted requests need a running event loop on this thread. A 1 ms timer checks
    // finished and quits the loop once every client is done.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (finished == kClients) loop.quit();
    });
    poll.start(1);
    loop.exec();
    for (auto& t : threads) t.join();
    // Let the window take every posted message before counting them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (window.Count(WM_REMOTE_ACK) < kRequests && std::chrono::steady_clock::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::vector<double> all;
    for (auto& t : times) all.insert(all.end(), t.begin(), t.end());
    std::sort(all.begin(), all.end());
    // failures is read only after every thread has joined, so any break or handshake failure is
    // counted.
    if (all.empty() || failures) {
      state.SkipWithError("requests failed");
      return;
    }
    state.counters["median_us"] = all[all.size() / 2];
    // With 10,000 times the index is 9,900. min keeps the index in range for a single time, which
    // gives index 0.
    state.counters["p99_us"] = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    state.counters["requests"] = static_cast<double>(all.size());
    state.counters["posted"] = window.Count(WM_REMOTE_ACK);
  }
}
// A single iteration, measured in wall-clock time because the work runs on other threads.
BENCHMARK(BM_CmdServerRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
