// The download engine's range rules as one component over plain data: the
// dispatcher's pass (failed, stalled and finished ranges, splits), the choice
// of a mirror for a moved range (GetBestURL) and of the fallback with its
// records, the repair of bad blocks, and the decision that ends verification.
//
// It holds a copy of the run's situation (range table, fallback record, the
// clock value, the counters) and answers a list of actions; it starts no
// thread, opens no socket and never sleeps. The engine applies the actions
// in order to its own table under the download lock, which leaves its table
// exactly as the planner's copy. Rules later in a pass see what earlier
// actions of the same pass changed.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "download/downloader.h"
#include "download/error_codes.h"
#include "download/plan_action.h"
#include "download/plan_state.h"

// The dispatcher's period, the stall limit and the split threshold.
constexpr uint32_t kDispatchPeriodMs = 2000;
constexpr uint32_t kStallLimitMs = 6000;
constexpr int64_t kMinSplitRemaining = 512000;
// Above this share of the file, stalled ranges are left alone.
constexpr double kStallReplaceCutoff = 0.9;
// Verification passes that may schedule repairs before the run fails: bad
// blocks that stay bad (wrong digests in the descriptor, every mirror
// corrupt) must not loop for ever.
constexpr int32_t kMaxRepairPasses = 4;
// When every mirror has failed at once with a network error, the run waits
// for the network: one mirror is asked every dispatcher period, and the run
// fails only when none has answered for this long.
constexpr uint32_t kNetworkWaitLimitMs = 60000;
// A wait that ended on its first question proves no outage: the mirrors
// answer and their transfers fail. The run rides out one such wait; a second
// one fails it, unless the run has written this much since the first.
constexpr uint64_t kProgressThatClearsAWait = 4 * 1048576;

// Transfer results that say the network is gone rather than that a mirror
// answered wrongly: no name, no connection, a connection reset, cut or silent.
bool IsNetworkFailure(int32_t transferResult);

// What the planner decides from: the state its actions change, and what
// they do not.
struct PlanSituation : PlanState {
  uint64_t fileSize = 0;
  uint64_t bytesWritten = 0;
  int32_t initialRanges = 0;
  // The fallback mirror record exists (its size was consistent) and its URL.
  bool haveFallback = false;
  std::string fallbackUrl;
  // The mirrors in use (the ranges' mirrors count as well).
  std::vector<std::string> mirrors;
  // GetTickCount32 now.
  uint32_t now = 0;
  uint32_t waitLimitMs = kNetworkWaitLimitMs;
};

// What reading the target back found.
struct VerificationResult {
  enum class Kind {
    kVerified,     // whole digest, or every block, matches
    kBadBlocks,    // `goodBlocks` holds one entry per descriptor block
    kWrongLength,  // missing, or not as many blocks as the descriptor lists
    kUnreadable,   // the target cannot be read back
    kFlushFailed,  // bytes counted as written never reached the file
  };
  Kind kind = Kind::kVerified;
  std::vector<bool> goodBlocks;
};

class RangePlanner {
 public:
  explicit RangePlanner(PlanSituation situation);

  // One dispatcher pass over the ranges that exist when it starts, in id
  // order. Ends with kFail when a failed range has no mirror left, or with
  // kVerify when afterwards no transfer runs and none was started.
  std::vector<PlanAction> DispatchPass();

  // The answer to kAskMirror: `answered` when the mirror reported the
  // file's length. An answer ends the wait: every failed range goes on from
  // its position (on its own mirror when the network failed it there, else
  // on the one that answered), the outage's failures forgiven. No answer
  // fails the run as a failed range without a mirror does once none has
  // answered for the wait limit.
  std::vector<PlanAction> AfterNetworkQuestion(const std::string& url, bool answered);

  // After the target was read back. `repair`: bad blocks may be fetched
  // again (a range ended; not for the dispatcher's last word). `last`: the
  // run ends now either way, so an unverified file fails it.
  std::vector<PlanAction> AfterVerification(const VerificationResult& result, bool repair,
                                            bool last);

  // Blocks whose digest was found wrong as their last byte was written,
  // while other transfers may still run: each is fetched again now by the
  // repair rule rather than after the last transfer. A block with no mirror
  // to repair it from now is left to the verification at the end; no repair
  // pass is spent. A block that every mirror has written bad fails the run
  // at once.
  //
  // The repair rule: the mirrors that wrote the bad block (BlockFault) are
  // not asked; of the others the fastest, a mirror that wrote any bad block
  // ranking after every one that did not; else the fallback; else a mirror
  // that may have written it (one of several writers); else none.
  std::vector<PlanAction> RepairFoundBlocks(const std::vector<size_t>& blocks);

  // The mirror of the fastest range (status running, stopped or finished,
  // speed above 0, first of equal speeds) whose mirror is not `avoid` (any
  // when null) and not down; empty when there is none. Adds kUseFallback
  // when the choice is a fallback URL. Speeds are those of transfers that
  // still say something of their mirror: a running range without data for
  // the stall limit counts as 0, and a mirror whose latest range (highest
  // id) ended with an error is down, whatever its earlier ranges did.
  std::string BestUrl(const std::string* avoid, std::vector<PlanAction>& actions) const;

