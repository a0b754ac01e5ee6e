/*
 * Holds the engine's thread objects under lock_ and joins them only with that lock released. A
 * worker reports its key through WorkerEnded as its last step. ReapEnded later moves those threads
 * out of the map and joins them. JoinAll repeats until a pass finds no thread object left, because
 * threads joined in one pass may have started others.
 */
#include "download/engine_threads.h"

void EngineThreads::WorkerEnded(uint32_t key) {
  std::lock_guard<std::mutex> hold(lock_);
  ended_.push_back(key);
}

void EngineThreads::ReapEnded() {
  std::vector<std::thread> ended;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (uint32_t key : ended_) {
      auto found = workers_.find(key);
      // A key that JoinAll already took out, or that never had a worker, is skipped.
      if (found == workers_.end()) continue;
      ended.push_back(std::move(found->second));
      workers_.erase(found);
    }
    ended_.clear();
  }
  // Each has nothing left to do but return: joining waits for no lock.
  for (std::thread& thread : ended) thread.join();
}

bool EngineThreads::Any() {
  std::lock_guard<std::mutex> hold(lock_);
  return descriptor_.joinable() || dispatcher_.joinable() || !workers_.empty();
}

void EngineThreads::JoinAll() {
  for (;;) {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (descriptor_.joinable()) threads.push_back(std::move(descriptor_));
      if (dispatcher_.joinable()) threads.push_back(std::move(dispatcher_));
      for (auto& worker : workers_) threads.push_back(std::move(worker.second));
      workers_.clear();
      ended_.clear();
    }
    if (threads.empty()) return;
    for (std::thread& thread : threads) {
      // std::thread::join on the calling thread throws std::system_error, so that thread is
      // detached instead.
      if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
      } else {
        thread.join();
      }
    }
  }
}
