// The download engine's threads: the descriptor thread of a start, the
// dispatcher of a run and one worker per range. The thread objects are held
// here under a lock of their own, which is taken after the download lock
// when both are needed and never held while a thread is joined.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class EngineThreads {
 public:
  EngineThreads() = default;
  EngineThreads(const EngineThreads&) = delete;
  EngineThreads& operator=(const EngineThreads&) = delete;

  // Each starts its thread under the lock, so that the thread finds itself
  // entered when it first asks.
  template <class Body>
  void StartDescriptor(Body&& body) {
    std::lock_guard<std::mutex> hold(lock_);
    descriptor_ = std::thread(std::forward<Body>(body));
  }
  template <class Body>
  void StartDispatcher(Body&& body) {
    std::lock_guard<std::mutex> hold(lock_);
    dispatcher_ = std::thread(std::forward<Body>(body));
  }
  template <class Body>
  void StartWorker(uint32_t key, Body&& body) {
    std::lock_guard<std::mutex> hold(lock_);
    workers_[key] = std::thread(std::forward<Body>(body));
  }
  // Worker `key` has nothing left to do but return: the last thing it does.
  void WorkerEnded(uint32_t key);
  // Joins the workers that have ended, so that their number stays that of
  // the transfers running.
  void ReapEnded();
  // Any thread not joined yet.
  bool Any();
  // Joins every thread, also those that joining lets start (the descriptor
  // thread starts the dispatcher, workers start repairs); the calling thread
  // itself, when it is one of them, is detached instead.
  void JoinAll();

 private:
  std::mutex lock_;
  std::thread descriptor_;
  std::thread dispatcher_;
  // Workers by key (the range's thread number).
  std::map<uint32_t, std::thread> workers_;
  std::vector<uint32_t> ended_;
};