  // The mirror's latest range (highest id) ended with an error (also one
  // the verification stopped because repairs fetch its rest): it is not
  // chosen for any range until it runs one again.
  bool IsDown(const std::string& url) const;

  // The situation with every action answered so far applied.
  const PlanSituation& Situation() const { return situation_; }

  // A range whose transfer still runs, or that was started and not yet ended.
  static bool IsActive(const RangeItem& range);

 private:
  // Appends the action and applies it to the copy.
  void Add(std::vector<PlanAction>& actions, PlanAction action);
  // The one fallback rule: `found` when a mirror was found for the bytes;
  // else the fallback, with the record that it was taken (`kind`, for a
  // range on `from`), unless `barred` (the mirrors that must not write those
  // bytes) holds it, it is down or there is none: then empty.
  std::string FoundOrFallback(std::string found, const std::set<std::string>& barred,
                              const std::string& from, FallbackUseKind kind,
                              std::vector<PlanAction>& actions);
  bool IsOnFallback(const RangeItem& range) const;
  bool AnyActive() const;
  void FailedRange(const RangeItem& range, std::vector<PlanAction>& actions, bool& gaveUp);
  // The run fails as the dispatcher gives up on `range` (16, 19 after a
  // repair).
  void GiveUp(const RangeItem& range, std::vector<PlanAction>& actions);
  // Every mirror has failed with a network error: the run waits and asks.
  void BeginWait(const RangeItem& range, std::vector<PlanAction>& actions);
  // One pass while the run waits: a question, or the end of the wait.
  void WaitingPass(std::vector<PlanAction>& actions);
  void AskNext(std::vector<PlanAction>& actions);
  // The mirrors a wait asks, in the order of the run's list.
  std::vector<std::string> MirrorsToAsk() const;
  // The network is back (mirror `url` answered): every failed range goes on
  // from its position.
  void ResumeFailedRanges(const std::string& url, std::vector<PlanAction>& actions);
  // The wait ends unanswered: the failure of the range that began it.
  void WaitFails(std::vector<PlanAction>& actions);
  void RunningRange(const RangeItem& range, std::vector<PlanAction>& actions);
  void FinishedRange(const RangeItem& finished, std::vector<PlanAction>& actions);
  enum class Repair { kStarted, kNoMirrorNow, kNoMirrorLeft };
  // Records what is known of block k's writers and starts its repair range
  // (kRepairNoMirror when there is no mirror now and `reportNoMirror`; a
  // kFail when every mirror has written the block bad).
  Repair RepairBlock(size_t k, bool reportNoMirror, std::vector<PlanAction>& actions);
  // Records what is now known of the writers of bad block k (a kBlockFault
  // when that changed) and answers it.
  BlockFault RecordBlockFault(size_t k, std::vector<PlanAction>& actions);
  // The mirror to fetch bad block k again from (the repair rule above);
  // empty when there is none.
  std::string RepairMirror(size_t k, const BlockFault& fault, std::vector<PlanAction>& actions);
  // No mirror to repair block k from: none now, or none left at all.
  Repair NoRepairMirror(size_t k, const BlockFault& fault, bool reportNoMirror,
                        std::vector<PlanAction>& actions);
  // Adds kUseFallback when `url` is a fallback URL.
  static void NoteFallback(const std::string& url, std::vector<PlanAction>& actions);
  // The mirrors whose bytes block k holds now, from the ranges' written
  // spans: the latest range that wrote the whole block and every later one
  // that wrote into it. None when some byte of the block was never written.
  std::set<std::string> WritersOf(size_t k) const;
  // The fastest mirror for a range that is not one of `excluded`; mirrors in
  // `demoted` rank after all others.
  std::string FastestMirror(const std::set<std::string>& excluded,
                            const std::set<std::string>& demoted) const;
  // A range's speed as it counts for the choice of a mirror.
  uint32_t RankSpeed(const RangeItem& range) const;
  // The mirrors ruled out for (with `withSuspects`: or suspected of) the
  // bad blocks that bytes first..last touch.
  std::set<std::string> FaultsIn(int64_t first, int64_t last, bool withSuspects) const;
  // The mirror for a range over first..last that leaves `avoid`: the
  // fastest that wrote none of the bad blocks there; with `suspectsAtLast`,
  // else the fastest that is not ruled out for them. Adds kUseFallback when
  // it is a fallback URL.
  std::string MirrorFor(const std::string& avoid, int64_t first, int64_t last, bool suspectsAtLast,
                        std::vector<PlanAction>& actions) const;
  // First and last byte of block k.
  int64_t BlockFirst(size_t k) const;
  int64_t BlockLast(size_t k) const;
  // A failed range whose missing bytes lie only in blocks that verified or
  // that this pass repairs needs nothing more: it is stopped (status 1) so
  // the dispatcher does not move it and fetch the same bytes again.
  void SettleCoveredFailures(const std::vector<bool>& settled, std::vector<PlanAction>& actions);
  // The end of verification when the file did not verify.
  void NotVerified(bool last, std::vector<PlanAction>& actions);

  PlanSituation situation_;
};
